/*
 * Matches a whole name against a pattern in which '?' stands for one character and '*' for any
 * run, even an empty one, without recursion.
 */
#include <string_view>

#include "apps/gimbalctl/port_watcher.h"

namespace gimbalctl {

bool MatchesPattern(std::string_view pattern, std::string_view name) {
    // Greedy with one backtrack point: the last '*' seen.
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = std::string_view::npos;
    std::size_t resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // The star first takes nothing; `resume` notes where its run ends.
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            // On a mismatch the last star takes one character more. For "tty*0" and "tty00", the
            // pattern ends after the first 0, so the star takes that one and the second 0 matches.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace gimbalctl
