#pragma once
// A device session's events as a terminal shows them: each log entry as
// lines on standard output (kept for the report too), and the failures the
// window would show in a message box as "gimbalctl: <text>" with the
// system's reason below on standard error. Several ports put their name in
// front of every line.
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "core/device/device_events.h"

namespace gimbalctl {

class TerminalLog : public gimbal::DeviceListener {
  public:
    TerminalLog(std::ostream& out, std::ostream& err, gimbal::Language language,
                std::string prefix = {})
        : out_(out), err_(err), language_(language), prefix_(std::move(prefix)) {}

    // false: lines are kept but not printed.
    void SetPrintLog(bool print) { print_log_ = print; }
    // Run before and after anything is printed (a progress bar steps aside).
    void SetOutputHooks(std::function<void()> before, std::function<void()> after) {
        before_ = std::move(before);
        after_ = std::move(after);
    }
    // Every log line so far, without the prefix.
    const std::vector<std::string>& lines() const { return lines_; }

    // A failure the user must read: "gimbalctl: <prefix><text>" and the
    // detail's lines indented below it.
    void Error(std::string_view text, std::string_view detail = {});

    // A line of the tool's own (the release a catalogue chose), kept and
    // printed as the log's lines are.
    void Note(const std::string& line);

    // ---- gimbal::DeviceListener
    void OnLog(const gimbal::LogEntry& entry) override;
    void OnPortOpenFailed(const gimbal::SerialError& error) override;
    void OnFirmwareLoaded(const gimbal::FirmwareLoadResult& result) override;
    void OnCalibrationFailed(const gimbal::CalibrationCommand& command,
                             gimbal::CalibrationOutcome outcome) override;

  private:
    void Print(std::ostream& stream, const std::string& text);

    std::ostream& out_;
    std::ostream& err_;
    gimbal::Language language_;
    std::string prefix_;
    bool print_log_ = true;
    std::function<void()> before_;
    std::function<void()> after_;
    std::vector<std::string> lines_;
};

}  // namespace gimbalctl
