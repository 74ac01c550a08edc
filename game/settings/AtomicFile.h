#pragma once
// Whole-file replacement that never leaves a half-written file behind: the bytes go to a
// temporary file in the same folder, are flushed to disk, and the temporary file is renamed
// over the target. A reader (or the next start after a crash) sees the old file or the new
// one, never a mix.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace game {

// Writes `bytes` as the whole content of `path`, creating the file and its folder when
// missing. On failure returns false, sets `error` and leaves any earlier file as it was.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error);

// Reads a whole file of at most `maximumSize` bytes. None when it cannot be opened or read,
// or is larger, with the reason in `error`.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, size_t maximumSize, std::string& error);

}  // namespace game
