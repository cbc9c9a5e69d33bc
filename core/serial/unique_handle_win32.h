#pragma once
// Win32 handles with one owner each: a kernel object (device, event), a
// registry key and an OVERLAPPED record with its event. Closed when the owner
// goes, moved and never copied. Typed without windows.h so that headers can
// hold them; the .cpp that closes them includes it.
#include <utility>

namespace gimbal {

class UniqueHandle {
  public:
    UniqueHandle() = default;
    // Both null and INVALID_HANDLE_VALUE mean "none", as the API returns either.
    explicit UniqueHandle(void* handle) : handle_(Normal(handle)) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    void* get() const { return handle_; }
    bool valid() const { return handle_ != nullptr; }
    explicit operator bool() const { return valid(); }

    void* release() { return std::exchange(handle_, nullptr); }
    void reset(void* handle = nullptr);

  private:
    static void* Normal(void* handle);
    void* handle_ = nullptr;
};

class UniqueRegKey {
  public:
    UniqueRegKey() = default;
    explicit UniqueRegKey(void* key) : key_(key) {}
    ~UniqueRegKey() { reset(); }
    UniqueRegKey(UniqueRegKey&& other) noexcept : key_(other.release()) {}
    UniqueRegKey& operator=(UniqueRegKey&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueRegKey(const UniqueRegKey&) = delete;
    UniqueRegKey& operator=(const UniqueRegKey&) = delete;

    void* get() const { return key_; }
    bool valid() const { return key_ != nullptr; }
    void* release() { return std::exchange(key_, nullptr); }
    void reset(void* key = nullptr);

  private:
    void* key_ = nullptr;
};

}  // namespace gimbal
