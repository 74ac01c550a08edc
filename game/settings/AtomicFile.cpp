/*
 * Files are written, read, cleaned up and set aside through POSIX calls and std::filesystem. A
 * write creates the folder, fills a temporary file, flushes and closes it, and touches the target
 * only in the final rename. The writer and the cleanup share TemporaryNamePrefix, so they agree on
 * which names are leftovers. The cleanup cannot tell an abandoned temporary file from one in use,
 * so it must not run during a write of the same path.
 */
#include "game/settings/AtomicFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <cstring>
#include <system_error>
#include <vector>

namespace game {
namespace {

// Must follow the failed call directly, before another call can change errno.
std::string ErrnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

// The temporary files of a write of `path` are named ".<name>." and six characters.
std::string TemporaryNamePrefix(const std::filesystem::path& path) { return "." + path.filename().string() + "."; }

// write may accept fewer bytes than offered, so the loop drops what was taken and offers the rest:
// of 10000 bytes with 4096 accepted, 5904 remain for the next round. On false, errno still holds
// the reason.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            // A signal arrived before anything was written; the same bytes are offered again.
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error) {
    namespace fs = std::filesystem;
    fs::path folder = path.parent_path();
    // A bare file name has an empty parent path, which stands for the current folder.
    if (folder.empty()) folder = ".";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        error = "cannot create " + folder.string() + ": " + ec.message();
        return false;
    }

    // The temporary file shares the target's folder because rename cannot cross file systems.
    std::string pattern = (folder / (TemporaryNamePrefix(path) + "XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    // mkstemp replaces the six X characters in place, so it needs a writable, null-terminated
    // buffer.
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        error = ErrnoText("cannot create a temporary file in " + folder.string());
        return false;
    }
    std::string temporary(name.data());

    bool ok = WriteAll(fd, bytes);
    if (!ok) error = ErrnoText("cannot write " + temporary);
    // The data must reach the disk before the rename; otherwise a crash could leave the new name
    // on content that was never stored.
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        error = ErrnoText("cannot flush " + temporary);
    }
    // The descriptor is closed even after a failure, but an earlier error keeps its place in the
    // message.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = ErrnoText("cannot close " + temporary);
    }
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        error = ErrnoText("cannot replace " + path.string());
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }

    // Make the rename itself durable; a folder that cannot be opened or synced is no failure
    // of the write, which has already happened.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, size_t maximumSize, std::string& error) {
    // Opened without waiting and checked before the first read: opening a FIFO for reading
    // would wait for a writer for ever, and reading a device need never end.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = ErrnoText("cannot open " + path.string());
        return std::nullopt;
    }
    // Closes the descriptor on every way out of the function.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    // Asking the open descriptor, not the path, makes the check apply to the very file that is
    // read, even if the path is replaced meanwhile.
    if (::fstat(fd, &info) != 0) {
        error = ErrnoText("cannot read " + path.string());
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        error = path.string() + " is not a regular file";
        return std::nullopt;
    }
    std::string content;
    char chunk[4096];
    while (true) {
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            error = ErrnoText("cannot read " + path.string());
            return std::nullopt;
        }
        if (got == 0) return content;
        // The limit counts bytes actually read, so it also holds for a file that grows during the
        // read. Exactly maximumSize bytes pass; one more is refused before it is appended.
        if (content.size() + static_cast<size_t>(got) > maximumSize) {
            error = path.string() + " is larger than " + std::to_string(maximumSize) + " bytes";
            return std::nullopt;
        }
        content.append(chunk, static_cast<size_t>(got));
    }
}

// For a file named "profile" the prefix is ".profile.", so ".profile.a1B2c3" is a candidate and
// ".profile.old" is not.
std::vector<std::filesystem::path> RemoveLeftoverTemporaryFiles(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    std::vector<fs::path> removed;
    fs::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    const std::string prefix = TemporaryNamePrefix(path);
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // mkstemp's names: the prefix and six letters or digits, nothing else of the user's.
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        if (!std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                         [](unsigned char c) { return std::isalnum(c); }))
            continue;
        std::error_code typeError;
        // is_regular_file follows links, so a link to a regular file has to be ruled out
        // separately.
        if (!it->is_regular_file(typeError) || it->is_symlink(typeError)) continue;
        std::error_code removeError;
        // A file that cannot be removed is just left out of the result.
        if (fs::remove(it->path(), removeError)) removed.push_back(it->path());
    }
    return removed;
}

std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& path, std::string_view label,
                                               std::string& error) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%S", &local);
    const std::string base = path.string() + "." + std::string(label) + "-" + stamp;
    // The first try has no number and the last ends in "-100"; only a taken name leads to another
    // try.
    for (int attempt = 1; attempt <= 100; ++attempt) {
        std::string target = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        // Never over an earlier file set aside in the same second.
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return target;
        if (errno == EEXIST) continue;
        if (errno == EINVAL || errno == ENOSYS) {
            // A file system without the no-replace flag: look first, then rename.
            std::error_code ec;
            // symlink_status looks at the link itself, so a dangling link also counts as a taken
            // name.
            if (std::filesystem::exists(std::filesystem::symlink_status(target, ec))) continue;
            if (::rename(path.c_str(), target.c_str()) == 0) return target;
        }
        error = ErrnoText("cannot rename " + path.string());
        return std::nullopt;
    }
    error = "too many files named " + base;
    return std::nullopt;
}

}  // namespace game
