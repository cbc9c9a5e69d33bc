#include "core/firmware/version_text.h"

#include <cstdio>

namespace gimbal {

std::string VersionText(double version) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", version);
    return text;
}

}  // namespace gimbal
