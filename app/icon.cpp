// orbmerge-icon SIDE FILE: writes the game's icon, drawn by the game's own art code, as a PNG of
// SIDE x SIDE pixels (the build makes the launcher icons with it).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "content/AppIcon.h"

int main(int argc, char** argv) {
    int side = argc == 3 ? std::atoi(argv[1]) : 0;
    if (side < 16 || side > 4096) {
        std::fputs("usage: orbmerge-icon SIDE FILE (SIDE from 16 to 4096)\n", stderr);
        return 2;
    }
    if (!content::WriteAppIcon(argv[2], side)) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
