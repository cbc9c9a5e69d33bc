// The pages inside the main window: the language switch over every label and
// the narrow/wide state machine measured on the window itself.
#include <memory>
#include <vector>

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QtTest>

#include "apps/gimbal-tool/main_window.h"
#include "tests/gui/fake_presenter.h"
#include "tests/support/presenter_bench.h"

using gimbal::Page;
using gimbal::gui::CZevraFirewareupdateDlg;

namespace {

// A group box keeps its words in title(), not text(), so each kind of control gets its own cast. A
// control of another kind yields "<no text>", which matches no table entry, so a wrong id fails
// the comparison instead of passing as an empty label.
QString TextOf(const QWidget* w) {
    if (auto* b = qobject_cast<const QPushButton*>(w)) return b->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    return QStringLiteral("<no text>");
}

// Every control the language switch labels; tab items are {Main, idc::TabControl,
// index}.
struct Label {
    Page page;
    // A control id in kLabels. In kTabItems it is the tab's index, 0 to 2, and page is not read.
    int id;
    const char* english;
    const char* chinese;
};
// Ids repeat between pages, so a row needs both page and id: 1002 is "Search Serial" on Main,
// "Init Gyro" on Setting and "Up" on CalibrBotton. Row 1014 expects a closed port, and the Help
// button has no row because its text depends on whether help is shown.
const Label kLabels[] = {
    {Page::Main, 1014, "Open Serial", "打开串口"},
    {Page::Main, 1002, "Search Serial", "搜索串口"},
    {Page::Main, 1020, "Serial", "串口"},
    {Page::Download, 1004, "Open File", "打开文件"},
    {Page::Download, 1005, "Download", "下载"},
    {Page::Setting, 1002, "Init Gyro", "初始化陀螺仪"},
    {Page::Setting, 1003, "Calibr Acc", "校准加速度"},
    {Page::Setting, 1004, "Read Acc", "读加速度"},
    {Page::Setting, 1005, "Reset Para", "复位参数"},
    {Page::Setting, 1019, "Save All", "保存所有"},
    {Page::Setting, 1018, "Read Ver.", "读版本号"},
    {Page::Setting, 1021, "Gyro:", "陀螺仪:"},
    {Page::Setting, 1022, "Acc :", "加速度:"},
    {Page::Setting, 1023, "Gyro Acc", "陀螺仪 加速度"},
    {Page::CalibrBotton, 1032, "Calibration Joystick", "五向键校准"},
    {Page::CalibrBotton, 1002, "Up", "上"},
    {Page::CalibrBotton, 1004, "Down", "下"},
    {Page::CalibrBotton, 1005, "Left", "左"},
    {Page::CalibrBotton, 1007, "Right", "右"},
    {Page::CalibrBotton, 1003, "Middle", "中"},
    {Page::CalibrBotton, 1006, "Save", "保存"},
    {Page::CalibrBotton, 1033, "Value1:", "值1:"},
    {Page::CalibrBotton, 1034, "Value2:", "值2:"},
};
const Label kTabItems[] = {
    {Page::Main, 0, "Firmware Upgrade", "固件升级"},
    {Page::Main, 1, "Attitude Calibration", "姿态校正"},
    {Page::Main, 2, "Calibration Joystick", "五向键校准"},
};

}  // namespace

class WindowPagesTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test runs this before each test function, so every test starts from a new window. Waiting
    // for exposure matters because the tests send mouse clicks and measure sizes.
    void init() {
        gimbal::gui::MainWindowSetup setup;
        setup.port = std::make_unique<gimbal::testing::FakePort>([] {});
        setup.presenter = &presenter_;
        dlg_ = std::make_unique<CZevraFirewareupdateDlg>(ports_, std::move(setup));
        dlg_->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg_.get()));
    }
    // Drops the window after each test; ports_ and presenter_ carry over to the next one.
    void cleanup() { dlg_.reset(); }

    void languageSwitchRelabelsEverythingAndKeepsTheState() {
        // After start-up: English everywhere, the joystick page's Chinese
        // template texts included.
        CheckLabels(false, QStringLiteral("Help>>"));
        QCOMPARE(dlg_->comboLanguage()->currentIndex(), 0);

        // Wide on the joystick tab, with texts in the log and both status lines.
        SelectTab(2);
        ClickHelp();
        const QSize wide = dlg_->size();
        // Gives the switch something to clear. Without this text and the non-empty log checked
        // below, the later comparisons with an empty string would prove nothing.
        dlg_->pageSetting()->status()->setText(QStringLiteral("Read Acc success"));
        QVERIFY(!dlg_->pageDownload()->log()->toPlainText().isEmpty());

        dlg_->SetLanguage(gimbal::LANG_CHINESE);
        // The arrows show the help state and the word the language: "<<" while help is shown, ">>"
        // while it is not. Help was opened above, so the translated text must end in "<<".
        CheckLabels(true, QStringLiteral("帮助<<"));
        QCOMPARE(dlg_->comboLanguage()->currentIndex(), 1);
        QCOMPARE(dlg_->pageDownload()->log()->toPlainText(), QString());
        QCOMPARE(dlg_->pageSetting()->status()->text(), QString());
        // The joystick page's status line is not the language switch's.
        QCOMPARE(dlg_->pageCalibrBotton()->status()->text(), QStringLiteral("Static"));
        // The bar and the core each hold a current tab, so both are compared to show they still
        // agree.
        QCOMPARE(dlg_->tab()->bar()->currentIndex(), 2);
        QCOMPARE(dlg_->core().current_tab(), 2);
        QVERIFY(dlg_->pageCalibrBotton()->isVisible());
        QVERIFY(!dlg_->pageDownload()->isVisible());
        QVERIFY(!dlg_->pageSetting()->isVisible());
        QCOMPARE(dlg_->size(), wide);
        QCOMPARE(dlg_->core().help_shown(), 1);
        // The relabelled button still toggles from the kept state.
        ClickHelp();
        QCOMPARE(TextOf(HelpButton()), QStringLiteral("帮助>>"));
        QVERIFY(dlg_->width() < wide.width());

        // The Open Serial button follows the port's state in either language.
        QTest::mouseClick(dlg_->btnOpenSerial(), Qt::LeftButton);
        QVERIFY(dlg_->core().device().link().is_open());
        QCOMPARE(dlg_->btnOpenSerial()->text(), QStringLiteral("关闭串口"));
        dlg_->SetLanguage(gimbal::LANG_ENGLISH);
        QCOMPARE(dlg_->btnOpenSerial()->text(), QStringLiteral("Close Serial"));
        dlg_->SetLanguage(gimbal::LANG_CHINESE);
        QCOMPARE(dlg_->btnOpenSerial()->text(), QStringLiteral("关闭串口"));
        // presenter_ is not reset between tests here, so an entry left by a test that ran earlier
        // would fail this check too.
        QVERIFY(presenter_.boxes.empty());
    }

    // Walks the window through a chain of tab changes and Help clicks, checking size, core state,
    // button text and position after each one.
    void widthFollowsHelpAndTabs() {
        // Sizes from the template, not from the window: 475 x 185 dialog
        // units wide, cut at the right edge of idc::Separator when narrow.
        const gimbal::gui::DialogUnits& u = dlg_->units();
        const QSize wide(u.X(475), u.Y(185));
        // The position and the width are converted one by one and then added, as
        // window_metrics.cpp does for the size it prints. A single conversion of 236 could round
        // differently.
        const QSize narrow(u.X(235) + u.X(1), u.Y(185));
        QVERIFY(narrow.width() <= dlg_->helpPanel()->geometry().left());

        enum Action { start, tab0, tab1, tab2, help };
        struct Step {
            Action action;
            // The expected state after the action; it stands for both the window's size and
            // help_shown() being 1 or 0.
            bool wide;
            const char* label;  // the Help button afterwards
        };
        // Each row starts from the state the row before left, so rows can't be reordered freely.
        // Help is clicked only with tab 2 on top, because the button belongs to that page. Steps 4
        // to 8 show the main rule: help opens, tab 0 narrows the window, and coming back to tab 2
        // leaves it narrow until Help is clicked again.
        const Step steps[] = {
            {start, false, "Help>>"}, {tab2, false, "Help>>"}, {help, true, "Help<<"},
            {help, false, "Help>>"},  {help, true, "Help<<"},  {tab0, false, "Help>>"},
            {tab1, false, "Help>>"},  {tab0, false, "Help>>"}, {tab2, false, "Help>>"},
            {help, true, "Help<<"},   {tab1, false, "Help>>"}, {tab2, false, "Help>>"},
            {help, true, "Help<<"},   {help, false, "Help>>"},
        };
        dlg_->move(140, 90);
        // A window system may carry out a move later, so the position is polled before the steps
        // rely on it.
        QTRY_COMPARE(dlg_->pos(), QPoint(140, 90));
        int n = 0;
        for (const Step& step : steps) {
            switch (step.action) {
                case start:
                    break;
                case tab0:
                    SelectTab(0);
                    break;
                case tab1:
                    SelectTab(1);
                    break;
                case tab2:
                    SelectTab(2);
                    break;
                case help:
                    ClickHelp();
                    break;
            }
            // Counts from 0, so "step 5" is the first {tab0, false} row.
            const QString where = QStringLiteral("step %1").arg(n++);
            QVERIFY2(dlg_->size() == (step.wide ? wide : narrow), qPrintable(where));
            QVERIFY2(dlg_->core().help_shown() == (step.wide ? 1 : 0), qPrintable(where));
            QVERIFY2(TextOf(HelpButton()) == QLatin1String(step.label), qPrintable(where));
            // Only the size changes; the window stays where the user put it.
            QVERIFY2(dlg_->pos() == QPoint(140, 90), qPrintable(where));
        }
    }

    void clickOnAStatusLineEmptiesIt() {
        auto* setting = dlg_->pageSetting()->status();
        setting->setText(QStringLiteral("Read Acc success"));
        // The joystick page's line still shows its template text.
        for (gimbal::gui::StatusLine* status : {setting, dlg_->pageCalibrBotton()->status()}) {
            QVERIFY(!status->text().isEmpty());
            QTest::mouseClick(status, Qt::LeftButton);
            QCOMPARE(status->text(), QString());
            // The second click covers a line that is already empty: it must stay empty and not
            // bring the old text back.
            QTest::mouseClick(status, Qt::LeftButton);
            QCOMPARE(status->text(), QString());
        }
    }

  private:
    // The bar signals only a real change of index, so selecting the tab already on top sends
    // nothing to the window and merely checks that the core agrees.
    void SelectTab(int index) {
        // As a click on the header: the bar reports the change to the window.
        dlg_->tab()->bar()->setCurrentIndex(index);
        QCOMPARE(dlg_->core().current_tab(), index);
    }
    // The cast is unchecked, so id 1028 on this page must stay a push button. It is looked up on
    // each call because init() builds a new window for every test.
    QPushButton* HelpButton() {
        return static_cast<QPushButton*>(dlg_->ControlOf(Page::CalibrBotton, 1028));
    }
    void ClickHelp() { QTest::mouseClick(HelpButton(), Qt::LeftButton); }

    // Expects the serial port to be closed. The caller passes the Help text, since that depends on
    // the help state as well as the language.
    void CheckLabels(bool chinese, const QString& help) {
        for (const Label& label : kLabels) {
            QWidget* control = dlg_->ControlOf(label.page, label.id);
            // Checked before TextOf so that a missing control is reported by its id.
            QVERIFY2(control != nullptr, qPrintable(QString::number(label.id)));
            QCOMPARE(TextOf(control), QString::fromUtf8(chinese ? label.chinese : label.english));
        }
        QTabBar* bar = dlg_->tab()->bar();
        QCOMPARE(bar->count(), 3);
        for (const Label& item : kTabItems)
            QCOMPARE(bar->tabText(item.id),
                     QString::fromUtf8(chinese ? item.chinese : item.english));
        QCOMPARE(TextOf(HelpButton()), help);
        // The title is the same in both languages.
        QCOMPARE(dlg_->windowTitle(), QStringLiteral("QUORVANTI Gimbal Tool for Windows V3.0.8"));
    }

    gimbal::testing::StaticPorts ports_;
    gimbal::testing::FakePresenter presenter_;
    // Declared last and so destroyed first: the window holds a pointer to presenter_, which must
    // outlive it.
    std::unique_ptr<CZevraFirewareupdateDlg> dlg_;
};

QTEST_MAIN(WindowPagesTest)
#include "window_pages_test.moc"
