#pragma once
// The game's icon for desktops and launchers, drawn with the game's own art: a warm rounded
// tile with the gold orb of the last level and two small orbs of the first ones beside it.
#include <filesystem>

namespace content {

// Writes the icon as a side x side PNG; false (with nothing left behind) when it cannot.
bool WriteAppIcon(const std::filesystem::path& path, int side);

}  // namespace content
