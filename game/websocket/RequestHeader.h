#pragma once
// The upgrade request of a WebSocket client, read into its request line and header lines. Names
// and the values the checks test are compared exactly, with case.
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace re2 {
class RE2;
}

namespace game {

// A request that names one header twice cannot be read.
class RequestHeaderError : public std::runtime_error {
public:
    explicit RequestHeaderError(std::string name)
        : std::runtime_error("repeated header " + name), Name(std::move(name)) {}
    std::string Name;
};

class RequestHeader {
public:
    // The request line, only at the very start of the text: method, target, version digits.
    static const re2::RE2& Head();
    // A header line anywhere in the text, request line included: a name of letters, digits and
    // hyphens, a colon, at most one space, and a value up to the line end or the first caret.
    static const re2::RE2& Body();

    // `data` is the request text, already valid UTF-8. Throws RequestHeaderError when a header
    // name occurs twice.
    explicit RequestHeader(std::string_view data);

    std::string Method;  // empty when the request line is not recognised
    std::string Uri;
    std::string Version;
    std::map<std::string, std::string> Headers;
};

}  // namespace game
