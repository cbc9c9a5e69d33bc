// The notices every front end shows for the session's failures.
#include "core/ops/notices.h"

#include <gtest/gtest.h>

#include "core/firmware/firmware_loader.h"
#include "core/serial/serial_error.h"

namespace gimbal {
namespace {

// A failed set-up step gives two notices in a fixed order: first the step that failed, then the
// general open failure. The system's reason travels only with the second.
TEST(Notices, AFailedSetUpStepIsToldBeforeTheOpenFailureWithTheSystemsReason) {
    struct Case {
        SetupStep step;
        std::string_view first;
    };
    const Case cases[] = {
        {SetupStep::buffers, "设置缓冲区失败!"},
        {SetupStep::line, "设置串口参数：波特率，停止位失败!"},
        {SetupStep::timeouts, "设置超时时间失败!"},
        {SetupStep::purge, "清空串口缓冲区失败!"},
    };
    for (const Case& c : cases) {
        SerialError error;
        error.code = SerialErrc::setup_failed;
        error.os_text = "/dev/ttyUSB0: Input/output error";
        error.setup_step = c.step;
        const std::vector<Notice> notices = NoticesForOpenFailure(error, Language::Chinese);
        // An assertion that ends the test here keeps the indexing below from reading past the end
        // when fewer notices come back.
        ASSERT_EQ(notices.size(), 2u);
        EXPECT_EQ(notices[0].text, c.first);
        EXPECT_EQ(notices[0].detail, "");
        // The language asked for is Chinese, yet this text is expected in English, unlike the
        // step's text before it.
        EXPECT_EQ(notices[1].text, "-----Open serial fail-----");
        EXPECT_EQ(notices[1].detail, error.Describe());
        // Comparing with Describe() alone would still pass if the description dropped the system's
        // text, so the reason is looked for separately.
        EXPECT_NE(notices[1].detail.find("Input/output error"), std::string::npos);
    }
    // A busy port fails before any set-up step is involved, so the open failure stands alone.
    SerialError busy;
    busy.code = SerialErrc::busy;
    const std::vector<Notice> one = NoticesForOpenFailure(busy, Language::English);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].id, NoticeId::open_failed);
}

TEST(Notices, OnlyEventsTheUserMustBeToldOfGiveOne) {
    FirmwareLoadResult unreadable;
    unreadable.outcome = LoadOutcome::file_error;
    unreadable.reason = "/tmp/x.bin: No such file or directory";
    // A file that cannot be read gives a notice whose detail is the loader's reason, unchanged.
    const std::optional<Notice> file = NoticeForLoad(unreadable, Language::English);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->text, "File Open Error!");
    EXPECT_EQ(file->detail, unreadable.reason);
    FirmwareLoadResult illegal;
    illegal.outcome = LoadOutcome::illegal;  // the log says it; no box
    EXPECT_FALSE(NoticeForLoad(illegal, Language::English));

    // A closed port gives a notice, worded in Chinese even when English is asked for; a missing
    // reply gives none.
    const std::optional<Notice> closed =
        NoticeForCalibration(CalibrationOutcome::port_closed, Language::English);
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->text, "请先打开串口!");
    EXPECT_FALSE(NoticeForCalibration(CalibrationOutcome::no_reply, Language::English));
}

TEST(Notices, TableTextsFollowTheLanguageAndDropDetailTheRowDoesNotShow) {
    for (const Language language : {Language::English, Language::Chinese}) {
        // The detail passed in is dropped for this notice, while the lost-device notice below
        // keeps its own and is shown as a status line.
        const Notice none = MakeNotice(NoticeId::no_file_chosen, language, "ignored");
        EXPECT_EQ(none.text, LoadString(StringId::select_file_first, language));
        EXPECT_EQ(none.detail, "");
        const Notice lost = MakeNotice(NoticeId::device_lost, language, "unplugged");
        EXPECT_EQ(lost.text, LoadString(StringId::device_lost, language));
        EXPECT_EQ(lost.form, NoticeForm::status_line);
        EXPECT_EQ(lost.detail, "unplugged");
    }
    // Walking the table itself means a row added later is checked too: it must have a non-empty
    // English text.
    for (const NoticeRow& row : NoticeRows())
        EXPECT_FALSE(MakeNotice(row.id, Language::English).text.empty());
}

}  // namespace
}  // namespace gimbal
