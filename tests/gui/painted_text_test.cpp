// The painted-text walk (painted_walk.h) over the window in both
// languages, after start-up and after each event that changes a text (the
// port opening, every calibration reply, the two time-outs, the help panel),
// and over small fixtures that show what it catches.
#include <algorithm>
#include <memory>
#include <vector>

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "apps/gimbal-tool/main_window.h"
#include "apps/gimbal-tool/pages/about_dlg.h"
#include "tests/gui/painted_walk.h"
#include "tests/support/calibration_endpoint.h"
#include "tests/support/presenter_bench.h"

using gimbal::Page;
using gimbal::gui::CZevraFirewareupdateDlg;
using gimbal::testing::FakePresenter;
using gimbal::testing::Misfits;
using gimbal::testing::WindowMisfits;

namespace {

// Wraps a bare payload as a frame the device accepts. OnFrame takes a pointer without a length, so
// callers keep the returned vector in a variable for the duration of the call.
std::vector<std::uint8_t> Reply(std::vector<std::uint8_t> payload) {
    return gimbal::frame::Encode(payload);
}

}  // namespace

// The two theCheckCatches tests run Misfits on controls with known faults and on ones that fit.
// Without them an empty list in the later tests could just mean that the walk sees nothing.
class PaintedTextTest : public QObject {
    Q_OBJECT

  private slots:
    void theCheckCatchesAClippedText() {
        // The status line as a plain multi-line label, as it once was: the
        // version reply's second line falls below the control.
        QWidget page;
        page.resize(400, 200);
        QLabel label(QStringLiteral("\nHardware Ver.:1.005   \nFirmware Ver.:2.020"), &page);
        label.setAlignment(Qt::AlignCenter);
        // The leading break makes this three lines of text, too many for a height of 28 pixels.
        label.setGeometry(0, 170, 380, 28);
        QCOMPARE(Misfits(&label, QStringLiteral("label")).size(), 1);
        // A button narrower than its caption, and one its page cuts off.
        QPushButton narrow(QStringLiteral("Calibration Acc"), &page);
        narrow.setGeometry(0, 0, 30, 24);
        QCOMPARE(Misfits(&narrow, QStringLiteral("narrow")).size(), 1);
        QPushButton cut(QStringLiteral("Save"), &page);
        // The button spans 380 to 460 on a page 400 wide, so just its first 20 pixels show.
        cut.setGeometry(380, 0, 80, 24);
        QCOMPARE(Misfits(&cut, QStringLiteral("cut")).size(), 2);  // its text and its frame
        // Now it ends at 380, inside the page. The same button must give an empty list, which
        // shows that the two reports came from its position.
        cut.move(300, 0);
        QCOMPARE(Misfits(&cut, QStringLiteral("cut")), QStringList());
    }

    void theCheckCatchesACutFrame() {
        // A page 4 pixels narrower than its frames, as the firmware and
        // calibration pages once were in the tab's pane: the right borders
        // of the group box and the status line fall outside it.
        QWidget page;
        page.resize(379, 191);
        QGroupBox group(QStringLiteral("Gyro Acc"), &page);
        group.setGeometry(0, 0, 383, 149);
        gimbal::gui::StatusLine status(QStringLiteral("Static"), &page);
        // Ends at 159 + 26 = 185, well above the page's bottom at 191, so the width is the one
        // thing wrong with it.
        status.setGeometry(0, 159, 383, 26);
        QCOMPARE(Misfits(&group, QStringLiteral("group")).size(), 1);
        QCOMPARE(Misfits(&status, QStringLiteral("status")).size(), 1);
        // One pixel too low hides the bottom border.
        group.setGeometry(0, 43, 379, 149);
        // Both frames now end at 192, from 43 + 149 and 166 + 26, while the page has 191 rows.
        // Their widths fit, so the single report is for the bottom.
        status.setGeometry(0, 166, 379, 26);
        QCOMPARE(Misfits(&group, QStringLiteral("group")).size(), 1);
        QCOMPARE(Misfits(&status, QStringLiteral("status")).size(), 1);
        // The exact fit: full width, and the status line ends at 165 + 26 = 191. A frame that
        // touches the page's edge must not be reported.
        group.setGeometry(0, 0, 379, 149);
        status.setGeometry(0, 165, 379, 26);
        QCOMPARE(Misfits(&group, QStringLiteral("group")), QStringList());
        QCOMPARE(Misfits(&status, QStringLiteral("status")), QStringList());
    }

    void everyTextFits_data() {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << int{gimbal::LANG_ENGLISH};
        QTest::newRow("Chinese") << int{gimbal::LANG_CHINESE};
    }
    // Misfits are collected through the whole run and checked at the end, so one failure lists
    // each text that does not fit, with the step it appeared in.
    void everyTextFits() {
        QFETCH(int, language);
        // ports and presenter are declared before the window, which is handed both, so they are
        // destroyed after it.
        gimbal::testing::StaticPorts ports;
        ports.names = {"/dev/ttyUSB0", "/dev/ttyACM0"};
        FakePresenter presenter;
        gimbal::gui::MainWindowSetup setup;
        setup.presenter = &presenter;
        setup.language = static_cast<std::uint8_t>(language);
        setup.port = std::make_unique<gimbal::testing::FakePort>([] {});
        // setup has to be moved, since it owns the port through a unique_ptr.
        CZevraFirewareupdateDlg w(ports, std::move(setup));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto& core = w.core();

        QStringList misfits = WindowMisfits(w, QStringLiteral("start-up"));
        QTest::mouseClick(w.btnOpenSerial(), Qt::LeftButton);
        QVERIFY(core.device().link().is_open());
        misfits << WindowMisfits(w, QStringLiteral("port open"));

        // Values travel low byte first, so 0x00, 0x80 is 0x8000, which is -32768 as a signed
        // 16-bit number.
        const std::uint8_t lo = 0x00, hi = 0x80;  // -32768, the widest reading
        // tab is the index of the page to look at: 1 is the attitude page, 2 the joystick page.
        // "save all" is fed once with each in front. In a version reply the part after the point
        // comes first: 5, 1 reads 1.005, so four times 255 gives 255.255 twice.
        const struct {
            int tab;
            const char* name;
            std::vector<std::uint8_t> payload;
        } kReplies[] = {
            {1, "version", {3, 0x34, 5, 1, 20, 2}},
            {1, "widest version", {3, 0x34, 255, 255, 255, 255}},
            {1, "gyro", {1, 0x40, lo, hi, lo, hi, lo, hi}},
            {1, "acc calibrated", {1, 0x41, 0, lo, hi, lo, hi, lo, hi}},
            {1, "acc read", {1, 0x41, 1, lo, hi, lo, hi, lo, hi}},
            {1, "reset", {1, 0x42}},
            {1, "save all", {0, 0xF1}},
            {2, "save all", {0, 0xF1}},
            {2, "up", {3, 0x36, lo, hi}},
            {2, "down", {3, 0x37, lo, hi}},
            {2, "left", {3, 0x39, lo, hi}},
            {2, "right", {3, 0x3A, lo, hi}},
            {2, "middle", {3, 0x38, lo, hi, lo, hi}},
            {2, "save joystick", {3, 0xF4}},
        };
        for (const auto& reply : kReplies) {
            // The tab is switched before the reply arrives, so the page under test is the one in
            // front when the walk runs.
            w.tab()->bar()->setCurrentIndex(reply.tab);
            const std::vector<std::uint8_t> frame = Reply(reply.payload);
            // Hands the frame straight to the device without passing through the port, so there is
            // no read to wait for.
            core.device().OnFrame(frame.data());
            misfits << WindowMisfits(w, QStringLiteral("reply %1").arg(reply.name));
        }

        // The two timed requests without an answer.
        w.tab()->bar()->setCurrentIndex(1);
        for (const char* name : {"init-gyro", "calibrate-acc"}) {
            core.Click(*gimbal::FindCalibrationCommand(name));
            // Calls the timer handler directly, so the time-out is reached without real waiting.
            // The button being enabled again shows that the request has ended and that the walk
            // sees the time-out text.
            for (int tick = 0; tick < 10; ++tick) core.OnTimer(gimbal::TIMER_CALIBRATION);
            QVERIFY(w.ControlOf(Page::Setting, gimbal::idc::InitGyro)->isEnabled());
            misfits << WindowMisfits(w, QStringLiteral("time-out"));
        }

        // The joystick page's Help button, both ways.
        w.tab()->bar()->setCurrentIndex(2);
        // Called twice so that both panel states are walked and the page returns to the one it
        // started in.
        w.pageCalibrBotton()->OnBnClickedHelp();
        misfits << WindowMisfits(w, QStringLiteral("help shown"));
        w.pageCalibrBotton()->OnBnClickedHelp();
        misfits << WindowMisfits(w, QStringLiteral("help hidden"));

        // The other language, switched to while running, then back.
        for (int index :
             {language == gimbal::LANG_ENGLISH ? 1 : 0, language == gimbal::LANG_ENGLISH ? 0 : 1}) {
            // The handler is called explicitly after the index is set. Entry 0 is English and 1
            // Chinese, so an English run goes 1, 0 and a Chinese run 0, 1.
            w.comboLanguage()->setCurrentIndex(index);
            w.OnCbnSelchangeLanguage();
            misfits << WindowMisfits(w, QStringLiteral("switched to %1").arg(index));
        }
        // A problem reported in a message box would leave the window's own texts fitting, so it
        // has to be checked separately.
        QVERIFY(presenter.boxes.empty());

        QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QLatin1Char('\n'))));
    }

    void statusLineShowsTheVersionOnOneLine_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("shown");
        // The three blanks come from the reply's own text, where they stand before the line break.
        // The break adds no further blank.
        QTest::newRow("English") << int{gimbal::LANG_ENGLISH}
                                 << QStringLiteral("Hardware Ver.:1.005   Firmware Ver.:2.020");
        QTest::newRow("Chinese") << int{gimbal::LANG_CHINESE}
                                 << QStringLiteral("硬件版本：1.005 软件版本：2.020");
    }
    void statusLineShowsTheVersionOnOneLine() {
        QFETCH(int, language);
        QFETCH(QString, shown);
        gimbal::testing::StaticPorts ports;
        FakePresenter presenter;
        gimbal::gui::MainWindowSetup setup;
        setup.presenter = &presenter;
        setup.language = static_cast<std::uint8_t>(language);
        CZevraFirewareupdateDlg w(ports, std::move(setup));
        w.tab()->bar()->setCurrentIndex(1);
        const std::vector<std::uint8_t> frame = Reply({3, 0x34, 5, 1, 20, 2});
        w.core().device().OnFrame(frame.data());
        gimbal::gui::StatusLine* status = w.pageSetting()->status();
        // text() keeps the break and DisplayText() removes it. Without a break in the input the
        // next check would prove nothing.
        QVERIFY(status->text().contains(QLatin1Char('\n')));  // the reply's text, as set
        QCOMPARE(status->DisplayText(), shown);
        // What the line paints is that one line, not the first of several:
        // the ink spans the width of the whole line.
        QImage image(status->size(), QImage::Format_RGB32);
        // render() paints into the image directly, so the window need not be shown.
        status->render(&image);
        // Sampled at the top centre, just inside the frame and above the text.
        const QRgb background = image.pixel(status->width() / 2, 2);
        // Starts as an impossible range. If no ink is found the width comes out negative, for
        // example -1 - 380 + 1 = -380, and the check below fails. The loops skip two pixels on
        // each side to keep the frame from counting as ink.
        int left = image.width(), right = -1;
        for (int y = 2; y < image.height() - 2; ++y)
            for (int x = 2; x < image.width() - 2; ++x)
                if (image.pixel(x, y) != background) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        // The advance includes the blank margins of the outer letters, so the ink is a little
        // narrower. Nine tenths allows for that: a line of 200 pixels needs at least 180 of ink.
        const int line_width = QFontMetrics(status->font()).horizontalAdvance(shown);
        QVERIFY2(right - left + 1 >= line_width * 9 / 10,
                 qPrintable(QStringLiteral("ink %1 px wide, the line %2 px")
                                .arg(right - left + 1)
                                .arg(line_width)));
    }

    void singleLineRule_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        QTest::newRow("plain") << QStringLiteral("Save All success")
                               << QStringLiteral("Save All success");
        // A break turns into one blank where words would otherwise join, adds none beside an
        // existing blank, and vanishes at either end.
        QTest::newRow("break between words") << QStringLiteral("a\nb") << QStringLiteral("a b");
        QTest::newRow("break beside a blank") << QStringLiteral("a \r\nb") << QStringLiteral("a b");
        QTest::newRow("breaks at the ends") << QStringLiteral("\r\na\r\n") << QStringLiteral("a");
        // A null QString compares equal to an empty one, so either result passes.
        QTest::newRow("only breaks") << QStringLiteral("\r\n\n") << QString();
        QTest::newRow("lone carriage return") << QStringLiteral("a\rb") << QStringLiteral("a b");
    }
    void singleLineRule() {
        QFETCH(QString, text);
        QFETCH(QString, line);
        QCOMPARE(gimbal::gui::StatusLine::SingleLine(text), line);
    }

    void aboutBoxTextsFit() {
        gimbal::gui::CAboutDlg about;
        QStringList misfits;
        // findChildren searches the whole tree, so controls nested in other widgets are included.
        for (QWidget* control : about.findChildren<QWidget*>())
            misfits << Misfits(control, control->metaObject()->className());
        QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(PaintedTextTest)
#include "painted_text_test.moc"
