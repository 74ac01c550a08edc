#pragma once
// Whole-file replacement that never leaves a half-written file behind: the bytes go to a
// temporary file in the same folder, are flushed to disk, and the temporary file is renamed
// over the target. A reader (or the next start after a crash) sees the old file or the new
// one, never a mix.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// Writes `bytes` as the whole content of `path`, creating the file and its folder when
// missing. On failure returns false, sets `error` and leaves any earlier file as it was.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error);

// Reads a whole regular file of at most `maximumSize` bytes. None when it cannot be opened or
// read, is larger, or is anything but a regular file (a FIFO, a device, a folder), with the
// reason in `error`. Never waits for a writer.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, size_t maximumSize, std::string& error);

// Removes what an interrupted write of `path` left behind: the temporary files of
// WriteFileAtomically in its folder (regular files named by its pattern, nothing else).
// Returns the paths removed.
std::vector<std::filesystem::path> RemoveLeftoverTemporaryFiles(const std::filesystem::path& path);

// Renames `path` to "<path>.<label>-<local time as 20261223T101500>" (with "-2", "-3", ...
// when that name is taken), so that a file the game cannot use is kept instead of being
// replaced. Returns the new path, or none with the reason in `error`.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& path, std::string_view label,
                                               std::string& error);

}  // namespace game
