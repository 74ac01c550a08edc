#pragma once
// Where tests keep the pictures they take: the build folder's screenshots/ (the working folder's
// without ORB_BINARY_DIR), made when missing.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace test {

inline std::filesystem::path ScreenshotPath(const std::string& name) {
    const char* dir = std::getenv("ORB_BINARY_DIR");
    std::filesystem::path out = std::filesystem::path(dir ? dir : ".") / "screenshots";
    std::filesystem::create_directories(out);
    return out / (name + ".png");
}

}  // namespace test
