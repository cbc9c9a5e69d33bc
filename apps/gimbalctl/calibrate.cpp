#include "apps/gimbalctl/calibrate.h"

#include "core/calibration/calibration_procedure.h"
#include "core/runtime/timing.h"

namespace gimbalctl {
namespace {

// Past the 3 s window a timed request still waits for its page's tenth tick,
// which a loaded machine may deliver a little late.
constexpr std::chrono::milliseconds kPageTimeoutGrace{1000};

// Hears how the command ends: its reply, or the session ending it without one.
class CommandListener : public gimbal::DeviceListener {
  public:
    explicit CommandListener(const gimbal::CalibrationCommand& command) : command_(command) {}
    void OnCalibrationReply(const gimbal::CalibrationReply& decoded,
                            const gimbal::CalibrationCommand*) override {
        if (!reply && Answers(decoded, command_)) reply = decoded;
    }
    void OnCalibrationFailed(const gimbal::CalibrationCommand& command,
                             gimbal::CalibrationOutcome outcome) override {
        if (command.code == command_.code && !failure) failure = outcome;
    }
    bool Ended() const { return reply || failure; }

    std::optional<gimbal::CalibrationReply> reply;
    std::optional<gimbal::CalibrationOutcome> failure;

  private:
    const gimbal::CalibrationCommand& command_;
};

}  // namespace

bool Answers(const gimbal::CalibrationReply& reply, const gimbal::CalibrationCommand& command) {
    // The accelerometer reply echoes its sub-command: calibrate and read
    // answer with the same code.
    return reply.code == command.code &&
           (!command.echoes_parameter || reply.sub_command == command.parameter);
}

CommandOutcome RunCalibrationCommand(DeviceBench& bench,
                                     const gimbal::CalibrationCommand& command) {
    gimbal::DeviceSession& device = bench.device();
    CommandListener listener(command);
    device.AddListener(&listener);
    device.SetReplyRoute(gimbal::ReplyRoute::calibration);
    device.Calibrate(command);
    // A timed request ends through the page's own time-out at the latest.
    const auto wait = gimbal::timing::kReplyWait +
                      (command.pending != 0 ? kPageTimeoutGrace : std::chrono::milliseconds{0});
    bench.RunUntil([&] { return listener.Ended() || bench.Lost(); }, wait);
    device.RemoveListener(&listener);

    CommandOutcome outcome;
    outcome.reply = listener.reply;
    outcome.failure = listener.failure;
    outcome.replied = listener.reply.has_value();
    if (listener.reply) {
        outcome.status = gimbal::CalibrationStatusText(*listener.reply, bench.language());
        outcome.readings = gimbal::ReplyReadings(*listener.reply);
    } else if (listener.failure == gimbal::CalibrationOutcome::no_reply) {
        outcome.status = gimbal::LoadString(command.fail_string, bench.language());
    }
    return outcome;
}

std::string FormatReading(const Reading& reading) {
    return std::string(reading.name) + " " + std::to_string(reading.value) +
           (reading.ok ? " ok\n" : " bad\n");
}

std::string StatusLines(std::string_view status) {
    // The version line starts with a line break; a terminal line needs none.
    while (status.starts_with('\n')) status.remove_prefix(1);
    return std::string(status) + '\n';
}

}  // namespace gimbalctl
