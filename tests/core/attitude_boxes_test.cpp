// The attitude page's green/red rule over its six boxes, read from the
// texts the boxes show.
#include "core/dialog/attitude_boxes.h"

#include <gtest/gtest.h>

#include "tests/support/attitude_box_cases.h"

namespace gimbal {
namespace {

// Ids 1012 to 1014 are the acc boxes and 1015 to 1017 the gyro boxes, so i picks both the id and
// the expected colour; the trace names the case that failed.
TEST(AttitudeBoxes, ColoursTheSixBoxes) {
    for (const testing::AttitudeBoxCase& c : testing::kAttitudeBoxCases) {
        SCOPED_TRACE(c.Name());
        const AttitudeBoxTexts texts{{c.acc[0], c.acc[1], c.acc[2]},
                                     {c.gyro[0], c.gyro[1], c.gyro[2]}};
        for (int i = 0; i < 3; ++i) {
            const auto at = static_cast<std::size_t>(i);
            EXPECT_EQ(AttitudeBoxColour(1012 + i, texts), c.acc_colour[at]) << "acc " << i;
            EXPECT_EQ(AttitudeBoxColour(1015 + i, texts), c.gyro_colour[at]) << "gyro " << i;
        }
    }
}

// 1011 and 1018 sit just outside the coloured range 1012 to 1017, so an off-by-one at either end
// shows.
TEST(AttitudeBoxes, OtherControlsAreNotColoured) {
    const AttitudeBoxTexts texts{};
    for (const int id : {1002, 1008, 1011, 1018, 1030})
        EXPECT_EQ(AttitudeBoxColour(id, texts), std::nullopt) << id;
}

}  // namespace
}  // namespace gimbal
