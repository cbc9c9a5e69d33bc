#pragma once
// Every period and time-out of the tool, in one place.
#include <chrono>

namespace gimbal::timing {

inline constexpr std::chrono::milliseconds kUpgradeTick{50};         // timer 1
inline constexpr std::chrono::milliseconds kReceivePoll{5};          // timer 2
inline constexpr std::chrono::milliseconds kCalibrationTick{300};    // timer 3 (attitude page)
inline constexpr std::chrono::milliseconds kConnectTimeout{5000};    // timer 5, first tick only
inline constexpr std::chrono::milliseconds kServedPacketPause{150};  // receive pause after a packet
inline constexpr std::chrono::milliseconds kWriteTimeout{5000};      // a write may take this long
inline constexpr std::chrono::milliseconds kWatcherStop{100};  // close ends the watcher within
inline constexpr std::chrono::milliseconds kReplyWait{3000};   // gimbalctl calibrate
// An upgrade ends when the gimbal keeps it alive this long (plus one packet
// pause) without going further: repeating one packet request, or relay
// reports that never reach the end. Any step beyond the furthest packet or
// report so far starts it again, and a run has at most 3 x 257 such steps, so
// every upgrade ends.
inline constexpr std::chrono::milliseconds kNoProgressLimit{60'000};

inline constexpr int kWatchdogTicks = 420;    // 21 s of timer 1 without progress
inline constexpr int kStartCommandEvery = 5;  // ticks of timer 1 between start commands
inline constexpr int kCalibrationTicks = 10;  // ticks of timer 3 before a timed request fails

}  // namespace gimbal::timing
