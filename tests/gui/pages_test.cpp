// The two calibration pages on their own, on a core with a recording view
// and an in-memory port: template layout, the buttons' messages to the main
// window, the boxes' colours, the Help button and the status lines.
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "apps/gimbal-tool/pages/prop_calibr_botton.h"
#include "apps/gimbal-tool/pages/prop_setting.h"
#include "apps/gimbal-tool/pages/window_messages.h"
#include "core/dialog/calibration_buttons.h"
#include "tests/support/attitude_box_cases.h"
#include "tests/support/calibration_frames.h"
#include "tests/support/presenter_bench.h"

using gimbal::gui::CPropCalibrBotton;
using gimbal::gui::CPropSetting;
using gimbal::gui::DialogUnits;
using Bytes = std::vector<std::uint8_t>;
// Registers Bytes with QVariant, which is how QTest::addColumn and QFETCH carry the frame column
// from the data rows to buttonsSendTheirCommands.
Q_DECLARE_METATYPE(Bytes)

namespace {

// A status line is a QLabel too, so it would also pass as label. It has its own kind because
// IsKind then asks for centred text and a box frame as well.
enum class Kind { group, label, edit, button, status };

// One expected control. Positions stay in dialog units and are turned into pixels with the page's
// own font, so the tables hold whatever font the test machine picks.
struct Control {
    int id;
    Kind kind;
    const char* text;  // template text
    int x, y, w, h;    // dialog units
};

// The ids belong to one page, not to the program: 1002 is "Init Gyro" here and "上" in the next
// table, so a control must be looked up through its page. The upper row of boxes, 1015 to 1017, is
// the gyro's, and the lower row, 1012 to 1014, the accelerometer's.
const Control kSettingTemplate[] = {
    {1023, Kind::group, "Gyro Acc", 0, 0, 219, 85},
    {1021, Kind::label, "Gyro:", 4, 20, 29, 8},
    {1022, Kind::label, "Acc :", 4, 43, 29, 8},
    {1015, Kind::edit, "", 33, 18, 38, 14},
    {1016, Kind::edit, "", 75, 18, 38, 14},
    {1017, Kind::edit, "", 117, 18, 38, 14},
    {1012, Kind::edit, "", 33, 40, 38, 14},
    {1013, Kind::edit, "", 75, 40, 38, 14},
    {1014, Kind::edit, "", 117, 40, 38, 14},
    {1002, Kind::button, "Init Gyro", 160, 18, 53, 14},
    {1003, Kind::button, "Calibr Acc", 160, 40, 53, 14},
    {1004, Kind::button, "Read Acc", 110, 61, 44, 14},
    {1005, Kind::button, "Reset Para", 59, 61, 44, 14},
    {1018, Kind::button, "Read Ver.", 8, 61, 44, 14},
    {1019, Kind::button, "Save All", 160, 61, 53, 14},
    {1008, Kind::status, "Static", 0, 91, 219, 15},
};

// The captions are compared through QString::fromUtf8, so this source has to reach the test as
// UTF-8 or each Chinese row fails.
const Control kCalibrBottonTemplate[] = {
    {1032, Kind::group, "五向键校准", 0, 0, 219, 85},
    {1002, Kind::button, "上", 49, 17, 33, 14},
    {1005, Kind::button, "左", 10, 40, 33, 14},
    {1003, Kind::button, "中", 49, 40, 33, 14},
    {1007, Kind::button, "右", 88, 40, 33, 14},
    {1004, Kind::button, "下", 49, 63, 33, 14},
    {1033, Kind::label, "Value1:", 136, 27, 24, 8},
    {1034, Kind::label, "Value2:", 177, 27, 24, 8},
    {1030, Kind::edit, "", 136, 40, 33, 14},
    {1031, Kind::edit, "", 177, 40, 33, 14},
    {1006, Kind::button, "保存", 136, 63, 33, 14},
    {1028, Kind::button, "帮助<<", 177, 63, 33, 14},
    {1008, Kind::status, "Static", 0, 91, 219, 15},
};

// qobject_cast gives null for a foreign type, so the chain falls through to the first class that
// fits. An unexpected class yields a marker text, which makes the comparison fail with something
// readable.
QString TextOf(QWidget* w) {
    if (auto* b = qobject_cast<QPushButton*>(w)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
    return QStringLiteral("<unknown control>");
}

// Subclasses pass as well, since qobject_cast accepts any class derived from the one asked for.
bool IsKind(QWidget* w, Kind kind) {
    switch (kind) {
        case Kind::group:
            return qobject_cast<QGroupBox*>(w) != nullptr;
        case Kind::label:
            return qobject_cast<QLabel*>(w) != nullptr;
        case Kind::edit:
            return qobject_cast<QLineEdit*>(w) != nullptr;
        case Kind::button:
            return qobject_cast<QPushButton*>(w) != nullptr;
        case Kind::status: {
            auto* l = qobject_cast<QLabel*>(w);
            return l != nullptr && l->alignment() == Qt::AlignCenter &&
                   l->frameShape() == QFrame::Box;
        }
    }
    // Reached only by a value outside the enumerators, since each case above returns.
    return false;
}

// The QtTest macros return from the function they stand in. A failure here therefore ends this
// call and is recorded, but the calling test goes on to its next statement.
void CheckTemplate(const gimbal::gui::DialogPage& page, const Control* begin, const Control* end) {
    const DialogUnits u = DialogUnits::ForFont(page.font());
    for (const Control* c = begin; c != end; ++c) {
        // The null check has to come first, because the checks after it dereference the widget.
        QWidget* w = page.Control(c->id);
        QVERIFY2(w != nullptr, qPrintable(QStringLiteral("control %1 missing").arg(c->id)));
        QVERIFY2(IsKind(w, c->kind), qPrintable(QStringLiteral("control %1 kind").arg(c->id)));
        QCOMPARE(w->geometry(), u.Rect(c->x, c->y, c->w, c->h));
        QCOMPARE(TextOf(w), QString::fromUtf8(c->text));
        // The cast relies on the IsKind check above, which has already confirmed a QLineEdit.
        if (c->kind == Kind::edit) QVERIFY(!static_cast<QLineEdit*>(w)->isReadOnly());
    }
}

// The background the box actually paints, sampled right of its text.
QColor PaintedBackground(QLineEdit* box) {
    // grab() renders the widget through its style, so this sees what reaches the screen even if
    // the palette says something else.
    const QImage image = box->grab().toImage();
    // Five pixels in from the right at half height lies inside the frame, and clear of the text as
    // long as the text is short.
    return image.pixelColor(image.width() - 5, image.height() / 2);
}

const QColor kGreen(0, 255, 0);
const QColor kRed(255, 0, 0);

// An open in-memory port under a core, so the buttons' frames can be read back.
struct Bench {
    // The ports are listed first and then one is opened. What the core sends afterwards ends up in
    // port().written.
    Bench() {
        bench.core->EnumSerialPorts();
        bench.core->OnBnClickedOpenSerial();
    }
    // Owns the core and the view that the pages are built on, so it has to outlive them.
    gimbal::testing::PresenterBench bench;
};

// Stands in for the main window: records the messages its pages send. A page
// finds it as the parent of its parent.
class FakeMainWindow : public QWidget, public gimbal::gui::MainWindowMessages {
  public:
    // The wparam is stored before the handler runs, so the message counts even if a check inside
    // the handler fails and returns early.
    long SendNotifyMessage(unsigned message, std::uintptr_t wparam, std::intptr_t) override {
        wparams.push_back(wparam);
        // The guard matters because calling an empty std::function throws.
        if (on_message) on_message(message, wparam);
        return 0;
    }
    std::vector<std::uintptr_t> wparams;
    std::function<void(unsigned, std::uintptr_t)> on_message;
};

}  // namespace

class PagesTest : public QObject {
    Q_OBJECT

  private slots:
    // QtTest runs this before each test function and again before each data row, so no row sees
    // texts, frames or message boxes left by another. The pages get no parent here, the state
    // buttonsWithoutMainWindowSaySo depends on.
    void init() {
        bench_ = std::make_unique<Bench>();
        setting_ = std::make_unique<CPropSetting>(*bench_->bench.core, bench_->bench.view);
        joystick_ = std::make_unique<CPropCalibrBotton>(*bench_->bench.core, bench_->bench.view);
        setting_->show();
        joystick_->show();
    }
    // The pages go before the bench, because they were built on its core and view.
    void cleanup() {
        setting_.reset();
        joystick_.reset();
        bench_.reset();
    }

    void templatesPlaceEveryControl() {
        CheckTemplate(*setting_, std::begin(kSettingTemplate), std::end(kSettingTemplate));
        CheckTemplate(*joystick_, std::begin(kCalibrBottonTemplate),
                      std::end(kCalibrBottonTemplate));
        const DialogUnits u = DialogUnits::ForFont(setting_->font());
        // The page is slightly larger than its contents: the controls reach 219 across and 91 + 15
        // = 106 down, against 221 and 113.
        QCOMPARE(setting_->size(), QSize(u.X(221), u.Y(113)));
    }

    // A page placed in an area smaller than its template: what reaches past
    // the area's right or bottom edge ends at it, the rest stays as drawn.
    void aSmallerAreaTrimsWhatReachesPastIt_data() {
        QTest::addColumn<QSize>("shrink");  // pixels less than the template, across and down
        QTest::newRow("across") << QSize(8, 0);
        QTest::newRow("across and down") << QSize(30, 20);
    }
    void aSmallerAreaTrimsWhatReachesPastIt() {
        QFETCH(QSize, shrink);
        const struct {
            gimbal::gui::DialogPage* page;
            const Control* begin;
            const Control* end;
        } kPages[] = {
            {setting_.get(), std::begin(kSettingTemplate), std::end(kSettingTemplate)},
            {joystick_.get(), std::begin(kCalibrBottonTemplate), std::end(kCalibrBottonTemplate)},
        };
        for (const auto& p : kPages) {
            const DialogUnits u = DialogUnits::ForFont(p.page->font());
            // The size is taken before the move, while the page still has its template size. The
            // origin is away from zero so that an offset wrongly added to the controls, whose
            // geometry is relative to the page, would show.
            const QRect area(QPoint(5, 26), p.page->size() - shrink);
            p.page->MoveWindow(area);
            QCOMPARE(p.page->geometry(), area);
            // & intersects the two rectangles: a control 80 pixels wide at x = 340 in an area 380
            // wide must end up 40 wide, while one that fits keeps its rectangle.
            for (const Control* c = p.begin; c != p.end; ++c)
                QCOMPARE(p.page->Control(c->id)->geometry(),
                         u.Rect(c->x, c->y, c->w, c->h) & QRect(QPoint(0, 0), area.size()));
        }
    }

    void buttonsSendTheirCommands_data() {
        // The page is part of the row because an id such as 1002 exists on both pages.
        QTest::addColumn<bool>("joystick");
        QTest::addColumn<int>("id");
        QTest::addColumn<Bytes>("frame");
        // Which button sends which row is the presenter's tests' to check.
        for (const auto& row : gimbal::testing::kCalibrationFrames) {
            // Both lookups are dereferenced directly, so each name in kCalibrationFrames must
            // belong to a command that has a button.
            const gimbal::CalibrationButton* button =
                gimbal::ButtonOf(*gimbal::FindCalibrationCommand(row.name));
            QTest::newRow(row.name)
                << (button->page == gimbal::Page::CalibrBotton) << button->button << row.frame;
        }
    }
    void buttonsSendTheirCommands() {
        QFETCH(bool, joystick);
        QFETCH(int, id);
        QFETCH(Bytes, frame);
        // The two page types do not convert to each other, so one branch is cast to the common
        // base to give the conditional a single type.
        gimbal::gui::DialogPage& page =
            joystick ? static_cast<gimbal::gui::DialogPage&>(*joystick_) : *setting_;
        auto& port = bench_->bench.port();
        QVERIFY(port.is_open());
        // WM_SEND_COMMAND carries the button's row; the window hands it to the core.
        FakeMainWindow window;
        // Supplies the level between page and window, making the window the parent of the page's
        // parent.
        QWidget tab(&window);
        page.setParent(&tab);
        // The macros in here return from the lambda alone. If one fails, Click is not reached and
        // the frame count below fails too.
        window.on_message = [&](unsigned message, std::uintptr_t wparam) {
            QCOMPARE(message, gimbal::WM_SEND_COMMAND);
            const gimbal::CalibrationCommand* command = gimbal::CommandAtRow(wparam);
            QVERIFY(command != nullptr);
            bench_->bench.core->Click(*command);
        };
        QTest::mouseClick(page.Control(id), Qt::LeftButton);
        // The page belongs to a unique_ptr, yet tab would delete it as a child when it goes out of
        // scope. It is detached first, and no check that could return early stands between the two
        // setParent calls.
        page.setParent(nullptr);
        // Exactly one message and one frame: a click that sent its command twice would fail here.
        QCOMPARE(window.wparams.size(), std::size_t{1});
        QCOMPARE(port.written.size(), std::size_t{1});
        QCOMPARE(port.written.back(), frame);
        QVERIFY(bench_->bench.view.boxes.empty());
    }

    void buttonsWithoutMainWindowSaySo() {
        const int help_shown = bench_->bench.core->help_shown();
        // Covers a command button from each page and the Help button. The Help state is read
        // beforehand so that the end of the test can show it did not move.
        for (QWidget* button :
             {setting_->Control(1004), joystick_->Control(1003), joystick_->Control(1028)}) {
            // Cleared for each button, so the count of one below is that button's own message.
            bench_->bench.view.boxes.clear();
            QTest::mouseClick(button, Qt::LeftButton);
            const auto& boxes = bench_->bench.view.boxes;
            QCOMPARE(boxes.size(), std::size_t{1});
            QCOMPARE(QString::fromStdString(boxes[0].text), QStringLiteral("获得父窗口句柄失败！"));
            QVERIFY(boxes[0].caption.empty());
        }
        QVERIFY(bench_->bench.port().written.empty());
        QCOMPARE(bench_->bench.core->help_shown(), help_shown);
        QVERIFY(bench_->bench.view.widths.empty());
    }

    void boxColoursFollowTheirTexts_data() {
        QTest::addColumn<QStringList>("gyro");  // X, Y, Z
        QTest::addColumn<QStringList>("acc");   // X, Y, Z
        QTest::addColumn<QString>("colours");   // gyro X Y Z, acc X Y Z: G green, R red
        const auto l = [](const std::array<const char*, 3>& texts) {
            return QStringList{QString::fromLatin1(texts[0]), QString::fromLatin1(texts[1]),
                               QString::fromLatin1(texts[2])};
        };
        for (const gimbal::testing::AttitudeBoxCase& c : gimbal::testing::kAttitudeBoxCases) {
            QString colours;
            // Gyro first, then accelerometer, the same sequence as order in the test that reads
            // this string.
            for (const auto& axes : {c.gyro_colour, c.acc_colour})
                for (const gimbal::BoxColour colour : axes)
                    colours +=
                        colour == gimbal::BoxColour::green ? QLatin1Char('G') : QLatin1Char('R');
            QTest::newRow(c.Name().c_str()) << l(c.gyro) << l(c.acc) << colours;
        }
    }
    void boxColoursFollowTheirTexts() {
        QFETCH(QStringList, gyro);
        QFETCH(QStringList, acc);
        QFETCH(QString, colours);
        // Start from a state where every verdict differs from most rows.
        for (int id = 1012; id <= 1017; ++id) Box(id)->setText(QStringLiteral("555"));
        // The boxes change one at a time and pass through mixed states on the way. Colours are
        // compared once all six texts are in, since a box's colour can depend on its neighbours.
        for (int i = 0; i < 3; ++i) {
            Box(1015 + i)->setText(gyro[i]);
            Box(1012 + i)->setText(acc[i]);
        }
        // Maps a position in colours to a box id. The gyro boxes come first although their ids are
        // higher, so colours[3] belongs to 1012.
        const int order[] = {1015, 1016, 1017, 1012, 1013, 1014};
        for (int i = 0; i < 6; ++i) {
            const QColor expected = colours[i] == QLatin1Char('G') ? kGreen : kRed;
            QLineEdit* box = Box(order[i]);
            // The palette and the painted pixel are checked separately, because a style may ignore
            // the Base colour it is given.
            QVERIFY2(box->palette().color(QPalette::Base) == expected,
                     qPrintable(QString::number(order[i])));
            QVERIFY2(PaintedBackground(box) == expected, qPrintable(QString::number(order[i])));
            QCOMPARE(box->palette().color(QPalette::Text),
                     setting_->palette().color(QPalette::Text));
        }
    }

    void typingRecoloursWhileTheUserTypes() {
        Box(1012)->setText(QStringLiteral("0"));
        Box(1013)->setText(QStringLiteral("0"));
        Box(1014)->clear();
        setting_->activateWindow();
        Box(1014)->setFocus();
        struct Step {
            char key;
            const char* text;
            QColor z;
        };
        const Step steps[] = {
            {'1', "1", kRed}, {'0', "10", kRed}, {'0', "100", kRed}, {'0', "1000", kGreen}};
        for (const Step& step : steps) {
            // Sends key events, unlike the setText calls elsewhere, so the recolouring is tested
            // on the path a user takes. Z turns green at the fourth key, when 100 becomes 1000.
            QTest::keyClicks(Box(1014), QString(QLatin1Char(step.key)));
            QCOMPARE(Box(1014)->text(), QString::fromLatin1(step.text));
            QCOMPARE(PaintedBackground(Box(1014)), step.z);
            QCOMPARE(PaintedBackground(Box(1012)), kGreen);
            QCOMPARE(PaintedBackground(Box(1013)), kGreen);
        }
        // One key in X can turn the other two boxes: 1000 1000 1000 is all red.
        Box(1012)->setText(QStringLiteral("1000"));
        // The cursor stands behind the 0 set earlier, so the digits are added after it. Z still
        // holds 1000 from the steps above.
        QTest::keyClicks(Box(1013), QStringLiteral("1000"));
        for (int id = 1012; id <= 1014; ++id) QCOMPARE(PaintedBackground(Box(id)), kRed);
    }

    void helpButtonIsMessage2035ToTheMainWindow() {
        // The page keeps no Help state: the main window hands the message to
        // its presenter, which flips the state, relabels and sizes.
        FakeMainWindow window;
        QWidget tab(&window);
        std::vector<unsigned> messages;
        window.on_message = [this, &messages](unsigned message, std::uintptr_t) {
            messages.push_back(message);
            bench_->bench.core->OnBnClickedHelp();
        };
        auto& view = bench_->bench.view;
        joystick_->setParent(&tab);
        QTest::mouseClick(joystick_->Control(1028), Qt::LeftButton);
        joystick_->setParent(nullptr);
        QCOMPARE(messages, std::vector<unsigned>{gimbal::WM_SHOW_HELP});
        // The new caption is read from the recording view, since the core writes to that and not
        // to the page's widget. One click takes the panel from shown to hidden, hence the false
        // width and the zero below.
        QCOMPARE(view.Text(gimbal::Page::CalibrBotton, 1028), std::string("Help>>"));
        QCOMPARE(view.widths, std::vector<bool>{false});
        QCOMPARE(bench_->bench.core->help_shown(), 0);
        QVERIFY(view.boxes.empty());
    }

    void clickOnAStatusLineAsksTheCoreToEmptyIt() {
        auto& view = bench_->bench.view;
        const std::pair<gimbal::gui::StatusLine*, gimbal::Page> lines[] = {
            {setting_->status(), gimbal::Page::Setting},
            {joystick_->status(), gimbal::Page::CalibrBotton}};
        for (const auto& [status, page] : lines) {
            // Filled in beforehand, so that an empty text afterwards must come from the click. The
            // key needs the page because both status lines have id 1008.
            view.texts[{page, 1008}] = "Read Acc success";
            QTest::mouseClick(status, Qt::LeftButton);
            // The entry must still exist, which tells a text set to empty from one that was
            // removed.
            QVERIFY(view.texts.count({page, 1008}) == 1);
            QCOMPARE(view.Text(page, 1008), std::string());
        }
        // Start-up and the language switch empty the attitude page's line themselves.
        setting_->status()->setText(QStringLiteral("Read Acc success"));
        setting_->ClearStatus();
        QCOMPARE(setting_->status()->text(), QString());
    }

  private:
    // The cast is unchecked, so id must be one of the edit boxes, 1012 to 1017.
    QLineEdit* Box(int id) { return static_cast<QLineEdit*>(setting_->Control(id)); }

    // Declared before the pages, so it is also destroyed after them if cleanup() has not run.
    std::unique_ptr<Bench> bench_;
    std::unique_ptr<CPropSetting> setting_;
    std::unique_ptr<CPropCalibrBotton> joystick_;
};

// The class with Q_OBJECT sits in a .cpp file, so the moc output has to be included below it.
QTEST_MAIN(PagesTest)
#include "pages_test.moc"
