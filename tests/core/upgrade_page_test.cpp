// The firmware page around an upgrade: the path display and the file
// dialog's answer as Download's file, the message box for a missing file,
// the controls an upgrade locks until its end, the progress bar, the
// refusals while it runs and the question before the window closes.
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/firmware/firmware_loader.h"
#include "tests/support/firmware_builder.h"
#include "tests/support/presenter_bench.h"
#include "tests/support/recording_listener.h"
#include "tests/support/upgrade_gimbal.h"

namespace gimbal {
namespace {

using namespace std::chrono_literals;
using testing::Bytes;
using testing::kErase;
using testing::kReport;
using testing::kRequest;
using testing::kStart;
using testing::PresenterBench;
using testing::SingleImageFile;
using testing::TempDir;

constexpr const char* kVersions = "\nHardware Ver.:1.005   \nFirmware Ver.:2.010";

// The window with its firmware page, the gimbal played by the test.
struct UpgradeWindow {
    UpgradeWindow() {
        bench.core->InitMainWindow();
        bench.core->AddListener(&listener);
    }
    ~UpgradeWindow() { bench.core->RemoveListener(&listener); }
    UpgradeWindow(const UpgradeWindow&) = delete;
    UpgradeWindow& operator=(const UpgradeWindow&) = delete;

    // Open File, the dialog answering with `file` saved as `name`.
    void Load(const Bytes& file, const std::string& name = "fw.bin") {
        bench.view.next_file = dir.Write(name, file);
        bench.core->OpenFirmwareFile();
    }
    // Download, then the first tick (the first start command).
    void Download() {
        listener.results.clear();
        bench.core->DownloadFirmware();
        bench.view.entries.clear();
        bench.Advance(50ms);
    }
    // A run of the three-board file of three packets from acceptance to its end.
    void RunToCompletion() {
        gimbal.Send(0, kStart, 0xFF);
        for (int i = 0; i <= 3; ++i) gimbal.Request(3, i);
        for (int board : {2, 1})
            for (int i = 0; i <= 3; ++i) gimbal.Send(board, kReport, i);
    }
    bool Running() const { return bench.core->upgrade().running(); }
    // What an upgrade locks: all four enabled, or all four disabled (else
    // neither).
    bool ControlsEnabled() const {
        const bool states[] = {bench.view.IsEnabled(Page::Main, idc::OpenSerial),
                               bench.view.IsEnabled(Page::Main, idc::TabControl),
                               bench.view.IsEnabled(Page::Download, idc::OpenFile),
                               bench.view.IsEnabled(Page::Download, idc::Download)};
        const bool all = std::ranges::all_of(states, [](bool s) { return s; });
        const bool none = std::ranges::none_of(states, [](bool s) { return s; });
        EXPECT_TRUE(all || none) << "the four controls are locked together";
        return all;
    }

    TempDir dir;
    testing::RecordingListener listener;
    PresenterBench bench;
    testing::UpgradeGimbal gimbal{bench};
};

TEST(UpgradePage, DownloadWithNoFileInThePathDisplaySaysSo) {
    UpgradeWindow w;
    w.bench.core->DownloadFirmware();
    ASSERT_EQ(w.bench.view.boxes.size(), 1u);
    EXPECT_EQ(w.bench.view.boxes[0].text, "Please select the firmware file first!");
    EXPECT_EQ(w.bench.port().open_count, 0);
    EXPECT_EQ(w.listener.Outcome(), UpgradeOutcome::no_file);

    w.Load(SingleImageFile(10, {.tag = 0x12}), "a.bin");  // illegal: path display emptied
    w.listener.results.clear();
    w.bench.core->DownloadFirmware();
    EXPECT_EQ(w.bench.view.boxes.size(), 2u);
    EXPECT_EQ(w.bench.port().open_count, 0);
    EXPECT_EQ(w.listener.Outcome(), UpgradeOutcome::no_file) << "the emptied path display";
}

// Download locks Open Serial, the tabs, Open File and Download and sets the
// bar to 0; the bar then follows the session's progress, and every end of
// the run unlocks the four, the serial bar showing the port as it is left.
TEST(UpgradePage, AnUpgradeLocksTheControlsUntilItEndsHoweverItEnds) {
    const struct {
        const char* label;
        std::function<void(UpgradeWindow&)> end;
        UpgradeOutcome outcome;
    } cases[] = {
        {"complete", [](UpgradeWindow& w) { w.RunToCompletion(); }, UpgradeOutcome::complete},
        {"refused", [](UpgradeWindow& w) { w.gimbal.Send(0, kStart, 1); }, UpgradeOutcome::refused},
        {"no answer", [](UpgradeWindow& w) { w.bench.Advance(5000ms); }, UpgradeOutcome::no_answer},
        {"watchdog",
         [](UpgradeWindow& w) {
             w.gimbal.Send(0, kStart, 0xFF);
             w.gimbal.Request(3, 0);
             w.bench.Advance(21000ms);
         },
         UpgradeOutcome::watchdog},
        {"no progress",
         [](UpgradeWindow& w) {
             w.gimbal.Send(0, kStart, 0xFF);
             // The same packet once a second: the watchdog never fires.
             for (int i = 0; i < 61; ++i) {
                 w.gimbal.Request(3, 0);
                 w.bench.Advance(800ms);
             }
         },
         UpgradeOutcome::no_progress},
        {"erase failure", [](UpgradeWindow& w) { w.gimbal.Send(1, kErase, 1); },
         UpgradeOutcome::erase_failure},
        {"device lost",
         [](UpgradeWindow& w) {
             w.bench.Unplug();
             w.bench.Advance(1ms);
         },
         UpgradeOutcome::device_lost},
        {"write failed",
         [](UpgradeWindow& w) {
             w.gimbal.Send(0, kStart, 0xFF);
             w.bench.port().write_limit = 100;
             w.gimbal.Request(3, 0);
         },
         UpgradeOutcome::write_failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        UpgradeWindow w;
        w.Load(SingleImageFile(2113), "fw.tuvo");
        const std::size_t before = w.bench.view.progress_history.size();
        w.Download();
        ASSERT_TRUE(w.Running());
        EXPECT_FALSE(w.ControlsEnabled());
        EXPECT_EQ(w.bench.view.progress_pos, 0);
        EXPECT_EQ(w.bench.view.progress_range, std::make_pair(0, 12));
        c.end(w);
        ASSERT_EQ(w.listener.Outcome(), c.outcome);
        EXPECT_TRUE(w.ControlsEnabled());
        const bool open = w.bench.core->device().is_open();
        EXPECT_EQ(w.bench.view.IsEnabled(Page::Main, idc::PortList), !open);
        EXPECT_EQ(w.bench.view.Text(Page::Main, idc::OpenSerial),
                  open ? "Close Serial" : "Open Serial");

        // The 0 of Download's reload and of the start, then every position
        // the session told.
        std::vector<int> told{0, 0};
        for (const UpgradeProgress& p : w.listener.progress) told.push_back(p.position);
        const std::vector<int> shown(
            w.bench.view.progress_history.begin() + static_cast<std::ptrdiff_t>(before),
            w.bench.view.progress_history.end());
        EXPECT_EQ(shown, told);
    }
}

// Every way out of the window asks the core: only a running upgrade makes
// it ask the user, and only Yes lets the window close.
TEST(UpgradePage, ClosingAsksOnlyWhileAnUpgradeRuns) {
    UpgradeWindow w;
    auto& view = w.bench.view;
    view.answer_yes = false;
    EXPECT_TRUE(w.bench.core->MayClose());
    EXPECT_TRUE(view.questions.empty());

    w.Load(SingleImageFile(100));
    w.Download();
    ASSERT_TRUE(w.Running());
    for (const bool yes : {false, true}) {
        view.answer_yes = yes;
        EXPECT_EQ(w.bench.core->MayClose(), yes);
        EXPECT_TRUE(w.Running()) << "the answer is the window's to act on";
    }
    w.bench.core->SetLanguage(LANG_CHINESE);
    w.bench.core->MayClose();
    EXPECT_EQ(view.questions,
              (std::vector<std::string>{
                  "The gimbal's board is being written. Stop the upgrade and close the tool?",
                  "The gimbal's board is being written. Stop the upgrade and close the tool?",
                  "正在写入云台的主板。要停止升级并关闭工具吗？"}));
}

// Download, an upgrade of the file loaded, or a file opened from outside the
// file dialog (the command line, a drop on the window) while an upgrade
// runs is refused with a log line in the window's language; the path
// display keeps the file being sent and the controls stay locked. Once the
// run ends, both work again.
TEST(UpgradePage, DownloadAndOpeningAFileAreRefusedWhileAnUpgradeRuns) {
    UpgradeWindow w;
    w.Load(SingleImageFile(2113), "fw.tuvo");
    w.Download();
    w.gimbal.Send(0, kStart, 0xFF);
    const std::string path = w.bench.view.path_text;
    const std::string other = w.dir.Write("other.tuvo", SingleImageFile(5000));

    const struct {
        const char* what;
        std::function<void()> act;
        const char* refusal;
    } asks[] = {
        {"Download", [&] { w.bench.core->DownloadFirmware(); },
         "An upgrade is running: Download is refused until it ends."},
        {"an upgrade of the file loaded", [&] { w.bench.core->StartUpgrade(); },
         "An upgrade is running: Download is refused until it ends."},
        {"a dropped file", [&] { w.bench.core->OpenFirmwarePath(other); },
         "An upgrade is running: no firmware file is opened until it ends."},
    };
    for (const auto& ask : asks) {
        SCOPED_TRACE(ask.what);
        w.bench.view.entries.clear();
        ask.act();
        EXPECT_EQ(w.bench.view.entries, std::vector<std::string>{ask.refusal});
        EXPECT_TRUE(w.Running());
        EXPECT_EQ(w.bench.view.path_text, path);
        EXPECT_FALSE(w.ControlsEnabled());
        EXPECT_TRUE(w.bench.view.boxes.empty());
    }
    w.bench.core->SetLanguage(LANG_CHINESE);
    w.bench.view.entries.clear();
    w.bench.core->DownloadFirmware();
    w.bench.core->OpenFirmwarePath(other);
    EXPECT_EQ(w.bench.view.entries,
              (std::vector<std::string>{"正在升级：升级结束前不能再次下载。",
                                        "正在升级：升级结束前不能打开固件文件。"}));
    w.bench.core->SetLanguage(LANG_ENGLISH);

    for (int i = 0; i <= 3; ++i) w.gimbal.Request(3, i);
    for (int board : {2, 1})
        for (int i = 0; i <= 3; ++i) w.gimbal.Send(board, kReport, i);
    ASSERT_EQ(w.listener.Outcome(), UpgradeOutcome::complete);

    w.bench.view.entries.clear();
    w.bench.core->OpenFirmwarePath(other);
    EXPECT_EQ(w.bench.view.path_text, other);
    EXPECT_EQ(w.bench.view.entries, std::vector<std::string>{kVersions});
    w.Download();
    EXPECT_TRUE(w.Running()) << "after the end Download starts again";
}

// A firmware read once for several ports shows as a file opened by hand:
// its path in the display and its range on the bar.
TEST(UpgradePage, AFirmwareReadEarlierShowsItsPathAndRange) {
    TempDir dir;
    const std::string path = dir.Write("fw.bin", SingleImageFile(2113));
    const FirmwareLoadResult loaded = ReadFirmwareFile(path);
    ASSERT_TRUE(loaded.ok());
    UpgradeWindow w;
    ASSERT_TRUE(w.bench.core->UseFirmware(loaded.firmware).ok());
    EXPECT_EQ(w.bench.core->firmware(), loaded.firmware);
    EXPECT_EQ(w.bench.view.path_text, path);
    EXPECT_EQ(w.bench.view.progress_range, std::make_pair(0, 12));
    w.bench.core->StartUpgrade();
    w.bench.Advance(50ms);
    EXPECT_TRUE(w.Running());
}

}  // namespace
}  // namespace gimbal
