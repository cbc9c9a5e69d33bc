#pragma once
// Small firmware files made byte by byte, for the loader and upgrade tests:
// an image area of recognisable bytes behind a 16- or 32-byte trailer whose
// every field the test chooses. Written into a private temporary directory.
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace gimbal::testing {

using Bytes = std::vector<std::uint8_t>;

// Image bytes that differ from packet to packet and board to board, so a
// packet sent from the wrong offset shows.
inline Bytes PatternImage(std::uint32_t size, std::uint8_t salt = 0) {
    Bytes image(size);
    for (std::uint32_t i = 0; i < size; ++i)
        image[i] = static_cast<std::uint8_t>((i * 7u + i / 1056u * 13u + salt * 101u) & 0xFF);
    return image;
}

struct SingleTrailer {
    std::string_view brand = "zevra";
    std::uint8_t selector = 0xFF;
    std::uint8_t tag = 0x10;
    std::array<std::uint8_t, 4> version{1, 5, 2, 10};
};

// Image area of `image_size` bytes, then the 16-byte trailer.
inline Bytes SingleImageFile(std::uint32_t image_size, const SingleTrailer& t = {}) {
    Bytes file = PatternImage(image_size);
    Bytes trailer(16, 0x5A);  // bytes 5..9 are not read: anything goes
    for (std::size_t i = 0; i < 5 && i < t.brand.size(); ++i)
        trailer[i] = static_cast<std::uint8_t>(t.brand[i]);
    trailer[10] = t.selector;
    trailer[11] = t.tag;
    for (std::size_t i = 0; i < 4; ++i) trailer[12 + i] = t.version[i];
    file.insert(file.end(), trailer.begin(), trailer.end());
    return file;
}

struct ImagesTrailer {
    std::string_view brand = "zevra";
    std::uint8_t selector = 3;  // board count
    std::uint8_t tag = 0x20;
    std::array<std::uint8_t, 4> version{1, 5, 2, 10};
    // Sizes written into the trailer; empty: the real sizes of the images.
    std::vector<std::uint32_t> declared_sizes{};
};

inline void PutLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// ID1, ID2, ID3 images of the given sizes back to back, then the 32-byte trailer.
inline Bytes ThreeImageFile(std::array<std::uint32_t, 3> sizes, const ImagesTrailer& t = {}) {
    Bytes file;
    for (std::size_t board = 0; board < 3; ++board) {
        const Bytes image = PatternImage(sizes[board], static_cast<std::uint8_t>(board + 1));
        file.insert(file.end(), image.begin(), image.end());
    }
    Bytes trailer(32, 0xA5);
    for (std::size_t i = 0; i < 5 && i < t.brand.size(); ++i)
        trailer[i] = static_cast<std::uint8_t>(t.brand[i]);
    for (std::size_t board = 0; board < 3; ++board)
        PutLe32(&trailer[8 + 4 * board],
                t.declared_sizes.empty() ? sizes[board] : t.declared_sizes[board]);
    trailer[26] = t.selector;
    trailer[27] = t.tag;
    for (std::size_t i = 0; i < 4; ++i) trailer[28 + i] = t.version[i];
    file.insert(file.end(), trailer.begin(), trailer.end());
    return file;
}

// A directory of its own under the system's temporary directory, removed
// with everything in it when the object goes.
class TempDir {
  public:
    TempDir() {
#ifdef _WIN32
        // No mkdtemp: try random names until one is a new directory.
        std::random_device random;
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const std::filesystem::path candidate = std::filesystem::temp_directory_path() /
                                                    ("gimbal-test-" + std::to_string(random()));
            std::error_code error;
            if (std::filesystem::create_directory(candidate, error)) path_ = candidate;
        }
#else
        std::string pattern =
            (std::filesystem::temp_directory_path() / "gimbal-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
#endif
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const {
        return path_;
    }

    // Writes `bytes` to `name` in the directory; returns the full path.
    std::string Write(const std::string& name, const Bytes& bytes) const {
        const std::filesystem::path file = path_ / name;
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        return file.string();
    }

  private:
    std::filesystem::path path_;
};

}  // namespace gimbal::testing
