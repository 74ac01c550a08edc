#include "game/settings/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

namespace game {
namespace {

std::string ErrnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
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
    if (folder.empty()) folder = ".";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        error = "cannot create " + folder.string() + ": " + ec.message();
        return false;
    }

    std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        error = ErrnoText("cannot create a temporary file in " + folder.string());
        return false;
    }
    std::string temporary(name.data());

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
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path.string();
        return std::nullopt;
    }
    std::string content;
    char chunk[4096];
    while (in) {
        in.read(chunk, sizeof chunk);
        size_t got = static_cast<size_t>(in.gcount());
        if (content.size() + got > maximumSize) {
            error = path.string() + " is larger than " + std::to_string(maximumSize) + " bytes";
            return std::nullopt;
        }
        content.append(chunk, got);
    }
    if (in.bad()) {
        error = "cannot read " + path.string();
        return std::nullopt;
    }
    return content;
}

}  // namespace game
