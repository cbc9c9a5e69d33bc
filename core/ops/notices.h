#pragma once
// What the user must be told of beyond the log, and how: one row per notice
// with its text (a string id, or a fixed text that reads the same in both
// languages), where it is shown, and which detail goes with it. The windows'
// presenter, gimbalctl's terminal and the web page read these rows; none of
// them decides its own.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/ops/outcomes.h"
#include "core/res/string_table.h"

namespace gimbal {

struct FirmwareLoadResult;
struct SerialError;

enum class NoticeId {
    setup_buffers_failed,   // the port opened but refused its buffer sizes
    setup_line_failed,      // ... its baud rate, data and stop bits
    setup_timeouts_failed,  // ... its time-outs
    purge_failed,           // ... to drop what was queued
    open_failed,            // the port could not be opened
    file_unreadable,        // a firmware file could not be read
    no_file_chosen,         // Download with no file
    port_not_open,          // a calibration command with the port closed
    device_lost,            // the device went away while a command waited
};

enum class NoticeForm {
    message_box,  // a box the user must close; gimbalctl prints it on standard error
    status_line,  // the status line of the page that waited; gimbalctl prints it on standard error
};

enum class NoticeDetail {
    none,
    system_reason,  // the system's words, below the text
};

struct NoticeRow {
    NoticeId id;
    NoticeForm form;
    StringId string_id;           // none: the fixed text is shown
    std::string_view fixed_text;  // the same in both languages
    NoticeDetail detail;
};

// One notice as shown: its text in the session's language and its detail.
struct Notice {
    NoticeId id;
    NoticeForm form;
    std::string text;
    std::string detail;
};

const NoticeRow& NoticeRowOf(NoticeId id);
// Every row, in the order of NoticeId's values.
std::span<const NoticeRow> NoticeRows();

Notice MakeNotice(NoticeId id, Language language, std::string detail = {});

// The notices an event gives, in the order they are shown.
std::vector<Notice> NoticesForOpenFailure(const SerialError& error, Language language);
std::optional<Notice> NoticeForLoad(const FirmwareLoadResult& result, Language language);
std::optional<Notice> NoticeForCalibration(CalibrationOutcome outcome, Language language);

}  // namespace gimbal
