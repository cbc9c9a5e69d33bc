// The joystick steps a guide walks through: their texts are the help panel's
// numbered steps, and each runs the command its text asks for.
#include "core/calibration/joystick_steps.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace gimbal {
namespace {

constexpr std::string_view kBlanks = " \n";

// The help prose is its title and the steps' texts, each on a line of its
// own, in order, and nothing else: a step changed on one side only, or one
// missing, fails here.
TEST(JoystickSteps, AreTheHelpTextsNumberedStepsInBothLanguages) {
    const struct {
        Language language;
        std::string_view title;
    } cases[] = {{Language::English, "Calibration of the joystick"},
                 {Language::Chinese, "摇杆校准步骤："}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const std::string prose = std::string(LoadString(StringId::joystick_help, c.language)) +
                                  std::string(LoadString(StringId::joystick_help_save, c.language));
        std::string rest;
        std::size_t at = 0;
        for (const JoystickStep& step : JoystickSteps()) {
            const std::string_view text = LoadString(step.text, c.language);
            SCOPED_TRACE(text);
            ASSERT_FALSE(text.empty());
            const std::size_t found = prose.find(text, at);
            ASSERT_NE(found, std::string::npos);
            EXPECT_TRUE(found > 0 && prose[found - 1] == '\n');
            const std::size_t after = prose.find_first_not_of(' ', found + text.size());
            EXPECT_TRUE(after == std::string::npos || prose[after] == '\n');
            rest += prose.substr(at, found - at);
            at = found + text.size();
        }
        rest += prose.substr(at);
        EXPECT_EQ(rest.substr(0, rest.find('\n')), c.title);
        EXPECT_EQ(rest.find_first_not_of(kBlanks, c.title.size()), std::string::npos) << rest;
    }
}

TEST(JoystickSteps, EachRunsTheCommandItsTextAsksFor) {
    std::vector<std::string_view> runs;
    for (const JoystickStep& step : JoystickSteps())
        runs.push_back(step.command != nullptr ? step.command->name : "");
    EXPECT_EQ(runs,
              (std::vector<std::string_view>{"", "joystick-middle", "joystick-up", "joystick-down",
                                             "joystick-left", "joystick-right", "joystick-save"}));
    // The range a reading is judged by is the one the step's text gives.
    for (const JoystickStep& step : JoystickSteps()) {
        if (step.command == nullptr || step.command->position.empty()) continue;
        for (const Language language : {Language::English, Language::Chinese}) {
            const std::string_view text = LoadString(step.text, language);
            SCOPED_TRACE(text);
            const std::string low = std::to_string(step.command->expected.low);
            const std::string high = std::to_string(step.command->expected.high);
            const std::size_t from = text.find(low);
            ASSERT_NE(from, std::string_view::npos);
            EXPECT_NE(text.find(high, from + low.size()), std::string_view::npos);
        }
    }
}

}  // namespace
}  // namespace gimbal
