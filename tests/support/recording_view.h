/*
 * Stands in for the window with public members: calls that show something store their arguments,
 * and calls that ask something are answered from members a test can set beforehand. Some members
 * hold just the latest value, while lists such as progress_history and boxes grow in call order,
 * so both the final screen and the way to it can be checked. The path text and the port selection
 * go both ways: what the core sets is what it reads back, unless the test changes it in between.
 */
#pragma once
// A View that remembers what the core showed, for assertions.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/dialog/view.h"

namespace gimbal::testing {

class RecordingView : public View {
  public:
    void ShowLog(std::string_view text, std::string_view entry) override {
        log_text = text;
        // An empty text leaves the log blank and adds no entry, so entries still holds the earlier
        // ones after log_text is emptied.
        if (!text.empty()) entries.emplace_back(entry);
    }
    void SetProgressRange(int lower, int upper) override { progress_range = {lower, upper}; }
    void SetProgressPos(int pos) override {
        progress_pos = pos;
        progress_history.push_back(pos);
    }
    void SetPathText(std::string_view path) override { path_text = path; }
    std::string PathText() const override { return path_text; }
    bool ChooseFirmwareFile(std::string_view filter, std::string* path) override {
        last_filter = filter;
        // With no file set this acts as a cancelled dialog: path stays untouched, though the
        // filter is already recorded. A set next_file is not used up, so later calls get it again.
        if (!next_file) return false;
        *path = *next_file;
        return true;
    }
    void EnableControl(Page page, int id, bool enable) override { enabled[{page, id}] = enable; }
    void SetControlText(Page page, int id, std::string_view text) override {
        texts[{page, id}] = text;
    }
    void SetDlgItemInt(Page page, int id, int value) override { ints[{page, id}] = value; }
    void MessageBox(const MessageBoxRequest& request) override { boxes.push_back(request); }
    bool AskYesNo(std::string_view question) override {
        questions.emplace_back(question);
        return answer_yes;
    }
    void SetPortList(const std::vector<std::string>& names, int selected) override {
        ports = names;
        selected_port = selected;
    }
    void SetTabText(int index, std::string_view text) override { tab_texts[index] = text; }
    void ShowPage(int index) override { shown_page = index; }
    void ShowHelpPanel(bool wide) override { widths.push_back(wide); }
    void WriteHelpText(Language language) override { help_texts.push_back(language); }
    void ShowLanguage(Language language) override { selector = language; }
    std::optional<std::string> SelectedPort() const override {
        // The initial -1 and an index past the list both mean no selection: with one port, 0 gives
        // its name and 1 gives nullopt.
        if (selected_port < 0 || selected_port >= static_cast<int>(ports.size()))
            return std::nullopt;
        return ports[static_cast<std::size_t>(selected_port)];
    }

    // Enabled unless the core disabled it.
    bool IsEnabled(Page page, int id) const {
        auto it = enabled.find({page, id});
        return it == enabled.end() || it->second;
    }
    std::string Text(Page page, int id) const {
        auto it = texts.find({page, id});
        // Empty also when the text was never set; look in texts to tell the two apart.
        return it == texts.end() ? std::string() : it->second;
    }

    std::string log_text;
    std::vector<std::string> entries;
    std::pair<int, int> progress_range{0, 0};
    int progress_pos = 0;
    std::vector<int> progress_history;
    std::string path_text;
    std::optional<std::string> next_file;  // what the file dialog answers
    std::string last_filter;
    std::map<std::pair<Page, int>, bool> enabled;
    std::map<std::pair<Page, int>, std::string> texts;
    std::map<std::pair<Page, int>, int> ints;
    std::vector<MessageBoxRequest> boxes;
    std::vector<std::string> questions;
    bool answer_yes = false;  // what every question is answered
    std::vector<std::string> ports;
    int selected_port = -1;
    std::map<int, std::string> tab_texts;
    int shown_page = 0;
    std::vector<bool> widths;          // every ShowHelpPanel, true for wide
    std::vector<Language> help_texts;  // every rewrite of the help panel
    std::optional<Language> selector;  // what the language selector marks
};

}  // namespace gimbal::testing
