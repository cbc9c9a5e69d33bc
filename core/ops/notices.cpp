/*
 * Turns a failed port open, firmware load or calibration command into the texts the user is shown.
 * A constant table indexed by NoticeId gives each notice its text, form and kind of detail. The
 * event functions choose the ids and pass the system's words along; MakeNotice looks up the row,
 * picks the text and keeps or drops the detail.
 */
#include "core/ops/notices.h"

#include <cstddef>

#include "core/firmware/firmware_loader.h"
#include "core/serial/serial_error.h"

namespace gimbal {
namespace {

using enum NoticeForm;

// A row has a string id or a fixed text, not both; MakeNotice takes the fixed text when the id is
// none.
constexpr NoticeRow kNotices[] = {
    {NoticeId::setup_buffers_failed, message_box, StringId::none, fixed_text::kSetupBuffersFailed,
     NoticeDetail::none},
    {NoticeId::setup_line_failed, message_box, StringId::none, fixed_text::kSetupLineFailed,
     NoticeDetail::none},
    {NoticeId::setup_timeouts_failed, message_box, StringId::none, fixed_text::kSetupTimeoutsFailed,
     NoticeDetail::none},
    {NoticeId::purge_failed, message_box, StringId::none, fixed_text::kPurgeFailed,
     NoticeDetail::none},
    {NoticeId::open_failed, message_box, StringId::none, fixed_text::kOpenSerialFail,
     NoticeDetail::system_reason},
    {NoticeId::file_unreadable, message_box, StringId::none, fixed_text::kFileOpenError,
     NoticeDetail::system_reason},
    {NoticeId::no_file_chosen, message_box, StringId::select_file_first, {}, NoticeDetail::none},
    {NoticeId::port_not_open, message_box, StringId::none, fixed_text::kOpenPortFirst,
     NoticeDetail::none},
    {NoticeId::device_lost, status_line, StringId::device_lost, {}, NoticeDetail::system_reason},
};

// NoticeRowOf uses the id as an index, so a swapped or dropped row would give another notice's
// text. The length test names the last id, device_lost: value 8, hence 9 rows. An id added after
// it must take its place there.
constexpr bool InOrder() {
    for (std::size_t i = 0; i < std::size(kNotices); ++i)
        if (static_cast<std::size_t>(kNotices[i].id) != i) return false;
    return std::size(kNotices) == static_cast<std::size_t>(NoticeId::device_lost) + 1;
}
static_assert(InOrder(), "one row per notice, in the order of NoticeId");

std::optional<NoticeId> SetupNotice(SetupStep step) {
    switch (step) {
        case SetupStep::none:
            return std::nullopt;
        case SetupStep::buffers:
            return NoticeId::setup_buffers_failed;
        case SetupStep::line:
            return NoticeId::setup_line_failed;
        case SetupStep::timeouts:
            return NoticeId::setup_timeouts_failed;
        case SetupStep::purge:
            return NoticeId::purge_failed;
    }
    return std::nullopt;
}

}  // namespace

const NoticeRow& NoticeRowOf(NoticeId id) {
    return kNotices[static_cast<std::size_t>(id)];
}

std::span<const NoticeRow> NoticeRows() {
    return kNotices;
}

Notice MakeNotice(NoticeId id, Language language, std::string detail) {
    const NoticeRow& row = NoticeRowOf(id);
    std::string text(row.string_id == StringId::none ? row.fixed_text
                                                     : LoadString(row.string_id, language));
    // A detail passed for a row that shows none is dropped here, so callers need not look at the
    // row first.
    if (row.detail == NoticeDetail::none) detail.clear();
    return {id, row.form, std::move(text), std::move(detail)};
}

std::vector<Notice> NoticesForOpenFailure(const SerialError& error, Language language) {
    std::vector<Notice> notices;
    // A failed setup step gives its own notice before the general one: buffers yields
    // setup_buffers_failed, then open_failed with the system's words; none yields open_failed
    // alone.
    if (const std::optional<NoticeId> step = SetupNotice(error.setup_step))
        notices.push_back(MakeNotice(*step, language));
    notices.push_back(MakeNotice(NoticeId::open_failed, language, error.Describe()));
    return notices;
}

std::optional<Notice> NoticeForLoad(const FirmwareLoadResult& result, Language language) {
    // Illegal and too large files give no notice; LoadErrorText has the words for those.
    if (result.outcome != LoadOutcome::file_error) return std::nullopt;
    return MakeNotice(NoticeId::file_unreadable, language, result.reason);
}

std::optional<Notice> NoticeForCalibration(CalibrationOutcome outcome, Language language) {
    if (outcome != CalibrationOutcome::port_closed) return std::nullopt;
    return MakeNotice(NoticeId::port_not_open, language);
}

}  // namespace gimbal
