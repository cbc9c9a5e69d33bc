#pragma once
// Declares gimbalctl's options on a CLI11 subcommand. A value is checked as it
// is stored; the first refusal is kept as the one line the user reads.
#include <CLI/CLI.hpp>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gimbalctl {

// The group that marks an option which may be given more than once.
inline constexpr std::string_view kRepeatableGroup = "repeatable";

class Declarer {
  public:
    // Returns the reason when the value is not acceptable.
    using Apply = std::function<std::optional<std::string>(const std::string& value)>;

    Declarer(CLI::App& app, std::optional<std::string>& refusal) : app_(app), refusal_(refusal) {}

    // The group the following options are listed under.
    void SetGroup(std::string group) { group_ = std::move(group); }

    // A value option. A repeatable one collects its values in order; any
    // other given twice is refused, as the user cannot mean both.
    CLI::Option* Value(const std::string& name, const std::string& value,
                       const std::string& description, Apply apply, bool repeatable = false) {
        std::function<void(const std::vector<std::string>&)> store =
            [&refusal = refusal_, name, repeatable,
             apply = std::move(apply)](const std::vector<std::string>& values) {
                if (!repeatable && values.size() > 1) {
                    const std::string reason = "given more than once";
                    if (!refusal) refusal = "option '" + name + "' " + reason;
                    throw CLI::ValidationError(name, reason);
                }
                for (const std::string& v : values) {
                    if (auto reason = apply(v)) {
                        if (!refusal) refusal = "option '" + name + "': " + *reason;
                        throw CLI::ValidationError(name, *reason);
                    }
                }
            };
        CLI::Option* option = app_.add_option_function(name, store, description);
        option->type_name(value)->expected(1)->allow_extra_args(false);
        option->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        Group(option, repeatable);
        return option;
    }

    CLI::Option* Flag(const std::string& name, const std::string& description,
                      std::function<void()> apply) {
        std::function<void(std::int64_t)> set = [apply = std::move(apply)](std::int64_t count) {
            if (count > 0) apply();
        };
        CLI::Option* option = app_.add_flag_function(name, set, description);
        option->disable_flag_override();
        Group(option, false);
        return option;
    }

    // The words that are not options; `value` names them in the usage.
    void Operands(std::vector<std::string>& operands, const std::string& value) {
        app_.add_option("operands", operands)->type_name(value);
        // Never filled (the operands take every word), it keeps "--" with the
        // subcommand: the parser hands what follows "--" back to the top
        // level once every positional has its words.
        app_.add_option("after-operands")->expected(1)->group("");
    }

  private:
    void Group(CLI::Option* option, bool repeatable) {
        if (!group_.empty())
            option->group(group_);
        else if (repeatable)
            option->group(std::string(kRepeatableGroup));
    }

    CLI::App& app_;
    std::optional<std::string>& refusal_;
    std::string group_;
};

}  // namespace gimbalctl
