#pragma once
// The command line's options for a simulated gimbal: faults and readings.
#include "sim/simulated_gimbal.h"

namespace gimbalctl {

class Declarer;

using gimbal::sim::SimulatedGimbal;
using gimbal::sim::SimulationOptions;

// Registers --refuse, --silent, --erase-fail, --corrupt, --corrupt-frames, --drop, --noise,
// --stall-after, --stall-ms, --hangup-after, --seed and --no-pace, and the
// readings: --gyro X,Y,Z, --acc X,Y,Z, --joystick MIDDLE1,MIDDLE2,UP,DOWN,LEFT,RIGHT
// --versions HW,FW (as 1.005,2.020) and --versions-after-upgrade HW,FW (read
// once an upgrade has completed).
void DeclareFaultOptions(Declarer& d, SimulationOptions& options);

}  // namespace gimbalctl
