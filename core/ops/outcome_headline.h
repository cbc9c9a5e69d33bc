#pragma once
// An upgrade's ending in a few words, in the interface's language: what the
// web page shows under the progress bar. The outcome table's own texts are
// gimbalctl's English sentences with their details; these are headlines.
#include <string_view>

#include "core/ops/outcomes.h"
#include "core/res/string_table.h"

namespace gimbal {

std::string_view OutcomeHeadline(UpgradeOutcome outcome, Language language);

}  // namespace gimbal
