/*
 * Picks a reading box's colour from the texts the boxes hold now: a gyro box is judged by its own
 * number, an accelerometer box by all three axes together.
 */
#include "core/dialog/attitude_boxes.h"

#include <cstddef>

#include "core/dialog/messages.h"

namespace gimbal {

std::optional<BoxColour> AttitudeBoxColour(int control_id, const AttitudeBoxTexts& texts) {
    // The ids must run consecutively from X to Z, since the difference is the array index.
    if (control_id >= idc::GyroX && control_id <= idc::GyroZ)
        return GyroColour(
            ReadBoxInt(texts.gyro[static_cast<std::size_t>(control_id - idc::GyroX)]));
    if (control_id >= idc::AccX && control_id <= idc::AccZ) {
        const std::array<int, 3> acc = {ReadBoxInt(texts.acc[0]), ReadBoxInt(texts.acc[1]),
                                        ReadBoxInt(texts.acc[2])};
        return AccColour(static_cast<std::size_t>(control_id - idc::AccX), acc);
    }
    return std::nullopt;
}

}  // namespace gimbal
