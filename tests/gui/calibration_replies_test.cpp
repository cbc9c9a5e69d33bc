// Calibration replies from the simulated gimbal, through the real serial
// code and the window's receive path, with each tab selected: the selected
// tab decides whether a reply reaches the calibration pages at all.
#include <memory>
#include <vector>

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QtTest>

#include "apps/gimbal-tool/main_window.h"
#include "sim/gimbal_device.h"
#include "sim/pty_wire.h"
#include "tests/gui/fake_presenter.h"
#include "tests/support/presenter_bench.h"
#include "tests/support/recording_listener.h"

using gimbal::Page;
using gimbal::gui::CZevraFirewareupdateDlg;

namespace {

constexpr int kReplyTimeoutMs = 3000;

}  // namespace

class CalibrationRepliesTest : public QObject {
    Q_OBJECT

  private slots:
    void repliesFollowTheSelectedTab() {
        gimbal::sim::GimbalDevice device;
        gimbal::sim::PtyGimbal wire(device);
        QVERIFY2(wire.Start(), wire.error().c_str());
        gimbal::testing::StaticPorts ports;
        ports.names = {wire.device_path()};
        gimbal::testing::FakePresenter presenter;
        gimbal::gui::MainWindowSetup setup;
        setup.presenter = &presenter;
        CZevraFirewareupdateDlg dlg(ports, std::move(setup));
        dlg_ = &dlg;
        dlg.show();
        QTest::mouseClick(dlg.btnOpenSerial(), Qt::LeftButton);
        QVERIFY(dlg.core().device().link().is_open());
        gimbal::testing::RecordingListener listener;
        dlg.core().AddListener(&listener);

        // Attitude tab: values, texts, and the timed requests' buttons.
        SelectTab(1);
        Click(Page::Setting, 1018);
        QTRY_COMPARE_WITH_TIMEOUT(Status(Page::Setting),
                                  QStringLiteral("\nHardware Ver.:1.005   \nFirmware Ver.:2.020"),
                                  kReplyTimeoutMs);
        Click(Page::Setting, 1002);
        QVERIFY(!Control(Page::Setting, 1002)->isEnabled());
        QVERIFY(!Control(Page::Setting, 1003)->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(Status(Page::Setting), QStringLiteral("Initialize Gyro success"),
                                  kReplyTimeoutMs);
        QCOMPARE(Values(Page::Setting, {1015, 1016, 1017}), QStringList({"-2", "3", "1"}));
        QVERIFY(Control(Page::Setting, 1002)->isEnabled());
        QVERIFY(Control(Page::Setting, 1003)->isEnabled());
        QVERIFY(!dlg.timers().IsRunning(gimbal::TIMER_CALIBRATION));
        Click(Page::Setting, 1003);
        QTRY_COMPARE_WITH_TIMEOUT(Status(Page::Setting), QStringLiteral("Calibration Acc success"),
                                  kReplyTimeoutMs);
        QCOMPARE(Values(Page::Setting, {1012, 1013, 1014}), QStringList({"4", "-12", "1000"}));
        QVERIFY(Control(Page::Setting, 1002)->isEnabled());
        Click(Page::Setting, 1005);
        QTRY_COMPARE_WITH_TIMEOUT(Status(Page::Setting), QStringLiteral("Reset Parameters success"),
                                  kReplyTimeoutMs);
        Click(Page::Setting, 1019);
        QTRY_COMPARE_WITH_TIMEOUT(Status(Page::Setting), QStringLiteral("Save All success"),
                                  kReplyTimeoutMs);

        // Joystick tab: Up replaces value 1 only; Save All answers here now.
        SelectTab(2);
        Click(Page::CalibrBotton, 1003);
        QTRY_COMPARE_WITH_TIMEOUT(Status(Page::CalibrBotton),
                                  QStringLiteral("Middle calibrate successfully"), kReplyTimeoutMs);
        QCOMPARE(Values(Page::CalibrBotton, {1030, 1031}), QStringList({"2048", "1990"}));
        Click(Page::CalibrBotton, 1002);
        QTRY_COMPARE_WITH_TIMEOUT(Status(Page::CalibrBotton),
                                  QStringLiteral("Up calibrate successfully"), kReplyTimeoutMs);
        QCOMPARE(Values(Page::CalibrBotton, {1030, 1031}), QStringList({"120", "1990"}));
        dlg.pageSetting()->status()->clear();
        Click(Page::Setting, 1019);  // the attitude page's button, its page hidden
        QTRY_COMPARE_WITH_TIMEOUT(Status(Page::CalibrBotton),
                                  QStringLiteral("Save joystick value successfully"),
                                  kReplyTimeoutMs);
        QCOMPARE(Status(Page::Setting), QString());

        // Firmware tab: the replies go to the upgrade handler. The gyro reply
        // is lost to the page, so its wait ends in failure after ten ticks.
        SelectTab(0);
        dlg.pageCalibrBotton()->status()->clear();
        for (int id : {1015, 1016, 1017}) Edit(Page::Setting, id)->clear();
        const auto frames_before = wire.counters().frames_to_host;
        Click(Page::Setting, 1019);
        Click(Page::Setting, 1002);
        QElapsedTimer since_click;
        since_click.start();
        QTRY_VERIFY_WITH_TIMEOUT(wire.counters().frames_to_host >= frames_before + 2,
                                 kReplyTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(Status(Page::Setting), QStringLiteral("Initialize Gyro Fail"),
                                  5000);
        // Ten 300 ms ticks; a coarse timer may fire each a little early.
        QVERIFY2(since_click.elapsed() >= 2700, qPrintable(QString::number(since_click.elapsed())));
        QCOMPARE(Values(Page::Setting, {1015, 1016, 1017}), QStringList({"", "", ""}));
        QCOMPARE(Status(Page::CalibrBotton), QString());
        QVERIFY(Control(Page::Setting, 1002)->isEnabled());
        QVERIFY(presenter.boxes.empty());

        // The session's listener heard every reply on the calibration tabs,
        // typed, and the lost gyro reply's failure. The status it carries is
        // the owning page's: the tab rule is the window's alone.
        std::vector<int> codes;
        for (const gimbal::CalibrationReply& reply : listener.replies) codes.push_back(reply.code);
        QCOMPARE(codes, (std::vector<int>{0x34, 0x40, 0x41, 0x42, 0xF1, 0x38, 0x36, 0xF1}));
        QCOMPARE(listener.replies[1].readings[0], -2);
        QCOMPARE(listener.replies.back().status_string, gimbal::StringId::save_all_success);
        QCOMPARE(listener.calibration_failures.size(), std::size_t{1});
        QCOMPARE(int{listener.calibration_failures[0].first}, 0x40);
        QVERIFY(listener.calibration_failures[0].second == gimbal::CalibrationOutcome::no_reply);
        dlg.core().RemoveListener(&listener);
        dlg_ = nullptr;
    }

  private:
    void SelectTab(int index) {
        dlg_->tab()->bar()->setCurrentIndex(index);
        QCOMPARE(dlg_->core().current_tab(), index);
    }
    QWidget* Control(Page page, int id) { return dlg_->ControlOf(page, id); }
    QLineEdit* Edit(Page page, int id) { return static_cast<QLineEdit*>(Control(page, id)); }
    // A button of any page, shown or not, as its click handler sees it.
    void Click(Page page, int id) { static_cast<QPushButton*>(Control(page, id))->click(); }
    QString Status(Page page) { return static_cast<QLabel*>(Control(page, 1008))->text(); }
    QStringList Values(Page page, std::initializer_list<int> ids) {
        QStringList values;
        for (int id : ids) values << Edit(page, id)->text();
        return values;
    }

    CZevraFirewareupdateDlg* dlg_ = nullptr;
};

QTEST_MAIN(CalibrationRepliesTest)
#include "calibration_replies_test.moc"
