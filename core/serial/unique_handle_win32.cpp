/*
 * Closes Win32 handles and registry keys when their owner drops or replaces them, the old one
 * first.
 */
#include "core/serial/unique_handle_win32.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace gimbal {

void* UniqueHandle::Normal(void* handle) {
    return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

void UniqueHandle::reset(void* handle) {
    // `handle` must differ from the one held, which is closed here.
    if (handle_ != nullptr) CloseHandle(handle_);
    handle_ = Normal(handle);
}

void UniqueRegKey::reset(void* key) {
    if (key_ != nullptr) RegCloseKey(static_cast<HKEY>(key_));
    key_ = key;
}

}  // namespace gimbal
