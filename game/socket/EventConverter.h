#pragma once
// Reads game events back from their JSON text, for programs that consume the events with this
// same model (tests, tools). The game itself only writes events.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "game/records/Events.h"
#include "game/scenes/NotSupportedError.h"
#include "game/socket/JsonDocument.h"
#include "game/socket/JsonWriter.h"

namespace game {

class NotImplementedError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class EventConverter {
public:
    // Events are written by SerializeEvent, never through this converter.
    static constexpr bool CanWrite = false;

    // Makes the event of the kind its "OpCode" member names and fills its fields from the other
    // members: names matched exactly first and otherwise ignoring case, unknown members
    // ignored, missing ones left at their defaults. Throws NotSupportedError for an op code
    // outside 1 to 5 and JsonReadError for an object it cannot read.
    std::unique_ptr<BaseEvent> ReadJson(const JsonValue& object) const;
    std::unique_ptr<BaseEvent> ReadJsonText(std::string_view text) const;

    // Always throws NotImplementedError.
    [[noreturn]] void WriteJson(JsonWriter& writer, const BaseEvent& value) const;
};

// Reads the 8-4-4-4-12 form, hexadecimal digits in either case.
std::optional<engine::Guid> ParseGuid(std::string_view text);

}  // namespace game
