/*
 * Opens, measures and reads a disk file through a Windows handle. Open turns a path down by its
 * attributes, then checks the opened handle's type and length before storing it; ReadAt fills the
 * caller's buffer in positioned chunks. Error codes of failed system calls become text through
 * SystemText and end up in reason_.
 */
#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>

#include <windows.h>

#include "core/files/readable_file.h"
#include "core/files/utf8_path.h"

namespace gimbal {
namespace {

std::string SystemText(DWORD error) {
    char* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address in
    // `text`, hence the cast and the LocalFree below.
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string result;
    if (length != 0 && text != nullptr) result.assign(text, length);
    if (text != nullptr) LocalFree(text);
    // System messages usually end with a period and a line break; without them the reason fits
    // inside a longer line.
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' ||
                               result.back() == ' ' || result.back() == '.'))
        result.pop_back();
    return result.empty() ? "system error " + std::to_string(error) : result;
}

std::string Refusal(std::string_view type) {
    if (type == "a directory") return std::generic_category().message(EISDIR);
    return "Is " + std::string(type) + ", not a regular file";
}

HANDLE AsHandle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

std::string_view NonRegularFileType(const std::string& utf8_path) {
    const DWORD attributes = GetFileAttributesW(PathFromUtf8(utf8_path).c_str());
    // Any failure to get the attributes gives the empty answer, not only a missing path; Open then
    // leaves it to CreateFileW to report.
    if (attributes == INVALID_FILE_ATTRIBUTES) return {};
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return "a directory";
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return "a device";
    return {};
}

ReadableFile::~ReadableFile() {
    Close();
}

void ReadableFile::Close() {
    if (handle_ != kNoHandle) CloseHandle(AsHandle(handle_));
    handle_ = kNoHandle;
    size_ = 0;
}

bool ReadableFile::Open(const std::string& utf8_path) {
    Close();
    if (const std::string_view type = NonRegularFileType(utf8_path); !type.empty()) {
        reason_ = Refusal(type);
        return false;
    }
    // Others may go on writing to the file, so it can shrink after its size was taken; without
    // FILE_SHARE_DELETE they cannot delete or rename it meanwhile.
    const HANDLE handle = CreateFileW(PathFromUtf8(utf8_path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        reason_ = SystemText(GetLastError());
        return false;
    }
    // A named pipe or a console (CON) opens like a file: only a disk file is one.
    const DWORD type = GetFileType(handle);
    LARGE_INTEGER length{};
    if (type != FILE_TYPE_DISK || !GetFileSizeEx(handle, &length)) {
        // Read before CloseHandle, which may overwrite it. It is used only when GetFileSizeEx
        // failed, since that call is skipped for other handle types.
        const DWORD error = GetLastError();
        CloseHandle(handle);
        reason_ = type == FILE_TYPE_PIPE   ? Refusal("a pipe")
                  : type != FILE_TYPE_DISK ? Refusal("a device")
                                           : SystemText(error);
        return false;
    }
    handle_ = reinterpret_cast<std::intptr_t>(handle);
    size_ = static_cast<std::uint64_t>(length.QuadPart);
    return true;
}

bool ReadableFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) {
    if (!is_open()) {
        reason_ = SystemText(ERROR_INVALID_HANDLE);
        return false;
    }
    std::size_t done = 0;
    while (done < out.size()) {
        const std::uint64_t at = offset + done;
        // Carries the 64-bit position in two halves: 0x100000005 becomes Offset 5 and OffsetHigh
        // 1.
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
        where.OffsetHigh = static_cast<DWORD>(at >> 32);
        const std::size_t left = out.size() - done;
        // ReadFile counts in 32 bits, so one call asks for at most 1 GiB and a larger buffer takes
        // several turns.
        const DWORD want = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        DWORD got = 0;
        if (!ReadFile(AsHandle(handle_), out.data() + done, want, &got, &where)) {
            const DWORD error = GetLastError();
            // A read at or past the end given an OVERLAPPED fails with this code; `got` is then 0,
            // and the check below reports the shortened file.
            if (error != ERROR_HANDLE_EOF) {
                reason_ = SystemText(error);
                return false;
            }
        }
        if (got == 0) {
            reason_ = "the file became shorter while it was read";
            return false;
        }
        done += got;
    }
    return true;
}

}  // namespace gimbal
