#pragma once
// How an upgrade's result becomes gimbalctl's exit status and its one-line
// reason on standard error. The one table every flashing subcommand uses.
#include <string>

#include "core/ops/outcomes.h"

namespace gimbalctl {

int ExitStatusFor(gimbal::UpgradeOutcome outcome);

// Why the upgrade did not complete, for "gimbalctl: <reason>"; empty for
// complete.
std::string DescribeResult(const gimbal::UpgradeResult& result);

}  // namespace gimbalctl
