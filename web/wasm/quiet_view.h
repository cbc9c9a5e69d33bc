#pragma once
// The core still addresses a window's controls; the page draws from the
// session's events instead, so this view keeps only what the core reads back
// (the file's path, the port's name) and hands message boxes on as events.
#include <functional>
#include <string>

#include "core/shell/view.h"

namespace gimbal::web {

inline constexpr std::string_view kPortName = "web-serial";

class QuietView : public View {
  public:
    explicit QuietView(std::function<void(const MessageBoxRequest&)> message_box)
        : message_box_(std::move(message_box)) {}

    void ShowLog(std::string_view, std::string_view) override {}
    void SetProgressRange(int, int) override {}
    void SetProgressPos(int) override {}
    void SetPathText(std::string_view path) override { path_ = path; }
    std::string PathText() const override { return path_; }
    bool ChooseFirmwareFile(std::string_view, std::string*) override { return false; }
    void EnableControl(Page, int, bool) override {}
    void SetControlText(Page, int, std::string_view) override {}
    void SetDlgItemInt(Page, int, int) override {}
    void MessageBox(const MessageBoxRequest& request) override { message_box_(request); }
    void SetPortList(const std::vector<std::string>&, int) override {}
    std::optional<std::string> SelectedPort() const override { return std::string(kPortName); }

  private:
    std::function<void(const MessageBoxRequest&)> message_box_;
    std::string path_;
};

}  // namespace gimbal::web
