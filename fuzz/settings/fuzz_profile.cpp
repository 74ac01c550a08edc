// Profile decryption and parsing. The first byte picks what the rest is:
//   even: the bytes of a profile file, decrypted and parsed as the game loads it;
//   odd:  a plain profile text, which must survive encryption and decryption unchanged, and
//         which, when it parses, must survive a write and a second read.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/settings/Encryption.h"
#include "game/settings/Profile.h"

namespace {

void Parse(const std::string& text) {
    try {
        game::Profile profile = game::DeserializeProfile(text);
        game::Profile again = game::DeserializeProfile(game::SerializeProfile(profile));
        if (again.Highscore != profile.Highscore || again.Characters != profile.Characters ||
            again.UnknownCharacters != profile.UnknownCharacters)
            std::abort();
    } catch (const game::ProfileFormatError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string error;
    if ((data[0] & 1) == 0) {
        if (auto text = game::Encryption::Decrypt(rest, error)) Parse(*text);
        return 0;
    }
    auto file = game::Encryption::Encrypt(rest, error);
    if (!file) std::abort();
    if (file->size() % game::Encryption::BlockSize != 0 || file->size() < 2 * game::Encryption::BlockSize) std::abort();
    auto text = game::Encryption::Decrypt(*file, error);
    if (!text || *text != game::DecodeTextByByteOrderMark(rest)) std::abort();
    Parse(*text);
    return 0;
}
