// The main window on the offscreen platform: start-up, the serial bar, the
// firmware page and the log box. Message boxes and the file dialog go to a
// presenter the test reads; the simulated gimbal sits on a pseudo-terminal
// and is reached through the real serial code and its watcher thread.
#include "apps/gimbal-tool/main_window.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QMenu>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include "apps/gimbal-tool/pages/about_dlg.h"
#include "core/res/string_table.h"
#include "sim/gimbal_device.h"
#include "sim/pty_wire.h"
#include "sim/sample_firmware.h"
#include "tests/gui/fake_presenter.h"
#include "tests/kit/held_gimbal.h"
#include "tests/support/presenter_bench.h"

using gimbal::LoadString;
using gimbal::MessageBoxRequest;
using gimbal::gui::CZevraFirewareupdateDlg;

namespace {

// For string table entries; the overload below takes text that is already at hand, such as that of
// a message box request.
QString Text(gimbal::StringId id, gimbal::Language language = gimbal::Language::English) {
    const std::string_view text = LoadString(id, language);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Ports whose identity the test sets.
class IdentifiedPorts : public gimbal::testing::StaticPorts {
  public:
    std::map<std::string, gimbal::PortIdentity> identities;
    // A port without an entry gets an empty identity, which the window shows as no tooltip. The
    // map is read when the window asks, so a test fills it before it has the list refilled.
    gimbal::PortIdentity IdentifyPort(const std::string& name) override {
        const auto it = identities.find(name);
        return it == identities.end() ? gimbal::PortIdentity{} : it->second;
    }
};

// A window over the given port names.
struct Harness {
    // `port_folders`: folders watched for ports that come and go (none by
    // default, so /dev's traffic stays out of the tests).
    explicit Harness(std::vector<std::string> names, std::uint8_t language = gimbal::LANG_ENGLISH,
                     QStringList port_folders = {}) {
        // The names must be in place before the window is built, as it fills its port list at
        // start-up. Later changes to `ports.names` show once the window reads the list again, by
        // Search Serial or a change in a watched folder.
        ports.names = std::move(names);
        gimbal::gui::MainWindowSetup setup;
        // The window gets only the address; the harness keeps the presenter, so a test can set
        // answers and read the boxes while the window lives.
        setup.presenter = &presenter;
        setup.language = language;
        setup.port_folders = std::move(port_folders);
        window = std::make_unique<CZevraFirewareupdateDlg>(ports, std::move(setup));
    }
    CZevraFirewareupdateDlg& w() { return *window; }
    QString Log() const { return window->pageDownload()->log()->toPlainText(); }
    QStringList PortItems() const {
        QStringList items;
        for (int i = 0; i < window->comboPort()->count(); ++i)
            items << window->comboPort()->itemText(i);
        return items;
    }
    // The event goes straight to the widget, so this also works in the tests that do not show the
    // window.
    void Click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }

    gimbal::testing::FakePresenter presenter;
    IdentifiedPorts ports;
    // Declared last so that it is destroyed first, while the presenter and the ports it uses still
    // exist.
    std::unique_ptr<CZevraFirewareupdateDlg> window;
};

// Writes a sample firmware file of `kind` into `dir` and returns its path.
QString WriteFirmware(const QTemporaryDir& dir, const std::vector<std::uint8_t>& bytes,
                      const QString& name) {
    // The file lies in the caller's temporary folder and is gone with it, so `dir` must outlive
    // each use of the path. The stream is closed on return, so the content is complete when the
    // caller opens the file.
    const QString path = dir.filePath(name);
    std::ofstream out(path.toStdString(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path;
}

// The whole log after an English start: three entries, with no line break after the last. The
// start-up test compares it with the entire log text, so any further entry at start-up fails.
const QString kInstructions = QStringLiteral(
    "1.Pleas select the serial port\n2.Select the firmware file\n"
    "3.Please click the \"download\" button");

}  // namespace

// The class has no fields: each test builds its own window, presenter and ports, so no test
// depends on what another left behind.
class MainWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void startsNarrowOnTheFirmwarePage() {
        // Deliberately out of order. The list is sorted as plain text, not by number: "COM10"
        // comes before "COM3" because '1' sorts before '3'.
        Harness h({"COM3", "COM10", "COM4"});
        auto& w = h.w();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        QCOMPARE(w.windowTitle(), QStringLiteral("QUORVANTI Gimbal Tool for Windows V3.0.8"));
        QVERIFY(!w.windowIcon().isNull());
        // Narrow: the right edge is that of idc::Separator; the help panel is cut off.
        const QRect separator = w.separator()->geometry();
        // The separator's place is given in dialog units and converted by the window's own
        // `units()`, so the check does not depend on the pixel size of the font.
        QCOMPARE(separator, w.units().Rect(235, 7, 1, 173));
        // The narrow width ends right behind the separator, at x + width. The help panel starts at
        // or beyond that edge, so it exists but cannot be seen until the window is wide.
        QCOMPARE(w.size(), QSize(separator.x() + separator.width(), w.units().Y(185)));
        QCOMPARE(w.WideSize(), QSize(w.units().X(475), w.units().Y(185)));
        QVERIFY(w.helpPanel()->x() >= w.width());
        // Fixed size, no maximise box.
        QCOMPARE(w.minimumSize(), w.maximumSize());
        QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));

        QCOMPARE(w.tab()->bar()->currentIndex(), 0);
        QCOMPARE(w.core().current_tab(), 0);
        QVERIFY(w.pageDownload()->isVisible());
        QVERIFY(!w.pageSetting()->isVisible());
        QVERIFY(!w.pageCalibrBotton()->isVisible());
        QCOMPARE(w.tab()->bar()->tabText(2), QStringLiteral("Calibration Joystick"));
        QCOMPARE(static_cast<QPushButton*>(w.ControlOf(gimbal::Page::CalibrBotton, 1028))->text(),
                 QStringLiteral("Help>>"));
        // isHidden() is true only for a widget hidden itself; a widget on a hidden page would pass
        // a mere !isVisible().
        QVERIFY(w.comboLanguage()->isHidden());
        QVERIFY(w.comboAxis()->isHidden());

        QCOMPARE(h.Log(), kInstructions);
        QCOMPARE(w.core().log().entry_count(), 3);
        QCOMPARE(h.PortItems(), (QStringList{"COM10", "COM3", "COM4"}));
        QCOMPARE(w.comboPort()->currentIndex(), 0);
        QCOMPARE(w.btnOpenSerial()->text(), QStringLiteral("Open Serial"));
        // No timer may run while nothing is open and no upgrade is under way; the tests below see
        // timers 1 and 5 run during a download.
        for (int timer : {1, 2, 5}) QVERIFY(!w.timers().IsRunning(timer));
        QVERIFY(h.presenter.boxes.empty());
    }

    void startsInChineseOnRequest() {
        Harness h({}, gimbal::LANG_CHINESE);
        QCOMPARE(h.Log(), QStringLiteral("1、请先选择串口\n2、打开固件文件\n3、点击下载固件"));
        QCOMPARE(h.w().tab()->bar()->tabText(0), QStringLiteral("固件升级"));
        QCOMPARE(h.w().btnOpenSerial()->text(), QStringLiteral("打开串口"));
        // With no ports the list has no selection, hence -1 and not 0.
        QCOMPARE(h.w().comboPort()->currentIndex(), -1);
    }

    void enterAndEscapeEndTheWindowAndCtrlAIsTaken() {
        for (const auto& [key, result] : {std::pair{Qt::Key_Return, QDialog::Accepted},
                                          std::pair{Qt::Key_Escape, QDialog::Rejected}}) {
            // A new window for each key, since the key ends the one before.
            Harness h({"COM3"});
            auto& w = h.w();
            w.show();
            w.activateWindow();
            // Without an active window there is no focus widget, and the next check would compare
            // with null.
            QVERIFY(QTest::qWaitForWindowActive(&w));
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.comboPort()));
            // Sent to the port list, which has the focus after start-up: the key must get past the
            // control and reach the window.
            QTest::keyClick(w.comboPort(), key);
            QVERIFY(!w.isVisible());
            QCOMPARE(w.result(), static_cast<int>(result));
        }

        // A port that cannot be opened makes the button's click visible: it leads to exactly one
        // message box.
        Harness h({"/dev/gimbal-tool-test-no-such-port"});
        auto& w = h.w();
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Enter on a push button is that button's click, not the end.
        w.btnOpenSerial()->setFocus();
        QTest::keyClick(w.btnOpenSerial(), Qt::Key_Return);
        QVERIFY(w.isVisible());
        QCOMPARE(h.presenter.boxes.size(), std::size_t{1});
        // Ctrl+A is the accelerator without action: the log box selects nothing.
        QPlainTextEdit* log = w.pageDownload()->log();
        log->setFocus();
        QTest::keyClick(log, Qt::Key_A, Qt::ControlModifier);
        // The log holds the start-up instructions here, so a select-all that got through would
        // leave a selection.
        QVERIFY(!log->textCursor().hasSelection());
        QVERIFY(w.isVisible());
    }

    void aboutBoxFromTheWindowMenu() {
        Harness h({});
        auto& w = h.w();
        // The menu text may be in either language; the test does not fix which.
        QVERIFY(w.AboutMenuText() ==
                    Text(gimbal::StringId::about_menu, gimbal::Language::English) ||
                w.AboutMenuText() == Text(gimbal::StringId::about_menu, gimbal::Language::Chinese));
        QString title;
        // The About box is modal: OnSysCommand() returns only after it is closed. The timer is
        // therefore set beforehand and fires in the box's own event loop, where it reads the title
        // and clicks OK. If no such box is up, the title stays empty and the comparison below
        // fails.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<gimbal::gui::CAboutDlg*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            title = box->windowTitle();
            QTest::mouseClick(box->btnOk(), Qt::LeftButton);
        });
        w.OnSysCommand(gimbal::IDM_ABOUTBOX);
        // The title is expected in Chinese although this window runs in English.
        QCOMPARE(title, QStringLiteral("关于 Zevra Fireware update"));
    }

    void aboutBoxFromTheWindowMenuKey() {
        // Alt+Space as the keyboard delivers it, to the control with the
        // focus (the port list after start-up), then a click on the menu's
        // last item and one on OK.
        Harness h({"/dev/ttyUSB0"});
        auto& w = h.w();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(QApplication::focusWidget(), w.comboPort());
        QString title;
        QStringList items;
        // Opening the menu blocks as well, so this step is queued before the key is sent and runs
        // while the menu is up.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) {
                // Another kind of popup is closed so that the key click below can return; `items`
                // then stays empty and the test fails instead of hanging.
                if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
                return;
            }
            for (QAction* action : menu->actions()) items << action->text();
            QAction* about = menu->actions().back();
            // Queued before the click on the last item, because that click opens the modal box and
            // does not return until the box is closed.
            QTimer::singleShot(0, [&] {
                auto* box =
                    qobject_cast<gimbal::gui::CAboutDlg*>(QApplication::activeModalWidget());
                if (box == nullptr) return;
                title = box->windowTitle();
                QTest::mouseClick(box->btnOk(), Qt::LeftButton);
            });
            // A menu item is not a widget of its own, so the click goes to the menu, at the middle
            // of the item's rectangle.
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(about).center());
        });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space, Qt::AltModifier);
        // Checked first because the separator is looked up at size - 2, which needs two entries at
        // least.
        QVERIFY2(items.size() >= 2, qPrintable(items.join(QLatin1Char('|'))));
        QVERIFY(items.contains(QStringLiteral("Language / 语言")));
        QCOMPARE(items.back(), w.AboutMenuText());
        QVERIFY(items[items.size() - 2].isEmpty());  // the separator before it
        QCOMPARE(title, QStringLiteral("关于 Zevra Fireware update"));
        QVERIFY(QApplication::activePopupWidget() == nullptr);
        QVERIFY(w.isVisible());
    }

    void languageFromTheWindowMenuSwitchesLive() {
        Harness h({});
        auto& w = h.w();
        // Chinese comes first because the window starts in English, so both commands change
        // something. The hidden language list must follow the menu: entry 1 is Chinese, entry 0
        // English.
        const struct {
            unsigned command;
            QString open_serial;
            int selector;
        } cases[] = {{gimbal::IDM_LANGUAGE_CHINESE, QStringLiteral("打开串口"), 1},
                     {gimbal::IDM_LANGUAGE_ENGLISH, QStringLiteral("Open Serial"), 0}};
        for (const auto& c : cases) {
            w.OnSysCommand(c.command);
            QCOMPARE(w.btnOpenSerial()->text(), c.open_serial);
            QCOMPARE(w.comboLanguage()->currentIndex(), c.selector);
            // A language switch leaves the log empty; the instructions are not written again.
            QCOMPARE(h.Log(), QString());
        }
    }

    void portListFollowsALinkThatComesAndGoes() {
        gimbal::kit::HeldGimbal gimbal;
        if (!gimbal.ok()) QSKIP("no pseudo-terminal on this system");
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("ttyUSB9"));
        // Only the temporary folder is watched. "/dev/ttyS0" is a mere name in the list here and
        // is not opened.
        Harness h({"/dev/ttyS0"}, gimbal::LANG_ENGLISH, {dir.path()});
        auto& w = h.w();
        QCOMPARE(h.PortItems(), QStringList{"/dev/ttyS0"});

        // Plugged in: the folder gains the link, the system lists it.
        h.ports.names = {"/dev/ttyS0", link.toStdString()};
        QVERIFY(QFile::link(QString::fromStdString(gimbal.path()), link));
        // The news of the folder arrives through the event loop, which QTRY_COMPARE keeps running
        // while it waits. The port that has appeared is also selected, so the click below opens it
        // without a choice by the user.
        QTRY_COMPARE(w.comboPort()->currentText(), link);
        QCOMPARE(h.PortItems(), (QStringList{"/dev/ttyS0", link}));
        h.Click(w.btnOpenSerial());
        QVERIFY(w.core().device().link().is_open());
        // Closed before the link goes, so this covers a port that vanishes while unused.
        h.Click(w.btnOpenSerial());

        // Pulled out: it leaves the list, and the list has its first entry chosen.
        h.ports.names = {"/dev/ttyS0"};
        // Removes the link only; the pseudo-terminal behind it stays.
        QVERIFY(QFile::remove(link));
        QTRY_COMPARE(h.PortItems(), QStringList{"/dev/ttyS0"});
        QCOMPARE(w.comboPort()->currentIndex(), 0);
        QVERIFY(h.presenter.boxes.empty());
    }

    void searchSerialRefillsTheListAndSelectsTheFirstEntry() {
        Harness h({"/dev/ttyUSB1", "/dev/ttyUSB0"});
        auto& w = h.w();
        // Entry 1 is chosen so that the return to entry 0 after the search is a visible change.
        w.comboPort()->setCurrentIndex(1);
        // A gimbal is plugged in.
        h.ports.names = {"/dev/ttyUSB1", "/dev/ttyACM0", "/dev/ttyUSB0"};
        h.Click(w.btnSearchSerial());
        // Sorted again: "ttyACM0" was given in the middle but comes first, as 'A' sorts before
        // 'U'.
        QCOMPARE(h.PortItems(), QStringList({"/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyUSB1"}));
        QCOMPARE(w.comboPort()->currentIndex(), 0);
        // Every port is unplugged: an empty list, nothing selected.
        h.ports.names.clear();
        h.Click(w.btnSearchSerial());
        QCOMPARE(w.comboPort()->count(), 0);
        QCOMPARE(w.comboPort()->currentIndex(), -1);
    }

    void portEntriesArePlainNamesWithTheirIdentityAsTooltip() {
        Harness h({});
        h.ports.names = {"/dev/ttyUSB0", "/dev/ttyS0", "/dev/ttyACM0"};
        // The fields in order are driver, vendor id, product id, maker, product and serial number,
        // as the tooltips below show them.
        h.ports.identities["/dev/ttyUSB0"] = {
            "usbserial_generic", "1234", "5678", "Example Bridges", "USB to UART Bridge", "0001"};
        h.ports.identities["/dev/ttyACM0"] = {"cdc_acm", "1209", "0a0b", "", "Gimbal", ""};
        auto& w = h.w();
        h.Click(w.btnSearchSerial());
        QCOMPARE(h.PortItems(), QStringList({"/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyUSB0"}));
        const auto tooltip = [&](int i) {
            return w.comboPort()->itemData(i, Qt::ToolTipRole).toString();
        };
        // Empty fields are left out together with their comma: this port has neither maker nor
        // serial number.
        QCOMPARE(tooltip(0), QStringLiteral("cdc_acm, USB 1209:0a0b, Gimbal"));
        QCOMPARE(tooltip(1), QString());
        QCOMPARE(tooltip(2), QStringLiteral("usbserial_generic, USB 1234:5678, Example Bridges, "
                                            "USB to UART Bridge, serial 0001"));
        // The closed list tells what the selected port is.
        QCOMPARE(w.comboPort()->toolTip(), tooltip(0));
        w.comboPort()->setCurrentIndex(2);
        // The tooltip of the closed list has to follow each change of selection, not just a
        // refill.
        QCOMPARE(w.comboPort()->toolTip(), tooltip(2));
    }

    void openFailsWithoutAnOpenablePort_data() {
        QTest::addColumn<QStringList>("ports");
        QTest::addColumn<bool>("reason");  // the system's reason must show as detail
        QTest::newRow("empty list") << QStringList{} << false;
        // The name has to be one that no system has, so that the opening fails in the real serial
        // code and brings the system's reason with it.
        QTest::newRow("missing device")
            << QStringList{"/dev/gimbal-tool-test-no-such-port"} << true;
    }
    void openFailsWithoutAnOpenablePort() {
        QFETCH(QStringList, ports);
        QFETCH(bool, reason);
        std::vector<std::string> names;
        for (const QString& port : ports) names.push_back(port.toStdString());
        Harness h(names);
        auto& w = h.w();
        h.Click(w.btnOpenSerial());

        QCOMPARE(h.presenter.boxes.size(), std::size_t{1});
        QCOMPARE(Text(h.presenter.boxes[0].text), QStringLiteral("-----Open serial fail-----"));
        // The row with no port at all does not ask for a detail, since no system call has failed
        // there.
        if (reason) QVERIFY(!h.presenter.boxes[0].detail.empty());
        // A failed opening must leave the window as it was: the button still offers to open, the
        // list and the search stay usable, and neither port list nor log has changed.
        QCOMPARE(w.btnOpenSerial()->text(), QStringLiteral("Open Serial"));
        QVERIFY(w.comboPort()->isEnabled());
        QVERIFY(w.btnSearchSerial()->isEnabled());
        QVERIFY(!w.timers().IsRunning(2));
        QVERIFY(!w.core().device().link().is_open());
        QCOMPARE(h.PortItems(), ports);
        QCOMPARE(h.Log(), kInstructions);
    }

    void openAndCloseTheSimulatedGimbal() {
        // Declared before the harness, so the window and its link to the port are gone before the
        // simulated gimbal.
        gimbal::kit::HeldGimbal gimbal;  // paced at the wire's baud rate
        if (!gimbal.ok()) QSKIP("no pseudo-terminal on this system");
        Harness h({gimbal.path()});
        auto& w = h.w();

        h.Click(w.btnOpenSerial());
        QVERIFY(h.presenter.boxes.empty());
        QVERIFY(w.core().device().link().is_open());
        QCOMPARE(w.btnOpenSerial()->text(), QStringLiteral("Close Serial"));
        // While the port is open it cannot be exchanged under the link: list and search are
        // locked, and only the button that closes it stays usable.
        QVERIFY(!w.comboPort()->isEnabled());
        QVERIFY(!w.btnSearchSerial()->isEnabled());
        QVERIFY(w.btnOpenSerial()->isEnabled());
        // No poll while nothing waits: the reply below reaches the page
        // through the watcher's queued notification alone.
        QVERIFY(!w.timers().IsRunning(2));
        // Changed at the tab bar, as a user does it, so the check that the core follows covers the
        // wiring between them.
        w.tab()->bar()->setCurrentIndex(1);
        QCOMPARE(w.core().current_tab(), 1);
        h.Click(w.ControlOf(gimbal::Page::Setting, 1004));  // Read Acc
        // The answer comes over the pseudo-terminal at the wire's pace, so the label is waited
        // for; a plain comparison would run too early.
        QTRY_COMPARE(static_cast<QLabel*>(w.ControlOf(gimbal::Page::Setting, 1008))->text(),
                     Text(gimbal::StringId::read_acc_success));

        h.Click(w.btnOpenSerial());
        QVERIFY(!w.core().device().link().is_open());
        QCOMPARE(w.btnOpenSerial()->text(), QStringLiteral("Open Serial"));
        QVERIFY(w.comboPort()->isEnabled());
        QVERIFY(w.btnSearchSerial()->isEnabled());
        QVERIFY(!w.timers().IsRunning(2));
        QVERIFY(h.presenter.boxes.empty());
    }

    void downloadIntoTheSimulatedGimbal() {
        gimbal::kit::HeldGimbal gimbal;  // paced at the wire's baud rate
        if (!gimbal.ok()) QSKIP("no pseudo-terminal on this system");
        QTemporaryDir dir;
        gimbal::sim::SampleFirmwareOptions options;
        // 2 * 1056 + 100 = 2212 bytes, so the size is not a multiple of 1056 and 100 bytes are
        // left at the end.
        options.image_size = 2 * 1056 + 100;
        const auto file = gimbal::sim::MakeSampleFirmware(3, options);
        const QString path = WriteFirmware(dir, file, QStringLiteral("sample.tuvo"));

        Harness h({gimbal.path()});
        auto& w = h.w();
        auto* page = w.pageDownload();
        // Set before the click, as the presenter answers the file dialog at once with this path.
        h.presenter.next_file = path;
        h.Click(page->btnOpenFile());
        QCOMPARE(h.presenter.last_filter,
                 QStringLiteral("Hex Files (*.tuvo)(*.1tuvo)(*.2tuvo)(*.3tuvo)(*.bin) "
                                "(*.bin *.tuvo *.1tuvo *.2tuvo *.3tuvo);;All Files (*)"));
        QCOMPARE(page->path()->text(), path);

        // Open Serial was not clicked: Download opens the selected port by itself, and so has to
        // close it again at the end.
        h.Click(page->btnDownload());
        // Running: the port was opened for it; tabs and Open Serial are locked.
        QVERIFY(w.core().device().link().is_open());
        QVERIFY(!w.tab()->isEnabled());
        QVERIFY(!page->btnDownload()->isEnabled());
        QVERIFY(!w.btnOpenSerial()->isEnabled());
        QVERIFY(w.timers().IsRunning(1));
        QVERIFY(w.timers().IsRunning(5));

        // The pause after a served packet: seen from the running event loop,
        // so the window is not frozen while it lasts.
        QTRY_VERIFY_WITH_TIMEOUT(w.core().receive_paused(), 30000);

        // The wait is on the log's text, the last message of a full upgrade, with a limit of 60
        // seconds because the transfer is paced.
        const QString complete = Text(gimbal::StringId::upgrade_complete);
        QTRY_VERIFY_WITH_TIMEOUT(h.Log().contains(complete), 60000);

        QStringList expected;
        // The order matters: the boards report from 3 down to 1, between the start message and the
        // completion.
        for (const gimbal::StringId id :
             {gimbal::StringId::download_started, gimbal::StringId::id3_upgraded,
              gimbal::StringId::id2_upgraded, gimbal::StringId::id1_upgraded,
              gimbal::StringId::upgrade_complete})
            expected << Text(id).remove(QLatin1Char('\n'));
        const QStringList lines = h.Log().split(QLatin1Char('\n'));
        qsizetype at = 0;
        for (const QString& line : expected) {
            // The search goes on from the last hit, so a line that stands only before it gives -1.
            // The check right after ends the test then, and -1 does not become the next starting
            // point.
            at = lines.indexOf(line, at);
            QVERIFY2(at >= 0, qPrintable(QStringLiteral("missing or out of order: ") + line));
        }
        // The log must end with a line that holds a date and time and nothing else.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                    .match(lines.back())
                    .hasMatch());
        // A bar that was never set up could have 0 for both value and maximum and pass the next
        // comparison, so the maximum is checked first.
        QVERIFY(page->progress()->maximum() > 0);
        QCOMPARE(page->progress()->value(), page->progress()->maximum());

        // Unlocked again, and the port closed as it was before Download.
        QVERIFY(w.tab()->isEnabled());
        QVERIFY(page->btnDownload()->isEnabled());
        QVERIFY(w.btnOpenSerial()->isEnabled());
        QVERIFY(!w.core().device().link().is_open());
        QCOMPARE(w.btnOpenSerial()->text(), QStringLiteral("Open Serial"));
        QVERIFY(!w.timers().IsRunning(2));
        QVERIFY(!w.timers().IsRunning(5));
        // Timer 1 sees the finished upgrade at its next tick and stops.
        QTRY_VERIFY(!w.timers().IsRunning(1));
        QVERIFY(h.presenter.boxes.empty());

        // The log only shows what the window believes; this compares what each of the three boards
        // has stored with its image in the file.
        for (int board = 1; board <= 3; ++board)
            QCOMPARE(gimbal.Stored(board), gimbal::sim::ExpectedBoardImage(file, 3, board));
    }

    // Every way out asks while an upgrade runs; No leaves it running to the
    // end, Yes closes. Outside an upgrade nothing is asked.
    void closingDuringAnUpgradeAsksFirst() {
        gimbal::kit::HeldGimbal gimbal;
        if (!gimbal.ok()) QSKIP("no pseudo-terminal on this system");
        QTemporaryDir dir;
        gimbal::sim::SampleFirmwareOptions options;
        options.image_size = 2 * 1056 + 100;
        const auto file = gimbal::sim::MakeSampleFirmware(3, options);
        // Chinese, so the question is also checked in the window's own language rather than the
        // default one.
        Harness h({gimbal.path()}, gimbal::LANG_CHINESE);
        auto& w = h.w();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        h.presenter.next_file = WriteFirmware(dir, file, QStringLiteral("sample.tuvo"));
        h.Click(w.pageDownload()->btnOpenFile());
        h.Click(w.pageDownload()->btnDownload());
        QVERIFY(w.core().upgrade().running());

        // Each way out is a separate path through the window code, and all must end at the same
        // question. The presenter answers No here, its default.
        const std::pair<const char*, std::function<void()>> ways[] = {
            {"Escape", [&] { QTest::keyClick(&w, Qt::Key_Escape); }},
            {"Enter away from a button",
             [&] {
                 // The focus goes to the path display first, because Enter on a push button clicks
                 // that button instead of ending the window.
                 w.pageDownload()->path()->setFocus();
                 QTest::keyClick(w.pageDownload()->path(), Qt::Key_Return);
             }},
            {"close box or Alt+F4", [&] { w.close(); }},
            {"window menu Close", [&] { w.OnSysCommand(0xF060); }},
        };
        for (const auto& [way, close] : ways) {
            // Counted anew for each way, so a way that asks twice fails just like one that does
            // not ask. The name of the way is printed on failure.
            const qsizetype asked = h.presenter.questions.size();
            close();
            QVERIFY2(h.presenter.questions.size() == asked + 1, way);
            QVERIFY2(w.isVisible(), way);
            QVERIFY2(w.core().upgrade().running(), way);
        }
        QCOMPARE(h.presenter.questions.back(),
                 QStringLiteral("正在写入云台的主板。要停止升级并关闭工具吗？"));

        // After four times No the upgrade must still reach its end, and the boards must hold the
        // right images: asking must not disturb the transfer.
        QTRY_VERIFY_WITH_TIMEOUT(
            h.Log().contains(Text(gimbal::StringId::upgrade_complete, gimbal::Language::Chinese)
                                 .remove(QLatin1Char('\n'))),
            60000);
        for (int board = 1; board <= 3; ++board)
            QCOMPARE(gimbal.Stored(board), gimbal::sim::ExpectedBoardImage(file, 3, board));

        // The same file is downloaded a second time, so that an upgrade is running when the answer
        // is Yes.
        h.Click(w.pageDownload()->btnDownload());
        QVERIFY(w.core().upgrade().running());
        h.presenter.answer_yes = true;
        w.close();
        QVERIFY(!w.isVisible());
        // Four questions from the ways above and one from this close: 4 + 1 = 5.
        QCOMPARE(h.presenter.questions.size(), qsizetype{5});

        // A second window without an upgrade: Escape closes it at once and no question is put.
        Harness idle({});
        idle.w().show();
        QTest::keyClick(&idle.w(), Qt::Key_Escape);
        QVERIFY(!idle.w().isVisible());
        QVERIFY(idle.presenter.questions.isEmpty());
    }

    void illegalFileAndCancelledDialog() {
        QTemporaryDir dir;
        const QString legal =
            WriteFirmware(dir, gimbal::sim::MakeSampleFirmware(3), QStringLiteral("sample.tuvo"));
        // One hundred equal bytes, which the tool must refuse as firmware even though the ".bin"
        // ending fits the dialog's filter.
        const QString illegal =
            WriteFirmware(dir, std::vector<std::uint8_t>(100, 0x5A), QStringLiteral("junk.bin"));
        Harness h({"COM3"});
        auto& w = h.w();
        auto* page = w.pageDownload();

        h.presenter.next_file = legal;
        h.Click(page->btnOpenFile());
        // Log and progress range are kept from the legal file, to compare with after the cancelled
        // dialog.
        const QString log = h.Log();
        const int maximum = page->progress()->maximum();
        QCOMPARE(page->path()->text(), legal);

        // Cancelled: nothing changes.
        h.presenter.next_file.reset();
        h.Click(page->btnOpenFile());
        // Two dialogs, one for the legal file and one cancelled: this proves that the second click
        // did ask and that nothing changed for that reason.
        QCOMPARE(h.presenter.file_dialogs, 2);
        QCOMPARE(page->path()->text(), legal);
        QCOMPARE(h.Log(), log);
        QCOMPARE(page->progress()->maximum(), maximum);
        QCOMPARE(page->progress()->value(), 0);

        // Illegal: the path display empties, and Download asks for a file.
        h.presenter.next_file = illegal;
        h.Click(page->btnOpenFile());
        // The legal file chosen earlier must not stay in force: with the path empty, a click on
        // Download cannot write the old file by mistake.
        QCOMPARE(page->path()->text(), QString());
        QVERIFY(h.Log().endsWith(Text(gimbal::StringId::illegal_file).remove(QLatin1Char('\n'))));
        // An illegal file is reported in the log only; the first box comes with the click on
        // Download.
        QVERIFY(h.presenter.boxes.empty());
        h.Click(page->btnDownload());
        QCOMPARE(h.presenter.boxes.size(), std::size_t{1});
        QCOMPARE(Text(h.presenter.boxes[0].text), Text(gimbal::StringId::select_file_first));
        // The missing file is noticed before anything starts: no timer runs and the port has not
        // been opened.
        QVERIFY(!w.timers().IsRunning(1));
        QVERIFY(!w.core().device().link().is_open());
    }

    void logResetsAfter23EntriesAndShowsItsLastLine() {
        Harness h({});
        auto& w = h.w();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        gimbal::LogConsole& log = w.core().log();
        QScrollBar* bar = w.pageDownload()->log()->verticalScrollBar();

        // The three instruction lines count as entries 1 to 3, so these 19 bring the count to 22,
        // one short of the limit.
        for (int entry = 4; entry <= 22; ++entry) log.AppendLog("entry " + std::to_string(entry));
        // Without a range to scroll, value and maximum would both be 0 and the next check would
        // prove nothing.
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
        // The user scrolls up; the next entry brings the last line back.
        bar->setValue(0);
        log.AppendLog("entry 23");
        QCOMPARE(log.entry_count(), 23);
        // Each entry here is one line, so the count and the lines in the box must agree: the 23rd
        // entry still fits.
        QCOMPARE(h.Log().split(QLatin1Char('\n')).size(), 23);
        QCOMPARE(bar->value(), bar->maximum());

        log.AppendLog("entry 24");
        // The 24th entry empties the log first. The box then shows the instructions, closed with a
        // full stop, and the new entry, but only the new entry is counted: 1, not 4.
        QCOMPARE(log.entry_count(), 1);
        QCOMPARE(h.Log(), kInstructions + QStringLiteral(".\nentry 24"));
    }
};

// Builds the QApplication that widgets need and runs each slot. The class stands in a .cpp file,
// so the moc output is included after it, where the class is already defined.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
