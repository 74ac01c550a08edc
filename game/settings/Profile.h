#pragma once
// What the game remembers between runs: the best score and the unlocked characters.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "game/records/CharacterFlag.h"

namespace game {

struct Profile {
    int32_t Highscore = 0;
    std::vector<CharacterFlag> Characters;
    // Names in the character list that this build does not know (a character of a newer
    // build), kept so that saving does not take them from the file.
    std::vector<std::string> UnknownCharacters;
};

// A text that decrypted but is no profile. The message says why.
class ProfileFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The stored form: indented JSON, two blanks per level, one character name per line; the
// unknown names follow the known ones.
std::string SerializeProfile(const Profile& profile);

// Reads a stored profile. Members are matched by name, an exact match first and otherwise
// ignoring letter case; missing members keep the record's initial values and unknown ones are
// ignored. Characters are read by name, with the same matching; a name this build does not
// know goes to UnknownCharacters. Throws ProfileFormatError for anything else: not a JSON
// object, a best score that is not a 32-bit integer, a character list that is not a list of
// names (null included).
Profile DeserializeProfile(std::string_view text);

}  // namespace game
