#pragma once
// Whole-file replacement that never leaves a half-written file behind: the bytes go to a
// temporary file in the same folder, are flushed to disk, and the temporary file is renamed
// over the target. A reader (or the next start after a crash) sees the old file or the new
// one, never a mix.
//
// Only a regular file is ever replaced. A symbolic link is followed (through a chain of them)
// to the file it names, and that file is replaced, by a temporary file in its own folder: the
// link stays. A folder, FIFO, socket or device at the path (or at the end of its links) is an
// error and is left as it is.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace game {

// Writes `bytes` as the whole content of `path`, creating the file and its folder when
// missing. On failure returns false, sets `error` (one line) and leaves any earlier file as it
// was.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error);

// The file a write of `path` replaces or creates: `path` itself, or where its symbolic links
// lead (a dangling link: the missing file it names). None, with the reason in `error`, when
// anything but a regular file stands there, or the links go round in a loop.
std::optional<std::filesystem::path> SaveTarget(const std::filesystem::path& path, std::string& error);

// What WriteFileAtomically would meet, tried now: the folder is created when missing and a
// temporary file is made and removed beside the target. False, with the reason in `error`,
// when a write would fail there; for a file that is written only much later.
bool CheckWritable(const std::filesystem::path& path, std::string& error);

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

// A new folder of its own under the system's temporary folder (TMPDIR, else /tmp), removed
// with everything in it when the object goes, however the scope is left.
class TemporaryFolder {
public:
    // None, with the reason in `error`, when the temporary folder is missing, is no folder, or
    // the new one cannot be made there.
    static std::optional<TemporaryFolder> Make(const std::string& prefix, std::string& error);
    TemporaryFolder(TemporaryFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}
    TemporaryFolder& operator=(TemporaryFolder&&) = delete;
    ~TemporaryFolder();
    const std::filesystem::path& Path() const { return path_; }

private:
    explicit TemporaryFolder(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};

}  // namespace game
