/*
 * Turns session events into terminal text. Log entries and notes are stored in lines_ and printed
 * if wanted, while failures become notices that go through Error. Both kinds of output pass
 * through Print, which runs the hooks around it.
 */
#include "apps/gimbalctl/terminal_log.h"

#include <ostream>

#include "core/ops/notices.h"

namespace gimbalctl {

void TerminalLog::Print(std::ostream& stream, const std::string& text) {
    if (before_) before_();
    stream << text << std::flush;
    if (after_) after_();
}

void TerminalLog::OnLog(const gimbal::LogEntry& entry) {
    // The added line end means the search below always finds one, so an entry without a final line
    // end still yields its last line.
    const std::string lines = gimbal::LogEntryText(entry, language_) + '\n';
    std::string printed;
    std::size_t begin = 0;
    while (begin < lines.size()) {
        const std::size_t end = lines.find('\n', begin);
        lines_.push_back(lines.substr(begin, end - begin));
        printed += prefix_;
        printed += lines_.back();
        printed += '\n';
        begin = end + 1;
    }
    // The whole entry is printed in one call, so the hooks run once however many lines it has.
    if (print_log_) Print(out_, printed);
}

void TerminalLog::Note(const std::string& line) {
    lines_.push_back(line);
    if (print_log_) Print(out_, prefix_ + line + "\n");
}

// Errors ignore print_log_ and aren't added to lines_.
void TerminalLog::Error(std::string_view text, std::string_view detail) {
    std::string printed = "gimbalctl: " + prefix_ + std::string(text) + "\n";
    while (!detail.empty()) {
        const std::size_t end = detail.find('\n');
        printed += "  ";
        printed += detail.substr(0, end);
        printed += '\n';
        // A detail that ends in a line end leaves through the loop condition instead, without an
        // extra blank line.
        if (end == std::string_view::npos) break;
        detail.remove_prefix(end + 1);
    }
    Print(err_, printed);
}

void TerminalLog::OnPortOpenFailed(const gimbal::SerialError& error) {
    for (const gimbal::Notice& notice : gimbal::NoticesForOpenFailure(error, language_))
        Error(notice.text, notice.detail);
}

void TerminalLog::OnFirmwareLoaded(const gimbal::FirmwareLoadResult& result) {
    // No notice means there is nothing to report, so nothing is printed.
    if (const std::optional<gimbal::Notice> notice = gimbal::NoticeForLoad(result, language_))
        Error(notice->text, notice->detail);
}

void TerminalLog::OnCalibrationFailed(const gimbal::CalibrationCommand&,
                                      gimbal::CalibrationOutcome outcome) {
    if (const std::optional<gimbal::Notice> notice =
            gimbal::NoticeForCalibration(outcome, language_))
        Error(notice->text, notice->detail);
}

}  // namespace gimbalctl
