#include "apps/gimbal-tool/main_window.h"

#include <array>
#include <iterator>
#include <tuple>
#include <utility>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMetaObject>
#include <QScrollBar>
#include <QUrl>

#include "apps/gimbal-tool/help_panel.h"
#include "apps/gimbal-tool/pages/about_dlg.h"
#include "apps/gimbal-tool/pages/dialog_page.h"
#include "apps/gimbal-tool/qt_text.h"
#include "apps/gimbal-tool/res/app_icon.h"
#include "apps/gimbal-tool/text_fit.h"
#include "core/dialog/calibration_buttons.h"
#include "core/firmware/firmware_loader.h"
#include "core/res/dialog_layout.h"
#include "core/res/string_table.h"

namespace gimbal::gui {
namespace {

// System-menu commands the About stand-in menu offers besides About.
constexpr unsigned kScMinimize = 0xF020;
constexpr unsigned kScClose = 0xF060;

}  // namespace

CZevraFirewareupdateDlg::CZevraFirewareupdateDlg(PortDiscovery& discovery, MainWindowSetup setup,
                                                 QWidget* parent)
    : QDialog(parent),
      units_(DialogUnits::ForFont(DialogUnits::DialogFont())),
      discovery_(discovery),
      presenter_(setup.presenter != nullptr ? *setup.presenter : default_presenter_),
      timers_(this, [this](int id) { core_->OnTimer(id); }),
      core_(std::make_unique<MainWindowCore>(*this, timers_, discovery, std::move(setup.port),
                                             std::move(setup.core))),
      initial_language_(setup.language) {
    core_->SetSerialNotify(this);
    // A device plugged in or out adds or removes its node: the port list
    // follows while no port is open.
    port_watcher_.addPaths(setup.port_folders);
    connect(&port_watcher_, &QFileSystemWatcher::directoryChanged, this,
            [this] { core_->OnPortsChanged(); });
    BuildFromTemplate();
    OnInitDialog();
}

CZevraFirewareupdateDlg::~CZevraFirewareupdateDlg() {
    // The program ends with this window, and the system then releases an open
    // port. A window destroyed inside a running process (tests) stops the
    // watcher here, before the members it notifies are gone.
    m_tab->bar()->disconnect(this);
    core_->device().link().com().close();
}

// ------------------------------------------------------------ initialisation

void CZevraFirewareupdateDlg::BuildFromTemplate() {
    // Template 102: caption, system menu and minimise box, no resizing border
    // and no maximise box; a window of its own in the task bar.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFont(DialogUnits::DialogFont());
    setFixedSize(units_.Size(layout::kMainDialog));

    const auto place = [this](QWidget* control, int id) {
        control->setObjectName(QStringLiteral("idc_%1").arg(id));
        control->setGeometry(units_.Place(layout::kMainDialog, id));
    };
    // A drop-down list's template height is that of its open list; the closed
    // box is as high as its font needs.
    const auto place_combo = [&place](QComboBox* combo, int id) {
        place(combo, id);
        combo->resize(combo->width(), combo->sizeHint().height());
        const int h = layout::FindControl(layout::kMainDialog, id)->height;
        combo->setMaxVisibleItems(std::max(1, (h - 14) / 8));
    };

    m_comboPort = new QComboBox(this);
    place_combo(m_comboPort, idc::PortList);
    m_btnSearchSerial = new QPushButton(TemplateText(layout::kMainDialog, idc::SearchSerial), this);
    place(m_btnSearchSerial, idc::SearchSerial);
#ifndef _WIN32
    // A port here is a device path (/dev/ttyUSB0), longer than the COMn the
    // template's 51 units were drawn for: the list reaches to a small gap
    // before Search Serial.
    m_comboPort->resize(m_btnSearchSerial->x() - units_.X(4) - m_comboPort->x(),
                        m_comboPort->height());
#endif
    m_btnOpenSerial = new QPushButton(TemplateText(layout::kMainDialog, idc::OpenSerial), this);
    place(m_btnOpenSerial, idc::OpenSerial);
    m_groupSerial = new QGroupBox(TemplateText(layout::kMainDialog, idc::SerialGroup), this);
    place(m_groupSerial, idc::SerialGroup);
    // A group box only draws a frame; the controls inside it stay on top.
    m_groupSerial->lower();
    m_comboLanguage = new QComboBox(this);
    place_combo(m_comboLanguage, idc::Language);
    m_tab = new TabControl(this);
    place(m_tab, idc::TabControl);
    m_comboAxis = new QComboBox(this);
    place_combo(m_comboAxis, idc::Axis);
    m_separator = new QFrame(this);
    place(m_separator, idc::Separator);
    m_separator->setFrameStyle(QFrame::Box | QFrame::Sunken);
    m_helpPanel = new QTextEdit(this);
    place(m_helpPanel, idc::HelpPanel);
    m_helpPanel->setReadOnly(true);
    m_helpPanel->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // The port list's contents come from the core's discovery. The Windows
    // rules around it (the registry's SERIALCOMM list, the COM Name Arbiter
    // reset for ports numbered 500 and up, with its administrator warning)
    // have no counterpart on Linux, where a port is a device path.
    connect(m_btnSearchSerial, &QPushButton::clicked, this,
            [this] { core_->OnBnClickedSearchSerial(); });
    connect(m_btnOpenSerial, &QPushButton::clicked, this,
            [this] { core_->OnBnClickedOpenSerial(); });
    // The closed list tells what its selected port is, as its entry does.
    connect(m_comboPort, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_comboPort->setToolTip(m_comboPort->itemData(index, Qt::ToolTipRole).toString());
    });
    connect(m_comboLanguage, &QComboBox::activated, this, [this] { OnCbnSelchangeLanguage(); });
}

void CZevraFirewareupdateDlg::OnInitDialog() {
    // The window menu of the desktop cannot take an item, so the About entry
    // lives in the window's context menu (see contextMenuEvent). Its text
    // follows the system's language: the menu is made before the tool's own
    // language is chosen, and it is not remade when that changes.
    const Language system_language =
        QLocale::system().language() == QLocale::Chinese ? Language::Chinese : Language::English;
    strAboutMenu = Utf8(LoadString(StringId::about_menu, system_language));

    setWindowIcon(AppIcon());
    // Accelerator table 131: seen before any control of this window.
    qApp->installEventFilter(this);
    InitMainWindow();
}

void CZevraFirewareupdateDlg::InitMainWindow() {
    InitPages();
    m_comboLanguage->addItem(Utf8(fixed_text::kEnglishItem));
    m_comboLanguage->addItem(Utf8(fixed_text::kChineseItem));
    setWindowTitle(Utf8(fixed_text::kWindowTitle));
    m_comboLanguage->hide();
    m_comboAxis->hide();
    // The core's own start-up: every label in the language, the narrow
    // window, the port list and the instruction lines.
    core_->InitMainWindow(initial_language_);
    FitTexts(this);
    // A file dropped anywhere on the window is the window's to open; the
    // edit boxes would take it as text.
    for (QWidget* child : findChildren<QWidget*>()) child->setAcceptDrops(false);
    setAcceptDrops(true);
    // Enter is the dialog's own (keyPressEvent): no push button plays default.
    for (QPushButton* button : findChildren<QPushButton*>()) button->setAutoDefault(false);
    m_comboPort->setFocus();
}

void CZevraFirewareupdateDlg::InitPages() {
    QTabBar* bar = m_tab->bar();
    // The core labels the items with the language it starts in.
    for (std::size_t i = 0; i < std::size(layout::kTabTexts); ++i) bar->addTab(QString());

    m_pageDownload = new CPropDownload(m_tab, units_, presenter_);
    m_pageSetting = new CPropSetting(*core_, *this, m_tab);
    m_pageCalibrBotton = new CPropCalibrBotton(*core_, *this, m_tab);

    const QRect area = m_tab->PageRect();
    for (DialogPage* page :
         {static_cast<DialogPage*>(m_pageDownload), static_cast<DialogPage*>(m_pageSetting),
          static_cast<DialogPage*>(m_pageCalibrBotton)})
        page->MoveWindow(area);
    m_pageDownload->show();
    m_pageSetting->hide();
    m_pageCalibrBotton->hide();
    m_pageSetting->ClearStatus();

    // Selecting the tab from code is no user's change of tab.
    bar->setCurrentIndex(0);
    connect(bar, &QTabBar::currentChanged, this, &CZevraFirewareupdateDlg::OnTcnSelchangeTab);
}

// ------------------------------------------------- files from the desktop

bool CZevraFirewareupdateDlg::OpenFirmwareFileAt(const QString& path) {
    if (!m_pageDownload->btnOpenFile()->isEnabled()) return false;
    // The page whose path box and log tell the outcome, chosen as a click
    // on its tab chooses it.
    m_tab->bar()->setCurrentIndex(0);
    // Absolute, as the file dialog gives it: the path box shows it and
    // Download reads it again.
    core_->LoadFirmware(QFile::encodeName(QFileInfo(path).absoluteFilePath()).toStdString());
    return true;
}

bool CZevraFirewareupdateDlg::OpenCatalogueAt(const QString& path) {
    // The release it chooses goes into the Firmware Upgrade page, shown
    // there as a file opened by hand is.
    if (!m_pageDownload->btnOpenFile()->isEnabled()) return false;
    m_tab->bar()->setCurrentIndex(0);
    if (path.isEmpty()) {
        core_->OpenCatalogueFile();
        return true;
    }
    return core_->OpenCatalogue(
        QFile::encodeName(QFileInfo(path).absoluteFilePath()).toStdString());
}

std::optional<QString> CZevraFirewareupdateDlg::DraggedFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return std::nullopt;
    return urls.front().toLocalFile();
}

void CZevraFirewareupdateDlg::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);
}

void CZevraFirewareupdateDlg::dragMoveEvent(QDragMoveEvent* event) {
    // Read while the drag moves: some sources no longer hand out their data
    // once the button is up.
    dragged_file_ = DraggedFile(event->mimeData());
    // Taken only where Open File could be clicked, so the pointer says at
    // once that a drop would do nothing.
    if (dragged_file_ && m_pageDownload->btnOpenFile()->isEnabled())
        event->acceptProposedAction();
    else
        event->ignore();
}

void CZevraFirewareupdateDlg::dragLeaveEvent(QDragLeaveEvent*) {
    dragged_file_.reset();
}

void CZevraFirewareupdateDlg::dropEvent(QDropEvent* event) {
    std::optional<QString> path = DraggedFile(event->mimeData());
    if (!path) path = std::exchange(dragged_file_, std::nullopt);
    if (!path || !m_pageDownload->btnOpenFile()->isEnabled()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // After the drop has ended: a box the file may bring must not hold the
    // program the file came from.
    QMetaObject::invokeMethod(
        this, [this, file = *path] { OpenFirmwareFileAt(file); }, Qt::QueuedConnection);
}

// ------------------------------------------------------------------ handlers

void CZevraFirewareupdateDlg::OnTcnSelchangeTab(int index) {
    core_->OnTcnSelchangeTab(index);
}

void CZevraFirewareupdateDlg::OnCbnSelchangeLanguage() {
    core_->OnCbnSelchangeLanguage(m_comboLanguage->currentIndex());
    FitTexts(this);
}

void CZevraFirewareupdateDlg::SetLanguage(std::uint8_t language) {
    core_->SetLanguage(language);
    FitTexts(this);
}

void CZevraFirewareupdateDlg::FitTabHeaders() {
    // The template's multi-line tab control would wrap headers that do not
    // fit into a second row, which the pages' fixed top band has no room
    // for; the headers take a smaller face instead.
    QTabBar* bar = m_tab->bar();
    QFont font = this->font();
    while (font.pointSize() > 6) {
        bar->setFont(font);
        if (bar->sizeHint().width() <= m_tab->width() - 4) break;
        font.setPointSize(font.pointSize() - 1);
    }
    bar->setFont(font);
    bar->resize(m_tab->width() - 4,
                std::min(bar->sizeHint().height(), TabControl::kHeaderBand - 2));
}

void CZevraFirewareupdateDlg::OnSysCommand(unsigned command) {
    switch (command & 0xFFF0) {
        case IDM_ABOUTBOX: {
            CAboutDlg about(this);
            about.exec();
            break;
        }
        case kScMinimize:
            showMinimized();
            break;
        case kScClose:
            close();
            break;
        case IDM_LANGUAGE_ENGLISH:
            SetLanguage(LANG_ENGLISH);
            break;
        case IDM_LANGUAGE_CHINESE:
            SetLanguage(LANG_CHINESE);
            break;
        case IDM_OPEN_CATALOGUE:
            OpenCatalogueAt({});
            break;
        default:
            break;
    }
}

void CZevraFirewareupdateDlg::OnAccelerator(unsigned command) {
    // Ctrl+A gives command 32772, which has no action: the key is taken from
    // the focused control (no select-all in the boxes) and nothing happens.
    (void)command;
}

void CZevraFirewareupdateDlg::ApplyWidth(const QRect& rect) {
    // Only the size changes; the window keeps its position.
    setFixedSize(rect.size());
}

long CZevraFirewareupdateDlg::SendNotifyMessage(unsigned message, std::uintptr_t wparam,
                                                std::intptr_t) {
    switch (message) {
        case WM_OPEN_FIRMWARE_FILE:
            core_->OpenFirmwareFile();
            return 0;
        case WM_DOWNLOAD_FIRMWARE:
            core_->DownloadFirmware();
            return 0;
        case WM_SEND_COMMAND:
            if (const CalibrationCommand* command = CommandAtRow(wparam)) core_->Click(*command);
            return 0;
        case WM_SHOW_HELP:
            core_->OnBnClickedHelp();
            return 0;
        default:
            return 0;
    }
}

// ---------------------------------------------------------------------- View

void CZevraFirewareupdateDlg::ShowLog(std::string_view text, std::string_view) {
    m_pageDownload->ShowLog(text);
}

void CZevraFirewareupdateDlg::SetProgressRange(int lower, int upper) {
    m_pageDownload->progress()->setRange(lower, upper);
}

void CZevraFirewareupdateDlg::SetProgressPos(int pos) {
    m_pageDownload->progress()->setValue(pos);
}

void CZevraFirewareupdateDlg::SetPathText(std::string_view path) {
    m_pageDownload->path()->setText(
        QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size()))));
}

std::string CZevraFirewareupdateDlg::PathText() const {
    return QFile::encodeName(m_pageDownload->path()->text()).toStdString();
}

bool CZevraFirewareupdateDlg::ChooseFirmwareFile(std::string_view filter, std::string* path) {
    const std::optional<QString> chosen = presenter_.ChooseOpenFile(this, QtFileFilter(filter));
    if (!chosen) return false;
    *path = QFile::encodeName(*chosen).toStdString();
    return true;
}

void CZevraFirewareupdateDlg::EnableControl(Page page, int id, bool enable) {
    if (QWidget* control = ControlOf(page, id)) control->setEnabled(enable);
}

void CZevraFirewareupdateDlg::SetControlText(Page page, int id, std::string_view text) {
    QWidget* control = ControlOf(page, id);
    const QString value = Utf8(text);
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(value);
    else if (auto* group = qobject_cast<QGroupBox*>(control))
        group->setTitle(value);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(value);
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(value);
    else if (auto* box = qobject_cast<QPlainTextEdit*>(control))
        box->setPlainText(value);
    FitText(control);
}

void CZevraFirewareupdateDlg::SetDlgItemInt(Page page, int id, int value) {
    SetControlText(page, id, std::to_string(value));
}

void CZevraFirewareupdateDlg::MessageBox(const MessageBoxRequest& request) {
    presenter_.ShowMessageBox(this, request);
}

bool CZevraFirewareupdateDlg::AskYesNo(std::string_view question) {
    return presenter_.AskYesNo(this, Utf8(question));
}

void CZevraFirewareupdateDlg::SetTabText(int index, std::string_view text) {
    m_tab->bar()->setTabText(index, Utf8(text));
    FitTabHeaders();
}

void CZevraFirewareupdateDlg::ShowPage(int index) {
    const std::array<QWidget*, 3> pages = {m_pageDownload, m_pageSetting, m_pageCalibrBotton};
    for (std::size_t i = 0; i < pages.size(); ++i)
        pages[i]->setVisible(static_cast<int>(i) == index);
}

void CZevraFirewareupdateDlg::ShowHelpPanel(bool wide) {
    if (!rects_captured_) {
        rects_captured_ = true;
        g_rectWide = QRect(QPoint(0, 0), size());
        const QRect separator = m_separator->geometry();
        g_rectNarrow = QRect(0, 0, separator.x() + separator.width(), height());
    }
    ApplyWidth(wide ? g_rectWide : g_rectNarrow);
}

void CZevraFirewareupdateDlg::WriteHelpText(Language language) {
    gui::WriteHelpText(m_helpPanel, language);
}

void CZevraFirewareupdateDlg::ShowLanguage(Language language) {
    // Set from code, which is no user's selection: OnCbnSelchangeLanguage
    // is not re-entered.
    m_comboLanguage->setCurrentIndex(language == Language::English ? 0 : 1);
    if (!qt_translations_.Use(language))
        qWarning("gimbal-tool: %s is not in %s: Qt's own buttons and dialogs stay in English",
                 QtTranslations::kChineseFile, qPrintable(QtTranslations::Folder()));
}

void CZevraFirewareupdateDlg::SetPortList(const std::vector<std::string>& names, int selected) {
    // The entries stay the plain names; what the system knows of each port
    // (driver, USB ids and strings) is the entry's tooltip.
    m_comboPort->clear();
    for (const std::string& name : names) {
        m_comboPort->addItem(QString::fromStdString(name));
        const std::string description = DescribePort(discovery_.IdentifyPort(name));
        m_comboPort->setItemData(m_comboPort->count() - 1, Utf8(description), Qt::ToolTipRole);
    }
    m_comboPort->setCurrentIndex(selected);
    m_comboPort->setToolTip(m_comboPort->itemData(selected, Qt::ToolTipRole).toString());
}

std::optional<std::string> CZevraFirewareupdateDlg::SelectedPort() const {
    const int index = m_comboPort->currentIndex();
    if (index < 0) return std::nullopt;
    return m_comboPort->itemText(index).toStdString();
}

// ----------------------------------------------------- serial notification

void CZevraFirewareupdateDlg::notify_received(int) {
    PostToWindow(&MainWindowCore::OnSerialData);
}

void CZevraFirewareupdateDlg::notify_hangup(int) {
    PostToWindow(&MainWindowCore::OnSerialHangUp);
}

void CZevraFirewareupdateDlg::notify_written(int) {
    PostToWindow(&MainWindowCore::OnSerialWritten);
}

void CZevraFirewareupdateDlg::PostToWindow(void (MainWindowCore::*call)()) {
    // Runs on the watcher thread: hand the call to the user-interface thread's
    // event queue, where it runs after the handler in progress, as a posted
    // window message does.
    QMetaObject::invokeMethod(
        this, [this, call] { (core_.get()->*call)(); }, Qt::QueuedConnection);
}

// ------------------------------------------------------------------ controls

QWidget* CZevraFirewareupdateDlg::Control(int id) const {
    switch (id) {
        case idc::PortList:
            return m_comboPort;
        case idc::SearchSerial:
            return m_btnSearchSerial;
        case idc::TabControl:
            return m_tab;
        case idc::OpenSerial:
            return m_btnOpenSerial;
        case idc::SerialGroup:
            return m_groupSerial;
        case idc::Language:
            return m_comboLanguage;
        case idc::Axis:
            return m_comboAxis;
        case idc::HelpPanel:
            return m_helpPanel;
        case idc::Separator:
            return m_separator;
        default:
            return nullptr;
    }
}

QWidget* CZevraFirewareupdateDlg::ControlOf(Page page, int id) const {
    switch (page) {
        case Page::Main:
            return Control(id);
        case Page::Download:
            return m_pageDownload ? m_pageDownload->Control(id) : nullptr;
        case Page::Setting:
            return m_pageSetting ? m_pageSetting->Control(id) : nullptr;
        case Page::CalibrBotton:
            return m_pageCalibrBotton ? m_pageCalibrBotton->Control(id) : nullptr;
    }
    return nullptr;
}

// ----------------------------------------------------------------- keyboard

void CZevraFirewareupdateDlg::keyPressEvent(QKeyEvent* event) {
    // The dialog's own OK and Cancel: Enter ends the window unless a push
    // button has the focus (then it is that button's click), Escape always.
    const bool plain = event->modifiers() == Qt::NoModifier ||
                       (event->modifiers() == Qt::KeypadModifier && event->key() == Qt::Key_Enter);
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
            if (button->isEnabled()) button->click();
        } else {
            accept();
        }
        return;
    }
    if (plain && event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CZevraFirewareupdateDlg::done(int result) {
    // A close event that finds the window still shown is ignored.
    if (!core_->MayClose()) return;
    QDialog::done(result);
}

void CZevraFirewareupdateDlg::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    // A window menu's words as Qt's own window menus have them, in Qt's
    // translations, so they follow the tool's language.
    menu.addAction(QCoreApplication::translate("QMdiSubWindow", "Mi&nimize"), this,
                   [this] { OnSysCommand(kScMinimize); });
    menu.addAction(QCoreApplication::translate("QMdiSubWindow", "&Close"), this,
                   [this] { OnSysCommand(kScClose); });
    // The language switch, reachable though the selector stays hidden.
    menu.addSeparator();
    QMenu* language = menu.addMenu(Utf8(fixed_text::kLanguageMenu));
    const bool english = core_->language() == Language::English;
    for (const auto& [text, command, current] :
         {std::tuple{fixed_text::kEnglishItem, IDM_LANGUAGE_ENGLISH, english},
          std::tuple{fixed_text::kChineseItem, IDM_LANGUAGE_CHINESE, !english}}) {
        QAction* item =
            language->addAction(Utf8(text), this, [this, id = command] { OnSysCommand(id); });
        item->setCheckable(true);
        item->setChecked(current);
    }
    menu.addAction(Utf8(core_->LoadText(StringId::open_catalogue_menu)), this,
                   [this] { OnSysCommand(IDM_OPEN_CATALOGUE); });
    if (!strAboutMenu.isEmpty()) {
        menu.addSeparator();
        menu.addAction(strAboutMenu, this, [this] { OnSysCommand(IDM_ABOUTBOX); });
    }
    menu.exec(event->globalPos());
}

bool CZevraFirewareupdateDlg::eventFilter(QObject* watched, QEvent* event) {
    if (PreTranslateMessage(watched, event)) return true;
    return QDialog::eventFilter(watched, event);
}

bool CZevraFirewareupdateDlg::PreTranslateMessage(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != this) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Space && key->modifiers() == Qt::AltModifier) {
        // Alt+Space opens the window menu (here its stand-in) whichever
        // control has the focus; the port list would take the key as its own.
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(0, 0),
                               mapToGlobal(QPoint(0, 0)));
        contextMenuEvent(&menu);
        return true;
    }
    if (key->key() != Qt::Key_A || key->modifiers() != Qt::ControlModifier) return false;
    OnAccelerator(ID_ACCEL_CTRL_A);
    return true;
}

}  // namespace gimbal::gui
