// What reaches the window from the desktop, on the offscreen platform: the
// command line, a file given on it or dropped on the window (opened as Open
// File opens a chosen file, and refused the same way), and Qt's own texts in
// the tool's language.
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include "apps/gimbal-tool/main_window.h"
#include "apps/gimbal-tool/start_options.h"
#include "core/res/string_table.h"
#include "sim/sample_firmware.h"
#include "tests/kit/held_gimbal.h"
#include "tests/support/presenter_bench.h"

using gimbal::MessageBoxRequest;
using gimbal::gui::CZevraFirewareupdateDlg;
using gimbal::gui::StartOptions;

namespace {

// Remembers the boxes instead of showing them; answers the file dialog.
class FakePresenter : public gimbal::gui::DialogPresenter {
  public:
    // Text and detail are joined by " | ", so a test can match the whole text by looking for it
    // with the separator at the start of the entry.
    void ShowMessageBox(QWidget*, const MessageBoxRequest& request) override {
        boxes << QString::fromStdString(request.text + " | " + request.detail);
    }
    // An empty `next_file`, the default, stands for a cancelled dialog.
    std::optional<QString> ChooseOpenFile(QWidget*, const QString&) override { return next_file; }
    bool AskYesNo(QWidget*, const QString&) override { return answer_yes; }

    QStringList boxes;
    std::optional<QString> next_file;
    bool answer_yes = false;
};

// A window on the given ports; `presenter` null: the real boxes and dialog.
struct Harness {
    // The ports and the setup are filled before the window is built, since the window gets both in
    // its constructor. The setup points at this Harness's own presenter, so a Harness has to stay
    // where it was made.
    explicit Harness(std::vector<std::string> names = {},
                     std::uint8_t language = gimbal::LANG_ENGLISH, bool real_boxes = false) {
        ports.names = std::move(names);
        gimbal::gui::MainWindowSetup setup;
        if (!real_boxes) setup.presenter = &presenter;
        setup.language = language;
        setup.port_folders = {};
        window = std::make_unique<CZevraFirewareupdateDlg>(ports, std::move(setup));
    }
    CZevraFirewareupdateDlg& w() { return *window; }
    QString Log() const { return window->pageDownload()->log()->toPlainText(); }
    QString Path() const { return window->pageDownload()->path()->text(); }

    // What the firmware page and the boxes tell after a file was opened.
    QStringList Outcome() const {
        // Everything is turned into text so that two windows compare in one QCOMPARE: the path,
        // the log, the progress bar's maximum, and the boxes joined by a slash. A difference in
        // any of them makes the outcomes unequal.
        return {Path(), Log(), QString::number(window->pageDownload()->progress()->maximum()),
                boxes().join(QLatin1Char('/'))};
    }
    const QStringList& boxes() const { return presenter.boxes; }

    // A drag of `data` over the window, then its drop; true when the window
    // took both.
    bool Drop(QMimeData* data) {
        const QPoint centre = window->rect().center();
        // sendEvent delivers at once and leaves the window's answer in the event, which is read at
        // the end. The drop is sent even after a refused enter, so a window that takes just one of
        // the two still gives false.
        QDragEnterEvent enter(centre, Qt::CopyAction | Qt::LinkAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(window.get(), &enter);
        QDropEvent drop(QPointF(centre), Qt::CopyAction | Qt::LinkAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(window.get(), &drop);
        // The file opens after the drop has ended.
        QCoreApplication::processEvents();
        return enter.isAccepted() && drop.isAccepted();
    }

    // The window is declared last and so destroyed first, while the presenter and ports it was
    // given still exist. Keep this order.
    FakePresenter presenter;
    gimbal::testing::StaticPorts ports;
    std::unique_ptr<CZevraFirewareupdateDlg> window;
};

// Returns the full path. The stream closes as the function returns, so the caller can open the
// file straight away.
QString WriteFile(const QTemporaryDir& dir, const QString& name,
                  const std::vector<std::uint8_t>& bytes) {
    const QString path = dir.filePath(name);
    std::ofstream out(path.toStdString(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path;
}

// The caller owns the result and must keep it through Drop. A temporary passed as
// `Urls(...).get()` lives to the end of the full expression, which covers the events processed
// inside Drop.
std::unique_ptr<QMimeData> Urls(const QList<QUrl>& urls) {
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Runs `act`, which opens a modal widget of type T; `look` sees it and must
// close it.
template <typename T>
void WithModal(const std::function<void()>& act, const std::function<void(T*)>& look) {
    // The timer is queued before `act` because `act` does not return until its modal widget is
    // closed; `look` therefore runs in the nested event loop. `seen` tells afterwards whether a T
    // was really there.
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
        if (modal == nullptr) {
            // A modal of another type is closed too, or `act` would stay in its event loop. `seen`
            // remains false and the check at the end fails with the name of the expected class.
            if (QWidget* other = QApplication::activeModalWidget()) other->close();
            return;
        }
        seen = true;
        look(modal);
    });
    act();
    // A failure here returns from this helper only, and the calling test goes on. What `look`
    // should have collected is then still empty, so the caller's own comparison fails as well.
    QVERIFY2(seen, T::staticMetaObject.className());
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot with the `_data` ending fills the table for
// the slot of the same name, which runs once per row. The file tests take Open File in one window
// as the reference and compare other ways in with it.
class DesktopFilesTest : public QObject {
    Q_OBJECT

  private slots:
    void startOptions_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("simulate");
        QTest::addColumn<QString>("file");  // or the error's first words
        // The enum values travel through the table as ints, and startOptions casts the parsed
        // action the same way before comparing.
        const int run = static_cast<int>(StartOptions::Action::run);
        const int help = static_cast<int>(StartOptions::Action::help);
        const int version = static_cast<int>(StartOptions::Action::version);
        const int error = static_cast<int>(StartOptions::Action::usage_error);
        const int en = gimbal::LANG_ENGLISH;
        const int zh = gimbal::LANG_CHINESE;
        QTest::newRow("nothing") << QStringList{} << run << en << false << QString();
        QTest::newRow("all") << QStringList{"--lang", "zh", "--simulate", "a.tuvo"} << run << zh
                             << true << "a.tuvo";
        QTest::newRow("file first, --lang=")
            << QStringList{"a b.bin", "--lang=zh"} << run << zh << false << "a b.bin";
        // After `--` even `--help` is a plain word, so it becomes the file and the action stays
        // run.
        QTest::newRow("-- ends the options")
            << QStringList{"--", "--help"} << run << en << false << "--help";
        QTest::newRow("- is a file name") << QStringList{"-"} << run << en << false << "-";
        // What was parsed before `--help` is kept: the language is Chinese and the file is x
        // although the action is help.
        QTest::newRow("help after options")
            << QStringList{"--lang", "zh", "x", "--help"} << help << zh << false << "x";
        QTest::newRow("-h") << QStringList{"-h"} << help << en << false << QString();
        // `--version` settles the action at once, so the bad option after it is not reported.
        QTest::newRow("--version before a bad option")
            << QStringList{"--version", "--bogus"} << version << en << false << QString();
        QTest::newRow("-v") << QStringList{"-v"} << version << en << false << QString();
        // In this and the other error rows the language and simulate columns are only fillers:
        // startOptions returns after checking the start of the error text.
        QTest::newRow("--lang without value")
            << QStringList{"--lang"} << error << en << false << "--lang needs a value";
        QTest::newRow("--lang fr")
            << QStringList{"--lang", "fr"} << error << en << false << "--lang takes en or zh";
        QTest::newRow("--lang twice") << QStringList{"--lang", "en", "--lang=zh"} << error << en
                                      << false << "--lang is given twice";
        QTest::newRow("two files")
            << QStringList{"a.tuvo", "b.tuvo"} << error << en << false << "takes one firmware file";
        QTest::newRow("unknown option")
            << QStringList{"--open", "a.tuvo"} << error << en << false << "unknown option --open";
    }
    void startOptions() {
        QFETCH(QStringList, args);
        QFETCH(int, action);
        QFETCH(int, language);
        QFETCH(bool, simulate);
        QFETCH(QString, file);
        // Owns the characters that the string_views below point into, so it has to live until the
        // parser has returned.
        std::vector<std::string> words;
        for (const QString& arg : args) words.push_back(arg.toStdString());
        const StartOptions options = gimbal::gui::ParseStartOptions(
            std::vector<std::string_view>(words.begin(), words.end()));
        QCOMPARE(static_cast<int>(options.action), action);
        if (options.action == StartOptions::Action::usage_error) {
            QVERIFY2(QString::fromStdString(options.error).startsWith(file), options.error.c_str());
            return;
        }
        QCOMPARE(static_cast<int>(options.language), language);
        QCOMPARE(options.simulate, simulate);
        // A missing file is compared as an empty string, which is what the rows without a file
        // hold.
        QCOMPARE(options.file ? QString::fromStdString(*options.file) : QString(), file);
    }

    // A toolkit option counts wherever it stands, also after the tool's own options and with its
    // value joined by `=`. Behind `--` it is a file name, so the last row is false.
    void toolkitOptionsAreLeftToTheToolkit() {
        const struct {
            std::vector<std::string_view> args;
            bool toolkit;
        } cases[] = {{{"-platform", "offscreen", "--help"}, true},
                     {{"--lang", "zh", "-style=fusion"}, true},
                     {{"--lang", "fr"}, false},
                     {{"-h"}, false},
                     {{"--", "-platform"}, false}};
        for (const auto& c : cases) QCOMPARE(gimbal::gui::HasToolkitOption(c.args), c.toolkit);
    }

    // The command line and a drop give what Open File gives for the same
    // file, whatever it is, and bring the Firmware Upgrade page to the front.
    void filesFromTheDesktopOpenAsOpenFileDoes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expect");  // loaded, illegal or the box's text
        QTest::newRow("legal") << "sample.tuvo"
                               << "loaded";
        QTest::newRow("illegal") << "junk.bin"
                                 << "illegal";
        // This name is not created in the folder, while the next row's folder.tuvo exists as a
        // directory; both have to end in the same file open error box.
        QTest::newRow("missing") << "gone.tuvo" << Text(gimbal::fixed_text::kFileOpenError);
        QTest::newRow("folder") << "folder.tuvo" << Text(gimbal::fixed_text::kFileOpenError);
    }
    // Three fresh windows open the same path in three ways. The first, through Open File, is
    // checked against the expected result, and its outcome is then the measure for the command
    // line and the drop.
    void filesFromTheDesktopOpenAsOpenFileDoes() {
        QFETCH(QString, name);
        QFETCH(QString, expect);
        QTemporaryDir dir;
        WriteFile(dir, QStringLiteral("sample.tuvo"), gimbal::sim::MakeSampleFirmware(3));
        WriteFile(dir, QStringLiteral("junk.bin"), std::vector<std::uint8_t>(100, 0x5A));
        // The directory carries a firmware file's ending, so the name alone cannot be the reason
        // for refusing it.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.tuvo")));
        const QString path = dir.filePath(name);

        Harness chosen;
        chosen.presenter.next_file = path;
        QTest::mouseClick(chosen.w().pageDownload()->btnOpenFile(), Qt::LeftButton);
        const QStringList outcome = chosen.Outcome();
        if (expect == QLatin1String("loaded")) {
            QCOMPARE(chosen.Path(), path);
            QVERIFY(chosen.w().core().firmware() != nullptr);
            QVERIFY(chosen.boxes().isEmpty());
        } else if (expect == QLatin1String("illegal")) {
            QCOMPARE(chosen.Path(), QString());
            // The line breaks are taken out of the expected message before it is matched against
            // the end of the log. The log may hold other text before it, so only the end is
            // compared.
            QVERIFY(chosen.Log().endsWith(
                Text(gimbal::LoadString(gimbal::StringId::illegal_file, gimbal::Language::English))
                    .remove(QLatin1Char('\n'))));
            QVERIFY(chosen.boxes().isEmpty());
        } else {
            QCOMPARE(chosen.boxes().size(), 1);
            QVERIFY2(chosen.boxes().front().startsWith(expect + QStringLiteral(" | ")),
                     qPrintable(chosen.boxes().front()));
        }

        // From the command line: relative to the folder the tool started in.
        Harness given;
        // Starting on another tab makes the later check for tab 0 mean something: the window must
        // have switched by itself. The dropped window starts on tab 2 for the same reason.
        given.w().tab()->bar()->setCurrentIndex(1);
        // The current folder belongs to the whole process, so it is changed only around the call
        // and put back before the outcomes are compared.
        const QString started_in = QDir::currentPath();
        QDir::setCurrent(dir.path());
        QVERIFY(given.w().OpenFirmwareFileAt(name));
        QDir::setCurrent(started_in);
        // The window was given the bare name, yet the outcome must equal the one made with the
        // full path. For the legal file the path box therefore has to show the absolute path.
        QCOMPARE(given.Outcome(), outcome);
        QCOMPARE(given.w().core().current_tab(), 0);
        // The window is not shown in this test, so isVisible would be false in any case;
        // isVisibleTo tells whether the page would appear if the window did.
        QVERIFY(given.w().pageDownload()->isVisibleTo(&given.w()));

        Harness dropped;
        dropped.w().tab()->bar()->setCurrentIndex(2);
        QVERIFY(dropped.Drop(Urls({QUrl::fromLocalFile(path)}).get()));
        QCOMPARE(dropped.Outcome(), outcome);
        QCOMPARE(dropped.w().core().current_tab(), 0);
        QVERIFY(dropped.w().pageDownload()->isVisibleTo(&dropped.w()));
    }

    void dragsOfAnythingButOneLocalFileAreNotTaken() {
        QTemporaryDir dir;
        const QString a =
            WriteFile(dir, QStringLiteral("a.tuvo"), gimbal::sim::MakeSampleFirmware(3));
        const QString b =
            WriteFile(dir, QStringLiteral("b.tuvo"), gimbal::sim::MakeSampleFirmware(3));
        auto text = std::make_unique<QMimeData>();
        // The text is the path of a valid firmware file, so this drag is refused for carrying no
        // URL and not for what it names.
        text->setText(a);
        std::vector<std::pair<const char*, std::unique_ptr<QMimeData>>> drags;
        drags.emplace_back("text", std::move(text));
        drags.emplace_back("two files", Urls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)}));
        drags.emplace_back("web address",
                           Urls({QUrl(QStringLiteral("https://example.com/a.tuvo"))}));
        drags.emplace_back("no url", Urls({}));
        // Each drag gets its own window, so nothing left by one can hide a change made by the
        // next. A refused drag must leave the log, the path and the selected tab as they were.
        for (auto& [what, data] : drags) {
            Harness h;
            h.w().tab()->bar()->setCurrentIndex(1);
            const QString log = h.Log();
            QVERIFY2(!h.Drop(data.get()), what);
            QCOMPARE(h.Log(), log);
            QCOMPARE(h.Path(), QString());
            QCOMPARE(h.w().core().current_tab(), 1);
        }
        // The page's own boxes leave a dragged file to the window, which
        // opens it wherever it lands.
        Harness h;
        // Qt offers a drag to the widget under the pointer that accepts drops, and text boxes do
        // so by default. A child that accepted them would take the file before the window saw it.
        for (QWidget* child : h.w().findChildren<QWidget*>())
            QVERIFY2(!child->acceptDrops(), qPrintable(child->objectName()));
        QVERIFY(h.w().acceptDrops());
    }

    // During an upgrade Open File cannot be clicked, and no file comes in
    // another way: the upgrade keeps the firmware it sends.
    void noFileOpensWhileAnUpgradeRuns() {
        gimbal::kit::HeldGimbal gimbal;
        if (!gimbal.ok()) QSKIP("no pseudo-terminal on this system");
        QTemporaryDir dir;
        gimbal::sim::SampleFirmwareOptions options;
        options.image_size = 2 * 1056 + 100;
        const QString sent = WriteFile(dir, QStringLiteral("sent.tuvo"),
                                       gimbal::sim::MakeSampleFirmware(3, options));
        const QString other =
            WriteFile(dir, QStringLiteral("other.tuvo"), gimbal::sim::MakeSampleFirmware(2));
        Harness h({gimbal.path()});
        h.presenter.next_file = sent;
        QTest::mouseClick(h.w().pageDownload()->btnOpenFile(), Qt::LeftButton);
        QTest::mouseClick(h.w().pageDownload()->btnDownload(), Qt::LeftButton);
        // The upgrade has to be running already when the click returns, as the refusals below are
        // tested without waiting for anything.
        QVERIFY(h.w().core().upgrade().running());
        // Kept to compare with the core's firmware afterwards: it must still be this very object,
        // not just a file that was loaded again.
        const auto firmware = h.w().core().firmware();
        const QString log = h.Log();

        QVERIFY(!h.Drop(Urls({QUrl::fromLocalFile(other)}).get()));
        QVERIFY(!h.w().OpenFirmwareFileAt(other));
        QCOMPARE(h.Path(), sent);
        QCOMPARE(h.w().core().firmware(), firmware);
        QVERIFY(h.w().core().upgrade().running());
        // The upgrade may add lines while Drop processes events, so the old log must be the
        // beginning of the new one rather than equal to it.
        QVERIFY(h.Log().startsWith(log));
        QVERIFY(!h.Log().contains(other));

        // Closing during an upgrade asks a question, and the presenter answers no by default. With
        // yes the window can close and the test ends without waiting for the upgrade.
        h.presenter.answer_yes = true;
        h.w().close();
    }

    // Qt's own texts speak the tool's language: at start with --lang zh and
    // after a switch from the window menu, both ways.
    void qtTextsFollowTheLanguage_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<unsigned>("switch_to");  // 0: none
        QTest::addColumn<bool>("chinese");
        QTest::newRow("starts in Chinese") << int{gimbal::LANG_CHINESE} << 0u << true;
        QTest::newRow("starts in English") << int{gimbal::LANG_ENGLISH} << 0u << false;
        QTest::newRow("switched to Chinese")
            << int{gimbal::LANG_ENGLISH} << unsigned{gimbal::IDM_LANGUAGE_CHINESE} << true;
        QTest::newRow("switched back to English")
            << int{gimbal::LANG_CHINESE} << unsigned{gimbal::IDM_LANGUAGE_ENGLISH} << false;
    }
    void qtTextsFollowTheLanguage() {
        QFETCH(int, start);
        QFETCH(unsigned, switch_to);
        QFETCH(bool, chinese);
        // Checked first so that a system without the translation fails with this message and not
        // with a puzzling difference in button texts.
        QVERIFY2(QFile::exists(gimbal::gui::QtTranslations::Folder() + QLatin1Char('/') +
                               QLatin1String(gimbal::gui::QtTranslations::kChineseFile)),
                 "Qt's Chinese translation is missing: scripts/install-deps.sh installs it");
        // The real boxes are needed here: the fake presenter only records requests and creates no
        // Qt dialog whose texts could be read.
        Harness h({}, static_cast<std::uint8_t>(start), /*real_boxes=*/true);
        auto& w = h.w();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Sends the language command straight to the window's handler, before any dialog is
        // opened, so the dialogs below are built after the switch.
        if (switch_to != 0) w.OnSysCommand(switch_to);

        // The question asked when closing during an upgrade, as the window asks it.
        QStringList buttons;
        // Clicking No both closes the box and makes AskYesNo return false, which the first lambda
        // checks once the nested event loop has ended.
        WithModal<QMessageBox>([&] { QVERIFY(!w.AskYesNo("?")); },
                               [&](QMessageBox* box) {
                                   // The buttons are asked for by role, so the list is Yes then No
                                   // wherever the style places them.
                                   for (const auto which : {QMessageBox::Yes, QMessageBox::No})
                                       buttons << box->button(which)->text();
                                   QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
                               });
        const QStringList yes_no =
            chinese ? QStringList{QStringLiteral("是(&Y)"), QStringLiteral("否(&N)")}
                    : QStringList{QStringLiteral("&Yes"), QStringLiteral("&No")};
        QCOMPARE(buttons, yes_no);

        // The file dialog behind Open File.
        QString title;
        WithModal<QFileDialog>(
            [&] { QTest::mouseClick(w.pageDownload()->btnOpenFile(), Qt::LeftButton); },
            [&](QFileDialog* dialog) {
                title = dialog->windowTitle();
                // Rejecting the dialog chooses no file, so the window is left as it was for the
                // checks that follow.
                dialog->reject();
            });
        QCOMPARE(title, chinese ? QStringLiteral("打开") : QStringLiteral("Open"));
        // QLocale() gives the application's default locale, so that has to follow the language as
        // well as the translated texts. With English expected, any locale other than Chinese
        // passes.
        QCOMPARE(QLocale().language() == QLocale::Chinese, chinese);

        // The window menu (Alt+Space) names Minimize and Close in it too.
        QStringList items;
        // Queued before the key press for the same reason as in WithModal. A menu is a popup and
        // not a modal widget, so it is looked up and closed separately.
        QTimer::singleShot(0, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                for (QAction* action : popup->actions()) items << action->text();
                popup->close();
            }
        });
        QTest::keyClick(w.comboPort(), Qt::Key_Space, Qt::AltModifier);
        // Guards the comparison below: with no popup `items` stays empty, and this prints what was
        // found.
        QVERIFY2(items.size() >= 2, qPrintable(items.join(QLatin1Char('|'))));
        const QStringList window_menu =
            chinese ? QStringList{QStringLiteral("最小化(&N)"), QStringLiteral("关闭(&C)")}
                    : QStringList{QStringLiteral("Mi&nimize"), QStringLiteral("&Close")};
        // Only the first two entries are compared, so items further down the window menu can
        // change without touching this test.
        QCOMPARE(items.mid(0, 2), window_menu);
    }
};

QTEST_MAIN(DesktopFilesTest)
#include "desktop_files_test.moc"
