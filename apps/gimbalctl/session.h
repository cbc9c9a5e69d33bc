#pragma once
// What every gimbalctl subcommand that talks to a gimbal shares: option
// parsing, a terminal in place of the window's controls, and a session that
// runs the main window's core on an event loop against a port (or an
// in-process simulated gimbal for `--port sim`).
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/gimbalctl/cli.h"
#include "core/runtime/event_loop.h"
#include "core/serial/port_discovery.h"
#include "core/serial/serial_port.h"
#include "core/shell/main_window_core.h"
#include "core/shell/view.h"

namespace gimbal::sim {
class SimulatedGimbal;
}  // namespace gimbal::sim

namespace gimbalctl {

// ------------------------------------------------------------------ options

// Options: "--name VALUE" or "--name=VALUE"; flags take no value; "--" ends
// the options; everything else is an operand. CLI11 does the parsing; the
// reasons it gives are put in one line that names the option.
class OptionParser {
  public:
    // Returns the reason when the value is not acceptable.
    using Apply = std::function<std::optional<std::string>(const std::string& value)>;

    void AddFlag(std::string name, std::function<void()> apply);
    void AddValue(std::string name, Apply apply);

    // On error returns a one-line reason, e.g. "unknown option '--x'".
    std::optional<std::string> Parse(const Args& args, std::vector<std::string>* operands) const;

  private:
    struct Option {
        bool takes_value;
        std::function<void()> flag;
        Apply value;
    };
    std::map<std::string, Option, std::less<>> options_;
};

// Whole decimal numbers in [min, max]; nothing else.
std::optional<long long> ParseInteger(std::string_view text, long long min, long long max);
// A rate in [0, 1]: "0.001" or "1/1000".
std::optional<double> ParseRate(std::string_view text);

struct CommonOptions {
    std::string port;  // a device path, or "sim"; empty when not given
    std::uint8_t language = gimbal::LANG_ENGLISH;
    bool trace = false;
    std::chrono::milliseconds pace = gimbal::timing::kServedPacketPause;
};

// Which common options a subcommand accepts.
enum CommonOption : unsigned {
    kOptPort = 1u << 0,   // --port PORT
    kOptLang = 1u << 1,   // --lang en|zh
    kOptTrace = 1u << 2,  // --trace (also GIMBAL_TRACE=1)
    kOptPace = 1u << 3,   // --pace MS
};

// Registers the chosen common options; `options.trace` starts from GIMBAL_TRACE.
void AddCommonOptions(OptionParser& parser, CommonOptions& options, unsigned which);

inline constexpr std::string_view kSimulatedPort = "sim";

// ----------------------------------------------------------------- terminal

// The window's controls on a terminal. Log entries go to standard output as
// the log box shows them ("\r\n" becomes "\n"), message boxes to standard
// error as "gimbalctl: <text>" with the system's reason below; every control
// text and value is remembered so a subcommand can read what a page shows.
class TerminalView : public gimbal::View {
  public:
    using Page = gimbal::Page;
    explicit TerminalView(Io& io) : io_(io) {}

    // What Open Serial opens: the --port device (or the simulator's path).
    void SetPort(std::string port) { port_ = std::move(port); }
    // false: entries are kept but not printed.
    void SetPrintLog(bool print) { print_log_ = print; }
    // Runs before anything is printed (a progress bar clears its line).
    void SetBeforeOutput(std::function<void()> hook) { before_output_ = std::move(hook); }
    // Runs after a log entry was printed (a progress bar redraws).
    void SetAfterOutput(std::function<void()> hook) { after_output_ = std::move(hook); }
    // Progress bar changes.
    void SetProgressListener(std::function<void()> listener) { on_progress_ = std::move(listener); }
    // The answer of the next file dialog.
    void SetChosenFile(std::optional<std::string> path) { chosen_file_ = std::move(path); }

    // ---- gimbal::View
    void ShowLog(std::string_view text, std::string_view entry) override;
    void SetProgressRange(int lower, int upper) override;
    void SetProgressPos(int pos) override;
    void SetPathText(std::string_view path) override { path_text_ = path; }
    std::string PathText() const override { return path_text_; }
    bool ChooseFirmwareFile(std::string_view filter, std::string* path) override;
    void EnableControl(Page page, int id, bool enable) override { enabled_[{page, id}] = enable; }
    void SetControlText(Page page, int id, std::string_view text) override;
    void SetDlgItemInt(Page page, int id, int value) override;
    void MessageBox(const gimbal::MessageBoxRequest& request) override;
    void SetPortList(const std::vector<std::string>& names, int selected) override;
    std::optional<std::string> SelectedPort() const override;

    // ---- what the controls show
    const std::vector<std::string>& log_entries() const { return log_entries_; }
    const std::vector<gimbal::MessageBoxRequest>& boxes() const { return boxes_; }
    bool ShowedBox(std::string_view text) const;
    std::string Text(Page page, int id) const;
    // The number an edit box holds, as GetDlgItemInt would read it.
    std::optional<int> Int(Page page, int id) const;
    bool IsEnabled(Page page, int id) const;
    int progress_lower() const { return progress_lower_; }
    int progress_upper() const { return progress_upper_; }
    int progress_pos() const { return progress_pos_; }
    const std::vector<std::string>& port_list() const { return port_list_; }

    // An entry as the log box shows it: "\r\n" turned into "\n".
    static std::string ToTerminalLines(std::string_view entry);

  private:
    void BeforeOutput() const {
        if (before_output_) before_output_();
    }

    Io& io_;
    std::string port_;
    bool print_log_ = true;
    std::function<void()> before_output_;
    std::function<void()> after_output_;
    std::function<void()> on_progress_;
    std::optional<std::string> chosen_file_;
    std::vector<std::string> log_entries_;
    std::vector<gimbal::MessageBoxRequest> boxes_;
    std::map<std::pair<Page, int>, std::string> texts_;
    std::map<std::pair<Page, int>, bool> enabled_;
    std::string path_text_;
    std::vector<std::string> port_list_;
    int progress_lower_ = 0;
    int progress_upper_ = 100;
    int progress_pos_ = 0;
};

// -------------------------------------------------------------------- trace

// Wraps a port and hex-dumps every frame written and every chunk read on
// `out`, each with the time since the previous one. Counts the bytes both ways.
class TracingPort : public gimbal::SerialPort {
  public:
    TracingPort(std::unique_ptr<gimbal::SerialPort> inner, std::ostream* out);

    bool open(std::string_view name, int baud) override;
    void close() override { inner_->close(); }
    bool is_open() const override { return inner_->is_open(); }
    int read(std::uint8_t* buf, int capacity) override;
    int write(const std::uint8_t* buf, int count) override;
    void set_notify_window(gimbal::SerialNotify* notify) override {
        inner_->set_notify_window(notify);
    }
    const gimbal::SerialError& last_error() const override { return inner_->last_error(); }

    std::uint64_t bytes_written() const { return bytes_written_; }
    std::uint64_t bytes_read() const { return bytes_read_; }

  private:
    void Dump(char direction, const std::uint8_t* bytes, int count);

    std::unique_ptr<gimbal::SerialPort> inner_;
    std::ostream* out_;  // null: count only
    std::chrono::steady_clock::time_point last_;
    std::uint64_t bytes_written_ = 0;
    std::uint64_t bytes_read_ = 0;
};

// Formats `count` bytes as "AA 55 0C ..." lines of 32 bytes, each line
// starting with `indent`.
std::string HexDump(const std::uint8_t* bytes, int count, std::string_view indent);

// ------------------------------------------------------------------ session

// The main window's core on an event loop, wired to a port as the window
// wires it: the watcher's notifications are posted to the loop, the timers
// are the loop's.
class Session {
  public:
    Session(Io& io, CommonOptions options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Starts the in-process gimbal for `--port sim`, builds the core and sets
    // the language. Returns kExitOk, or kExitPortError after saying why.
    int Start();
    // Open Serial, as the window's button does: on failure its message box
    // (with the system's reason) has been printed. Returns kExitOk or kExitPortError.
    int OpenPort();
    // Runs the loop until `done` or the time-out; true when `done` was met.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

    gimbal::MainWindowCore& core() { return *core_; }
    TerminalView& view() { return view_; }
    gimbal::EventLoop& loop() { return loop_; }
    const CommonOptions& options() const { return options_; }
    // The device path the core opens (the simulator's path for `--port sim`).
    const std::string& port_path() const { return port_path_; }
    // Null unless `--port sim`.
    gimbal::sim::SimulatedGimbal* simulated() { return simulated_.get(); }
    // The device went away while the port was open.
    bool hung_up() const { return core_ && core_->hung_up(); }

  private:
    Io& io_;
    CommonOptions options_;
    std::string port_path_;
    // Declared first so it outlives the core's port.
    std::unique_ptr<gimbal::sim::SimulatedGimbal> simulated_;
    gimbal::EventLoop loop_;
    TerminalView view_;
    std::unique_ptr<gimbal::PortDiscovery> discovery_;
    std::unique_ptr<gimbal::PostingNotify> notify_;
    // Last: destroyed first, which closes the port and stops its watcher
    // while the notify target still exists.
    std::unique_ptr<gimbal::MainWindowCore> core_;
};

}  // namespace gimbalctl
