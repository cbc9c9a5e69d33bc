// The dialog decisions both windows render: the Help button's state, label
// and window width, the tab change that narrows the window, and the language
// switch over the tab items, the Help button and the help panel.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/calibration/commands.h"
#include "core/dialog/calibration_buttons.h"
#include "tests/support/presenter_bench.h"

namespace gimbal {
namespace {

using testing::PresenterBench;

class MainWindowCoreTest : public ::testing::Test {
  protected:
    std::string HelpLabel() const { return bench.view.Text(Page::CalibrBotton, idc::Help); }
    // The width the last action asked for, if it asked for one.
    std::optional<bool> TakeWidth() {
        std::optional<bool> last;
        if (!bench.view.widths.empty()) last = bench.view.widths.back();
        bench.view.widths.clear();
        return last;
    }

    PresenterBench bench;
};

struct LanguageCase {
    std::uint8_t language;
    const char* hidden;  // the label while narrow: the next click widens
    const char* shown;
    const char* tabs[3];
};
const LanguageCase kLanguages[] = {
    {LANG_ENGLISH,
     "Help>>",
     "Help<<",
     {"Firmware Upgrade", "Attitude Calibration", "Calibration Joystick"}},
    {LANG_CHINESE, "帮助>>", "帮助<<", {"固件升级", "姿态校正", "五向键校准"}},
};

TEST_F(MainWindowCoreTest, HelpFlipsLabelAndWidthTogetherInEitherLanguage) {
    for (const LanguageCase& c : kLanguages) {
        SCOPED_TRACE(static_cast<int>(c.language));
        PresenterBench fresh;
        auto& view = fresh.view;
        // Start-up fixes the widths by asking for the narrow window once.
        fresh.core->InitMainWindow(c.language);
        EXPECT_EQ(view.widths, std::vector<bool>{false});
        EXPECT_EQ(view.Text(Page::CalibrBotton, idc::Help), c.hidden);
        EXPECT_EQ(fresh.core->help_shown(), 0);

        fresh.core->OnTcnSelchangeTab(kJoystickTab);
        for (const bool wide : {true, false, true}) {
            fresh.core->OnBnClickedHelp();
            EXPECT_EQ(view.widths.back(), wide);
            EXPECT_EQ(view.Text(Page::CalibrBotton, idc::Help), wide ? c.shown : c.hidden);
            EXPECT_EQ(fresh.core->help_shown(), wide ? 1 : 0);
        }
        EXPECT_EQ(view.widths.size(), 4u);
        EXPECT_TRUE(view.boxes.empty());
    }
}

TEST_F(MainWindowCoreTest, LeavingTheJoystickTabNarrowsAndRelabels) {
    bench.core->InitMainWindow();
    TakeWidth();
    enum Action { tab0, tab1, tab2, help, no_tab };
    struct Step {
        Action action;
        std::optional<bool> resized;  // what the step asked of the width
        int page;                     // the page shown afterwards
        const char* label;
    };
    const Step steps[] = {
        {tab2, std::nullopt, 2, "Help>>"}, {help, true, 2, "Help<<"},
        {tab0, false, 0, "Help>>"},        {tab2, std::nullopt, 2, "Help>>"},
        {help, true, 2, "Help<<"},         {tab1, false, 1, "Help>>"},
        {tab0, false, 0, "Help>>"},        {tab2, std::nullopt, 2, "Help>>"},
        {help, true, 2, "Help<<"},         {help, false, 2, "Help>>"},
        {help, true, 2, "Help<<"},         {no_tab, std::nullopt, 2, "Help<<"},
    };
    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(n++);
        switch (step.action) {
            case tab0:
            case tab1:
            case tab2:
                bench.core->OnTcnSelchangeTab(static_cast<int>(step.action));
                EXPECT_EQ(bench.core->current_tab(), static_cast<int>(step.action));
                break;
            case help:
                bench.core->OnBnClickedHelp();
                break;
            case no_tab:
                // A selection of no item leaves page and width alone.
                bench.core->OnTcnSelchangeTab(-1);
                break;
        }
        EXPECT_EQ(TakeWidth(), step.resized);
        EXPECT_EQ(bench.view.shown_page, step.page);
        EXPECT_EQ(HelpLabel(), step.label);
        EXPECT_EQ(bench.core->help_shown(), std::string(step.label) == "Help<<" ? 1 : 0);
    }
}

TEST_F(MainWindowCoreTest, LanguageSwitchRelabelsTabsAndHelpAndKeepsTheState) {
    bench.core->InitMainWindow();
    ASSERT_EQ(bench.view.help_texts, std::vector<Language>{Language::English});
    bench.core->OnTcnSelchangeTab(kJoystickTab);
    bench.core->OnBnClickedHelp();
    TakeWidth();
    for (const LanguageCase& c : {kLanguages[1], kLanguages[0], kLanguages[1]}) {
        SCOPED_TRACE(static_cast<int>(c.language));
        bench.core->SetLanguage(c.language);
        const Language language = LanguageFromId(c.language);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(bench.view.tab_texts[i], c.tabs[i]);
        EXPECT_EQ(bench.view.tab_texts.size(), 3u);
        EXPECT_EQ(HelpLabel(), c.shown);
        EXPECT_EQ(bench.view.help_texts.back(), language);
        EXPECT_EQ(bench.view.selector, language);
        // Texts only: the window stays wide on the joystick page.
        EXPECT_FALSE(TakeWidth().has_value());
        EXPECT_EQ(bench.view.shown_page, kJoystickTab);
        EXPECT_EQ(bench.core->current_tab(), kJoystickTab);
        EXPECT_EQ(bench.core->help_shown(), 1);
    }
    // The next click narrows from the kept state, in the language now current.
    bench.core->OnBnClickedHelp();
    EXPECT_EQ(TakeWidth(), false);
    EXPECT_EQ(HelpLabel(), "帮助>>");
}

TEST_F(MainWindowCoreTest, CommandRowsNameEachCommandAndNothingElse) {
    // WM_SEND_COMMAND's wParam: a button's row, read back by the main window.
    const auto commands = CalibrationCommands();
    for (const CalibrationCommand& command : commands)
        EXPECT_EQ(CommandAtRow(CommandRow(command)), &command) << command.name;
    EXPECT_EQ(CommandAtRow(commands.size()), nullptr);
    EXPECT_EQ(CommandAtRow(~std::uintptr_t{0}), nullptr);
}

}  // namespace
}  // namespace gimbal
