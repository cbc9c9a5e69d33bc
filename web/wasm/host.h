#pragma once
// What the binding asks of the JavaScript that hosts it: the page gives the
// real serial port and the browser's timers, the Node tests a virtual clock.
// Every call returns at once; none calls back into the binding.
#include <cstdint>

extern "C" {
// Hands `count` bytes to the serial port's writer (queued in order).
void gimbal_host_write(const std::uint8_t* bytes, int count);
// Starts or restarts the periodic timer `id`; it calls gimbal_timer(id).
void gimbal_host_set_timer(int id, int period_ms);
// Stops timer `id`; no tick of it comes afterwards.
void gimbal_host_kill_timer(int id);
// One event as a JSON document (UTF-8): log entries, progress, ends.
void gimbal_host_event(const char* json);
// True while the host's serial port is open.
int gimbal_host_port_open(void);
}
