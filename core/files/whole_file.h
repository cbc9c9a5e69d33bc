#pragma once
// Small text files read whole and written so that a reader sees the old
// contents or the new, never a part: the catalogue, its keys and signature.
#include <cstdint>
#include <string>
#include <string_view>

namespace gimbal {

// Reads the regular file at `path` (UTF-8) into `bytes`; refuses one larger
// than `max_bytes`. Empty on success, else the reason.
std::string ReadWholeFile(const std::string& path, std::uintmax_t max_bytes, std::string& bytes);

// Writes `bytes` to a new file in `path`'s folder, flushes it to the disk,
// and renames it over `path`. An interrupted write leaves `path` as it was
// (and at most a stray "NAME.tmp-..." beside it). `private_file`: readable
// by the owner alone, for a secret key. Empty on success, else the reason.
std::string ReplaceFileAtomically(const std::string& path, std::string_view bytes,
                                  bool private_file = false);

}  // namespace gimbal
