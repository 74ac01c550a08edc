#include "game/settings/AtomicFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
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

const char* KindOfFile(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    return "not a regular file";
}

// Follows symbolic links no further than the kernel would.
constexpr int MaximumLinks = 40;

}  // namespace

std::optional<std::filesystem::path> SaveTarget(const std::filesystem::path& path, std::string& error) {
    std::filesystem::path current = path;
    for (int links = 0;; ++links) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0) {
            // Nothing there yet (or a link to nothing): the save creates it.
            if (errno == ENOENT) return current;
            error = ErrnoText("cannot look at " + current.string());
            return std::nullopt;
        }
        if (S_ISREG(info.st_mode)) return current;
        if (!S_ISLNK(info.st_mode)) {
            std::string kind = KindOfFile(info.st_mode);
            if (kind.rfind("a ", 0) == 0) kind = "is " + kind + ", not a regular file";
            error = current == path ? current.string() + " " + kind
                                    : path.string() + " leads to " + current.string() + ", which " + kind;
            return std::nullopt;
        }
        if (links == MaximumLinks) {
            error = path.string() + " goes through more than " + std::to_string(MaximumLinks) + " symbolic links";
            return std::nullopt;
        }
        std::error_code ec;
        std::filesystem::path link = std::filesystem::read_symlink(current, ec);
        if (ec) {
            error = "cannot read the link " + current.string() + ": " + ec.message();
            return std::nullopt;
        }
        current = link.is_absolute() ? link : current.parent_path() / link;
    }
}

namespace {

// The target's folder, created when missing; none with the reason in `error`.
std::optional<std::filesystem::path> PrepareFolder(const std::filesystem::path& path, std::string& error) {
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "cannot create " + folder.string() + ": " + ec.message();
        return std::nullopt;
    }
    return folder;
}

// An open temporary file beside `target`, with its name; -1 with the reason in `error`.
int CreateTemporary(const std::filesystem::path& target, const std::filesystem::path& folder, std::string& name,
                    std::string& error) {
    std::string pattern = (folder / (TemporaryNamePrefix(target) + "XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    int fd = ::mkstemp(buffer.data());
    if (fd < 0) {
        error = ErrnoText("cannot create a temporary file in " + folder.string());
        return -1;
    }
    name = buffer.data();
    return fd;
}

// Where a save of `path` goes and the open temporary file it is written to first.
struct Temporary {
    std::filesystem::path target;  // the path, a link followed
    std::filesystem::path folder;  // the target's folder, where the temporary lies
    std::string name;
    int fd = -1;
};

std::optional<Temporary> OpenTemporaryFor(const std::filesystem::path& path, std::string& error) {
    // The folder of the path as given first: a missing folder holds no link to follow.
    if (!PrepareFolder(path, error)) return std::nullopt;
    auto target = SaveTarget(path, error);
    if (!target) return std::nullopt;
    // A link is followed: the new file takes the place of the one it names, in that file's
    // folder, and the link stays a link.
    Temporary temporary{*target, target->parent_path()};
    if (temporary.folder.empty()) temporary.folder = ".";
    temporary.fd = CreateTemporary(temporary.target, temporary.folder, temporary.name, error);
    if (temporary.fd < 0) return std::nullopt;
    return temporary;
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error) {
    auto opened = OpenTemporaryFor(path, error);
    if (!opened) return false;
    const std::filesystem::path& target = opened->target;
    const std::filesystem::path& folder = opened->folder;
    const std::string& temporary = opened->name;
    const int fd = opened->fd;

    bool ok = WriteAll(fd, bytes);
    if (!ok) error = ErrnoText("cannot write " + temporary);
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        error = ErrnoText("cannot flush " + temporary);
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = ErrnoText("cannot close " + temporary);
    }
    // Looked at again just before the rename: whatever took the file's place while the bytes
    // were written (a FIFO, a device node) is not replaced either.
    if (ok) {
        std::string changed;
        auto again = SaveTarget(target, changed);
        if (!again || *again != target) {
            ok = false;
            error = again ? path.string() + " became a link while it was written" : changed;
        }
    }
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        error = ErrnoText("cannot replace " + target.string());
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

bool CheckWritable(const std::filesystem::path& path, std::string& error) {
    auto opened = OpenTemporaryFor(path, error);
    if (!opened) return false;
    ::close(opened->fd);
    ::unlink(opened->name.c_str());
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

std::optional<TemporaryFolder> TemporaryFolder::Make(const std::string& prefix, std::string& error) {
    std::error_code code;
    const std::filesystem::path base = std::filesystem::temp_directory_path(code);
    if (code) {
        // Named as the standard library looks for it.
        std::string named = "/tmp";
        for (const char* variable : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"})
            if (const char* value = std::getenv(variable)) {
                named = std::string(variable) + "=" + value;
                break;
            }
        error = "the temporary folder (" + named + ") cannot be used: " + code.message();
        return std::nullopt;
    }
    std::string name = (base / (prefix + "XXXXXX")).string();
    if (!::mkdtemp(name.data())) {
        error = ErrnoText("cannot make a folder in " + base.string());
        return std::nullopt;
    }
    return TemporaryFolder(name);
}

TemporaryFolder::~TemporaryFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace game
