// Every text the window paints fits the control that paints it, in both
// languages, after start-up and after each event that changes a text (the
// port opening, every calibration reply, the two time-outs, the help panel):
// the text's size in the control's font, placed as the control places it,
// must lie inside the control's text area (its rectangle less the style's
// frame and margins) and inside what its parents leave visible of it.
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QtTest>

#include "apps/gimbal-tool/main_window.h"
#include "apps/gimbal-tool/pages/about_dlg.h"
#include "tests/support/calibration_endpoint.h"
#include "tests/support/virtual_bench.h"

using gimbal::Page;
using gimbal::gui::CZevraFirewareupdateDlg;

namespace {

class SilentPresenter : public gimbal::gui::DialogPresenter {
  public:
    void ShowMessageBox(QWidget*, const gimbal::MessageBoxRequest&) override { ++boxes; }
    std::optional<QString> ChooseOpenFile(QWidget*, const QString&) override {
        return std::nullopt;
    }
    bool AskYesNo(QWidget*, const QString&) override { return false; }
    int boxes = 0;
};

// Where a control paints a text and how much room it has there.
struct TextPlacement {
    QString text;
    QSize needed;         // the text's size in the control's font, margins included
    QRect room;           // the control's text area, in its own coordinates
    Qt::Alignment align;  // how the text sits in the room
};

// The part of `control` its parents leave visible, in its own coordinates.
QRect VisiblePart(const QWidget* control) {
    QRect visible = control->rect();
    for (const QWidget* a = control->parentWidget(); a != nullptr; a = a->parentWidget()) {
        visible &= QRect(control->mapFrom(a, QPoint(0, 0)), a->size());
        if (a->isWindow()) break;
    }
    return visible;
}

// The texts a control paints; empty for controls that paint none or that
// scroll their text by design (the log box, the help panel).
std::vector<TextPlacement> Placements(QWidget* control) {
    std::vector<TextPlacement> out;
    QStyle* style = control->style();
    const QFontMetrics fm(control->font());

    if (auto* status = dynamic_cast<gimbal::gui::StatusLine*>(control)) {
        const int m = status->margin();
        out.push_back({status->DisplayText(), fm.size(Qt::TextSingleLine, status->DisplayText()),
                       status->contentsRect().adjusted(m, m, -m, -m), Qt::AlignCenter});
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        if (label->text().isEmpty()) return out;
        const int m = label->margin();
        const QSize size =
            label->wordWrap()
                ? fm.boundingRect(label->contentsRect(), Qt::TextWordWrap, label->text()).size()
                : fm.size(0, label->text());
        out.push_back({label->text(), size, label->contentsRect().adjusted(m, m, -m, -m),
                       label->alignment()});
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, &option, button);
        const QSize text = fm.size(Qt::TextShowMnemonic, button->text());
        out.push_back({button->text(), QSize(text.width() + margin, text.height()),
                       style->subElementRect(QStyle::SE_PushButtonContents, &option, button),
                       Qt::AlignCenter});
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.textAlignment = group->alignment();
        option.lineWidth = 1;
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QRect title =
            style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
        // The style sizes the title's rectangle to the text; the title has
        // room up to the frame's corner on the right, as much as on the left.
        const QRect room(title.left(), title.top(), group->width() - 2 * title.left(),
                         title.height());
        out.push_back({group->title(), fm.size(Qt::TextShowMnemonic, group->title()), room,
                       Qt::AlignLeft | Qt::AlignVCenter});
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.lineWidth = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
        const QMargins text_margins = edit->textMargins();
        // The edit keeps 2 pixels beside its text and 1 above and below.
        const QRect room = style->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                               .marginsRemoved(text_margins)
                               .adjusted(2, 1, -2, -1);
        out.push_back({edit->text(), QSize(fm.horizontalAdvance(edit->text()) + 1, fm.height()),
                       room, edit->alignment()});
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = false;
        option.frame = true;
        option.currentText = combo->currentText();
        option.subControls = QStyle::SC_All;
        const QRect field = style->subControlRect(QStyle::CC_ComboBox, &option,
                                                  QStyle::SC_ComboBoxEditField, combo);
        out.push_back({combo->currentText(), fm.size(0, combo->currentText()),
                       field.adjusted(1, 0, -1, 0), Qt::AlignLeft | Qt::AlignVCenter});
    } else if (auto* tabs = qobject_cast<gimbal::gui::TabControl*>(control)) {
        QTabBar* bar = tabs->bar();
        const QFontMetrics bar_fm(bar->font());
        const int hspace = style->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
        for (int i = 0; i < bar->count(); ++i) {
            const QSize text = bar_fm.size(Qt::TextShowMnemonic, bar->tabText(i));
            // A header is what the bar shows of it, where the tab control shows the bar.
            const QRect header = bar->tabRect(i).translated(bar->pos()) & bar->geometry();
            out.push_back({bar->tabText(i), QSize(text.width() + hspace, text.height()), header,
                           Qt::AlignCenter});
        }
    }
    return out;
}

// One line per text that does not fit, naming where it is.
QStringList Misfits(QWidget* control, const QString& where) {
    QStringList misfits;
    // Pages cut their controls a little on the right, as the templates do,
    // but never at the bottom: a control grown past it is cut.
    if (const QWidget* parent = control->parentWidget();
        parent != nullptr && !control->isWindow() &&
        control->geometry().bottom() >= parent->height())
        misfits << QStringLiteral("%1: reaches below its parent").arg(where);
    const QRect visible = VisiblePart(control);
    for (const TextPlacement& p : Placements(control)) {
        if (p.text.isEmpty()) continue;
        const QRect painted = QStyle::alignedRect(Qt::LeftToRight, p.align, p.needed, p.room);
        if (p.room.contains(painted) && visible.contains(painted)) continue;
        misfits << QStringLiteral("%1: \"%2\" needs %3x%4, has %5x%6 (%7x%8 visible)")
                       .arg(where, p.text)
                       .arg(p.needed.width())
                       .arg(p.needed.height())
                       .arg(p.room.width())
                       .arg(p.room.height())
                       .arg((p.room & visible).width())
                       .arg((p.room & visible).height());
    }
    return misfits;
}

// Every control of every page, shown or not: the pages not on top still
// hold texts the user sees after a change of tab. The two selectors the
// window hides for good are left out.
QStringList WindowMisfits(CZevraFirewareupdateDlg& w, const QString& state) {
    QStringList misfits;
    const struct {
        Page page;
        const char* name;
    } kPages[] = {{Page::Main, "main"},
                  {Page::Download, "firmware"},
                  {Page::Setting, "attitude"},
                  {Page::CalibrBotton, "joystick"}};
    for (const auto& page : kPages) {
        for (int id = 1000; id <= 1040; ++id) {
            QWidget* control = w.ControlOf(page.page, id);
            if (control == nullptr || control->isHidden()) continue;
            misfits << Misfits(control, QStringLiteral("%1, %2 %3").arg(state, page.name).arg(id));
        }
    }
    return misfits;
}

std::vector<std::uint8_t> Reply(std::vector<std::uint8_t> payload) {
    return gimbal::frame::Encode(payload);
}

}  // namespace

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
        label.setGeometry(0, 170, 380, 28);
        QCOMPARE(Misfits(&label, QStringLiteral("label")).size(), 1);
        // A button narrower than its caption, and one its page cuts off.
        QPushButton narrow(QStringLiteral("Calibration Acc"), &page);
        narrow.setGeometry(0, 0, 30, 24);
        QCOMPARE(Misfits(&narrow, QStringLiteral("narrow")).size(), 1);
        QPushButton cut(QStringLiteral("Save"), &page);
        cut.setGeometry(380, 0, 80, 24);
        QCOMPARE(Misfits(&cut, QStringLiteral("cut")).size(), 1);
        cut.move(300, 0);
        QCOMPARE(Misfits(&cut, QStringLiteral("cut")), QStringList());
    }

    void everyTextFits_data() {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << int{gimbal::LANG_ENGLISH};
        QTest::newRow("Chinese") << int{gimbal::LANG_CHINESE};
    }
    void everyTextFits() {
        QFETCH(int, language);
        gimbal::testing::StaticPorts ports;
        ports.names = {"/dev/ttyUSB0", "/dev/ttyACM0"};
        SilentPresenter presenter;
        gimbal::gui::MainWindowSetup setup;
        setup.presenter = &presenter;
        setup.language = static_cast<std::uint8_t>(language);
        setup.port = std::make_unique<gimbal::testing::FakePort>([] {});
        CZevraFirewareupdateDlg w(ports, std::move(setup));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto& core = w.core();

        QStringList misfits = WindowMisfits(w, QStringLiteral("start-up"));
        QTest::mouseClick(w.btnOpenSerial(), Qt::LeftButton);
        QCOMPARE(core.device().link().m_open, 1);
        misfits << WindowMisfits(w, QStringLiteral("port open"));

        const std::uint8_t lo = 0x00, hi = 0x80;  // -32768, the widest reading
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
            w.tab()->bar()->setCurrentIndex(reply.tab);
            const std::vector<std::uint8_t> frame = Reply(reply.payload);
            core.device().OnFrame(frame.data());
            misfits << WindowMisfits(w, QStringLiteral("reply %1").arg(reply.name));
        }

        // The two timed requests without an answer.
        w.tab()->bar()->setCurrentIndex(1);
        for (const char* name : {"init-gyro", "calibrate-acc"}) {
            core.Click(*gimbal::FindCalibrationCommand(name));
            for (int tick = 0; tick < 10; ++tick) core.OnTimer(gimbal::TIMER_CALIBRATION);
            QVERIFY(w.ControlOf(Page::Setting, gimbal::idc::InitGyro)->isEnabled());
            misfits << WindowMisfits(w, QStringLiteral("time-out"));
        }

        // The joystick page's Help button, both ways.
        w.tab()->bar()->setCurrentIndex(2);
        w.pageCalibrBotton()->OnBnClickedHelp();
        misfits << WindowMisfits(w, QStringLiteral("help shown"));
        w.pageCalibrBotton()->OnBnClickedHelp();
        misfits << WindowMisfits(w, QStringLiteral("help hidden"));

        // The other language, switched to while running, then back.
        for (int index :
             {language == gimbal::LANG_ENGLISH ? 1 : 0, language == gimbal::LANG_ENGLISH ? 0 : 1}) {
            w.comboLanguage()->setCurrentIndex(index);
            w.OnCbnSelchangeLanguage();
            misfits << WindowMisfits(w, QStringLiteral("switched to %1").arg(index));
        }
        QCOMPARE(presenter.boxes, 0);

        QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QLatin1Char('\n'))));
    }

    void statusLineShowsTheVersionOnOneLine_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("shown");
        QTest::newRow("English") << int{gimbal::LANG_ENGLISH}
                                 << QStringLiteral("Hardware Ver.:1.005   Firmware Ver.:2.020");
        QTest::newRow("Chinese") << int{gimbal::LANG_CHINESE}
                                 << QStringLiteral("硬件版本：1.005 软件版本：2.020");
    }
    void statusLineShowsTheVersionOnOneLine() {
        QFETCH(int, language);
        QFETCH(QString, shown);
        gimbal::testing::StaticPorts ports;
        SilentPresenter presenter;
        gimbal::gui::MainWindowSetup setup;
        setup.presenter = &presenter;
        setup.language = static_cast<std::uint8_t>(language);
        CZevraFirewareupdateDlg w(ports, std::move(setup));
        w.tab()->bar()->setCurrentIndex(1);
        const std::vector<std::uint8_t> frame = Reply({3, 0x34, 5, 1, 20, 2});
        w.core().device().OnFrame(frame.data());
        gimbal::gui::StatusLine* status = w.pageSetting()->status();
        QVERIFY(status->text().contains(QLatin1Char('\n')));  // the reply's text, as set
        QCOMPARE(status->DisplayText(), shown);
        // What the line paints is that one line, not the first of several:
        // the ink spans the width of the whole line.
        QImage image(status->size(), QImage::Format_RGB32);
        status->render(&image);
        const QRgb background = image.pixel(status->width() / 2, 2);
        int left = image.width(), right = -1;
        for (int y = 2; y < image.height() - 2; ++y)
            for (int x = 2; x < image.width() - 2; ++x)
                if (image.pixel(x, y) != background) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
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
        QTest::newRow("break between words") << QStringLiteral("a\nb") << QStringLiteral("a b");
        QTest::newRow("break beside a blank") << QStringLiteral("a \r\nb") << QStringLiteral("a b");
        QTest::newRow("breaks at the ends") << QStringLiteral("\r\na\r\n") << QStringLiteral("a");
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
        for (QWidget* control : about.findChildren<QWidget*>())
            misfits << Misfits(control, control->metaObject()->className());
        QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(PaintedTextTest)
#include "painted_text_test.moc"
