// The firmware page's Open File: the file dialog and its filter, the path
// display and the progress range for each way a load ends, and the message
// box for a file that cannot be read.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/firmware_builder.h"
#include "tests/support/presenter_bench.h"

namespace gimbal {
namespace {

using testing::Bytes;
using testing::PresenterBench;
using testing::SingleImageFile;
using testing::TempDir;

// Each case prepares a path, hands it to the bench's view as the dialog's answer, runs
// OpenFirmwareFile and compares the device's path, the view's path text, the progress bar and the
// message boxes with the table. The cancel test opens one file first, then repeats the call with
// no answer from the dialog and expects the earlier path to stand.
TEST(FirmwarePage, OpenFileShowsWhatTheLoadGave) {
    enum class Path { file, missing, folder };
    struct Case {
        const char* label;
        Path path;
        std::string name;
        Bytes bytes;
        bool path_shown;
        int progress_upper;            // -1: the range is left as it was
        bool box;                      // "File Open Error!" with the system's reason
        const char* detail = nullptr;  // the reason, where every system words it so
    };
    // The too large case asks for 255 * 1056 + 1 = 269281, one more than 255 times 1056.
    const Case cases[] = {
        {"loaded", Path::file, "a.tuvo", SingleImageFile(2112), true, 9, false},
        {"illegal", Path::file, "a.bin", SingleImageFile(2113, {.tag = 0x12}), false, -1, false},
        {"too large", Path::file, "a.bin", SingleImageFile(255 * 1056 + 1), true, -1, false},
        {"missing .tuvo", Path::missing, "gone.tuvo", {}, true, -1, true},
        {"missing .bin", Path::missing, "gone.bin", {}, true, -1, true},
        {"a directory", Path::folder, "", {}, true, -1, true, "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new bench for each case keeps boxes and path text from carrying over, which the count
        // of exactly one box relies on.
        TempDir dir;
        PresenterBench bench;
        bench.core->InitMainWindow();
        // Set after InitMainWindow so that call cannot replace them. Neither 99 nor 7 matches what
        // a load gives (9 and 0), so an untouched bar can be told from a reset one.
        bench.view.SetProgressRange(0, 99);
        bench.view.SetProgressPos(7);
        // Only the file case writes anything; the missing case joins a name that is never created,
        // and the folder case passes the directory itself.
        const std::string path = c.path == Path::file      ? dir.Write(c.name, c.bytes)
                                 : c.path == Path::missing ? (dir.path() / c.name).string()
                                                           : dir.path().string();
        bench.view.next_file = path;
        bench.core->OpenFirmwareFile();
        // The device keeps the chosen path even when the load fails; the illegal case differs only
        // in leaving the displayed text empty.
        EXPECT_EQ(bench.core->device().firmware_path(), path);
        EXPECT_EQ(bench.view.path_text, c.path_shown ? path : "");
        if (c.progress_upper >= 0) {
            EXPECT_EQ(bench.view.progress_range, std::make_pair(0, c.progress_upper));
            EXPECT_EQ(bench.view.progress_pos, 0);
        } else {
            EXPECT_EQ(bench.view.progress_range, std::make_pair(0, 99));
            EXPECT_EQ(bench.view.progress_pos, 7);
        }
        if (!c.box) {
            EXPECT_TRUE(bench.view.boxes.empty());
            continue;
        }
        // Fatal, because boxes[0] is read next.
        ASSERT_EQ(bench.view.boxes.size(), 1u);
        EXPECT_EQ(bench.view.boxes[0].text, "File Open Error!");
        EXPECT_NE(bench.view.boxes[0].detail, "") << "the system's reason goes with it";
        if (c.detail != nullptr) {
            EXPECT_EQ(bench.view.boxes[0].detail, c.detail);
        }
    }
}

TEST(FirmwarePage, CancelledDialogChangesNothing) {
    TempDir dir;
    PresenterBench bench;
    bench.core->InitMainWindow();
    bench.view.next_file = dir.Write("good.tuvo", SingleImageFile(100));
    bench.core->OpenFirmwareFile();
    const std::string path = bench.core->device().firmware_path();
    // An empty next_file stands for Cancel.
    bench.view.next_file.reset();
    // Cleared so that any entry found below comes from the second call.
    bench.view.entries.clear();
    bench.core->OpenFirmwareFile();
    EXPECT_EQ(bench.core->device().firmware_path(), path);
    EXPECT_EQ(bench.view.path_text, path);
    EXPECT_TRUE(bench.view.entries.empty());
    // Labels and patterns alternate between bars, and two bars close the list.
    EXPECT_EQ(bench.view.last_filter,
              "Hex Files (*.tuvo)(*.1tuvo)(*.2tuvo)(*.3tuvo)(*.bin)|*.bin;*.tuvo;*.1tuvo;*.2tuvo;"
              "*.3tuvo|All Files (*.*)|*.*||");
}

}  // namespace
}  // namespace gimbal
