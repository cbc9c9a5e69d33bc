#pragma once
// A hardware or firmware version as the tool writes it everywhere: three
// decimals, as the log's version line shows it ("1.004"). Reports, JSON and
// the web page compare versions by this text.
#include <string>

namespace gimbal {

std::string VersionText(double version);

}  // namespace gimbal
