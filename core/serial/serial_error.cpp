/*
 * Joins an error's system message and hint into one text.
 */
#include "core/serial/serial_error.h"

namespace gimbal {

std::string SerialError::Describe() const {
    std::string text = os_text;
    if (!hint.empty()) {
        // A hint alone gets no leading line break.
        if (!text.empty()) text += "\n";
        text += hint;
    }
    return text;
}

}  // namespace gimbal
