#include "game/websocket/RequestHeader.h"

#include <re2/re2.h>

#include "game/websocket/Utf8.h"

namespace game {
namespace {

// RE2 matches in time linear in the text and without recursion, so hostile request text can
// neither make matching slow nor deep.
re2::RE2::Options Options() {
    re2::RE2::Options o;
    o.set_log_errors(false);
    return o;
}

}  // namespace

const re2::RE2& RequestHeader::Head() {
    static const re2::RE2 head("^(GET|POST|PUT|DELETE|OPTIONS) (.+) HTTP/([0-9.]+)", Options());
    return head;
}

const re2::RE2& RequestHeader::Body() {
    // Inside the brackets the second caret is a literal one.
    static const re2::RE2 body("([A-Za-z0-9-]+): ?([^\n^\r]+)", Options());
    return body;
}

RequestHeader::RequestHeader(std::string_view data) {
    auto view = [](re2::StringPiece p) { return std::string_view(p.data(), p.size()); };
    re2::StringPiece text(data.data(), data.size());
    re2::StringPiece method, uri, version;
    if (re2::RE2::PartialMatch(text, Head(), &method, &uri, &version)) {
        Method = TrimWhiteSpace(view(method));
        Uri = TrimWhiteSpace(view(uri));
        Version = TrimWhiteSpace(view(version));
    }
    re2::StringPiece rest = text, name, value;
    while (re2::RE2::FindAndConsume(&rest, Body(), &name, &value)) {
        auto [it, added] =
            Headers.emplace(std::string(TrimWhiteSpace(view(name))), std::string(TrimWhiteSpace(view(value))));
        if (!added) throw RequestHeaderError(it->first);
    }
}

}  // namespace game
