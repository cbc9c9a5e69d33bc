#pragma once
// What the core needs from a front end: the controls it writes, the boxes it
// shows and the one dialog it asks. The window implements it with widgets,
// gimbalctl with a terminal, tests with a recorder. Every call comes on the
// user-interface thread and must not block for long (a message box in the
// window is the one exception the user asked for).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dialog/messages.h"
#include "core/res/string_table.h"

namespace gimbal {

struct MessageBoxRequest {
    std::string text;     // the tool's own fixed or string-table text
    std::string caption;  // empty: the application's title
    std::string detail;   // the system's reason, where there is one
};

class View {
  public:
    virtual ~View() = default;

    // Log box (idc::LogText of the firmware page). `text` is the box's whole new
    // text, every line ended by "\n" (a box that needs other line ends makes
    // them); `entry` the entry just appended (empty when the box was cleared).
    // The box scrolls so that its last line is in view.
    virtual void ShowLog(std::string_view text, std::string_view entry) = 0;

    // Firmware page: idc::Progress and idc::PathDisplay.
    virtual void SetProgressRange(int lower, int upper) = 0;
    virtual void SetProgressPos(int pos) = 0;
    virtual void SetPathText(std::string_view path) = 0;
    virtual std::string PathText() const = 0;
    // The file-open dialog; false when the user cancels.
    virtual bool ChooseFirmwareFile(std::string_view filter, std::string* path) = 0;

    // Any control of any window, addressed by page and id.
    virtual void EnableControl(Page page, int id, bool enable) = 0;
    virtual void SetControlText(Page page, int id, std::string_view text) = 0;
    virtual void SetDlgItemInt(Page page, int id, int value) = 0;

    virtual void MessageBox(const MessageBoxRequest& request) = 0;
    // `question` with Yes and No, No the default; true for Yes.
    virtual bool AskYesNo(std::string_view question) = 0;

    // idc::TabControl: item `index` reads `text`.
    virtual void SetTabText(int index, std::string_view text) = 0;
    // The page of tab `index` is shown, the other two hidden.
    virtual void ShowPage(int index) = 0;
    // Wide: the whole window with the help panel on the right; narrow: cut at
    // idc::Separator. The first call fixes both widths from the window's size
    // then; later calls change only the size, never the position.
    virtual void ShowHelpPanel(bool wide) = 0;
    // idc::HelpPanel: the joystick steps in `language`, picture included.
    virtual void WriteHelpText(Language language) = 0;
    // idc::Language (and any menu that switches the language)
    // marks `language` without switching again.
    virtual void ShowLanguage(Language language) = 0;

    // idc::PortList: the names in the order given, entry
    // `selected` selected (-1: none).
    virtual void SetPortList(const std::vector<std::string>& names, int selected) = 0;
    virtual std::optional<std::string> SelectedPort() const = 0;
};

}  // namespace gimbal
