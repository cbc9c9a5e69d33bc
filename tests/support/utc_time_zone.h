#pragma once
// Time stamps in the log are local time; tests that compare them run in UTC.
#include <cstdlib>
#include <ctime>

namespace gimbal::testing {

inline void UseUtcTimeZone() {
#ifdef _WIN32
    _putenv_s("TZ", "UTC");
    _tzset();
#else
    setenv("TZ", "UTC", 1);
    tzset();
#endif
}

}  // namespace gimbal::testing
