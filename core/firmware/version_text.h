#pragma once
// Hardware and firmware versions, the one place that knows how they are
// written: three decimals, as the log's version line shows them ("1.004").
// Reports, JSON, the catalogue and the web page compare versions by this text;
// the catalogue counts them in thousandths.
#include <optional>
#include <string>
#include <string_view>

namespace gimbal {

// As the file's trailer and the gimbal's reply give them: a version is
// whole + thousandths / 1000, and either part may be negative.
std::string VersionText(double version);
// A version counted in thousandths: 1005 is "1.005", -995 is "-0.995".
std::string VersionText(int thousandths);
// "1.005", "-1.000": digits, a point, exactly three digits; the thousandths.
std::optional<int> ParseVersionText(std::string_view text);

// Versions in thousandths, as the file's bytes and the gimbal's reply give
// them: 1.005 is 1005, whole -1 with thousandths 5 is -995.
int VersionFromBytes(int whole, int thousandths);
// The version a reply's double stands for, in thousandths.
int VersionFromReply(double version);

}  // namespace gimbal
