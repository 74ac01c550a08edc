/*
 * Rebuilds one event record from its JSON. ReadJsonText parses the text and passes the document to
 * ReadJson, which reads the op code first because that decides which record to create.
 * ForEachField then walks the object's members and hands the recognised ones to a callback that
 * stores them, with nested readers for orbs, droppers and vectors. A value that doesn't fit is
 * reported by exception, and the half-filled record is freed on the way out, so a caller gets a
 * complete event or none. No state is kept between calls.
 */
#include "game/socket/EventConverter.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>

namespace game {
namespace {

// Being noreturn, this can end a value-returning reader without a dummy return value.
[[noreturn]] void Fail(std::string_view what) { throw JsonReadError("Cannot read " + std::string(what) + "."); }

// Accepts only numbers the document holds as integers, so 3.0 and "3" both fail. The range is
// checked before narrowing: 2147483648, one above INT32_MAX, fails instead of turning negative.
int32_t ReadInt32(const JsonValue& v, std::string_view what) {
    if (v.is_number_integer()) {
        int64_t i = v.get<int64_t>();
        if (i >= INT32_MIN && i <= INT32_MAX) return static_cast<int32_t>(i);
    }
    Fail(what);
}

// Mirrors JsonWriter::Single, which writes finite values as numbers and the others as three fixed
// strings. Those strings are compared exactly, so "nan" fails, as does a quoted number such as
// "1.5".
float ReadFloat(const JsonValue& v, std::string_view what) {
    if (v.is_number()) return NarrowToSingle(v.get<double>());
    // Non-finite values are written as strings.
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        if (s == "NaN") return std::numeric_limits<float>::quiet_NaN();
        if (s == "Infinity") return std::numeric_limits<float>::infinity();
        if (s == "-Infinity") return -std::numeric_limits<float>::infinity();
    }
    Fail(what);
}

// Calls fill(field, value) for each member of an object, with the member name resolved against
// the record's field names (exact first, then ignoring case). Unknown members are skipped.
void ForEachField(const JsonValue& object, std::initializer_list<const char*> fields, std::string_view what,
                  const std::function<void(std::string_view, const JsonValue&)>& fill) {
    if (!object.is_object()) Fail(what);
    for (const auto& [name, value] : object.items()) {
        // Points into the caller's field list, so fill receives the field's declared spelling
        // whatever the text used: "score" arrives as "Score". That's why the callbacks can compare
        // names with a plain ==.
        const char* match = nullptr;
        for (const char* f : fields)
            if (name == f) match = f;
        // Runs only when no exact match was found. If an object holds both "Score" and "score",
        // both reach fill, and the one visited later overwrites the earlier.
        if (!match)
            for (const char* f : fields)
                if (EqualsIgnoreCase(name, f)) {
                    match = f;
                    break;
                }
        if (match) fill(match, value);
    }
}

engine::Vec2 ReadVector(const JsonValue& v) {
    engine::Vec2 out;
    // The conditional yields a reference to the component to assign. Only "X" and "Y" can arrive
    // here, so anything that isn't "X" is "Y". An absent component keeps the value Vec2 starts
    // with, but a null vector fails because it isn't an object.
    ForEachField(v, {"X", "Y"}, "a vector",
                 [&](std::string_view f, const JsonValue& m) { (f == "X" ? out.x : out.y) = ReadFloat(m, f); });
    return out;
}

// A JSON null gives a null reference, matching what WriteOrb writes for an absent orb. Any other
// value that isn't an object fails.
OrbRef ReadOrb(const JsonValue& v) {
    if (v.is_null()) return nullptr;
    auto orb = std::make_shared<Orb>();
    ForEachField(v, {"Id", "Index", "State", "Location", "Velocity", "Radius"}, "an orb",
                 [&](std::string_view f, const JsonValue& m) {
                     if (f == "Id") {
                         // A value that isn't a string becomes nullopt without calling ParseGuid,
                         // so a wrong type and a malformed GUID share the check below.
                         auto id = m.is_string() ? ParseGuid(m.get_ref<const std::string&>()) : std::nullopt;
                         if (!id) Fail("Id");
                         orb->Id = *id;
                     } else if (f == "Index") {
                         int32_t i = ReadInt32(m, f);
                         // Must come before the cast to uint8_t, which would silently turn 256
                         // into 0.
                         if (i < 0 || i > 255) Fail(f);
                         orb->Index = static_cast<uint8_t>(i);
                     } else if (f == "State") {
                         orb->State = static_cast<OrbState>(ReadInt32(m, f));
                     } else if (f == "Location") {
                         orb->Location = ReadVector(m);
                     } else if (f == "Velocity") {
                         orb->Velocity = ReadVector(m);
                     } else {
                         orb->Radius = ReadFloat(m, f);
                     }
                 });
    return orb;
}

// Null and an empty array both give an empty list. A null element inside the array becomes a null
// entry and isn't dropped, so the other orbs keep their positions.
std::vector<OrbRef> ReadOrbs(const JsonValue& v, std::string_view what) {
    std::vector<OrbRef> orbs;
    if (v.is_null()) return orbs;
    if (!v.is_array()) Fail(what);
    for (const auto& e : v) orbs.push_back(ReadOrb(e));
    return orbs;
}

// Null gives a default dropper. Location is a single number here, unlike an orb's Location, which
// is a vector.
Dropper ReadDropper(const JsonValue& v) {
    Dropper d;
    if (v.is_null()) return d;
    ForEachField(v, {"Location", "Orb"}, "a dropper", [&](std::string_view f, const JsonValue& m) {
        if (f == "Location")
            d.Location = ReadFloat(m, f);
        else
            d.Orb = ReadOrb(m);
    });
    return d;
}

// Expects an object, which ReadJson has already checked. This member is looked up by its exact
// name, without the case-insensitive pass the other members get.
EventOpCode ReadOpCode(const JsonValue& object) {
    auto it = object.find("OpCode");
    if (it == object.end() || it->is_null()) throw JsonReadError("Event has no OpCode.");
    const JsonValue& v = *it;
    if (v.is_number_integer()) {
        int64_t code = v.get<int64_t>();
        // Keeps the cast below within the five known kinds. A well-formed but unknown number such
        // as 6 gets its own exception type, so callers can tell it from unreadable JSON; an
        // unknown name ends in Fail instead.
        if (code < 1 || code > 5) throw NotSupportedError("Unsupported event op code type: " + std::to_string(code));
        return static_cast<EventOpCode>(code);
    }
    if (v.is_string()) {
        static const std::pair<const char*, EventOpCode> names[] = {
            {"Combination", EventOpCode::Combination},
            {"Preview", EventOpCode::Preview},
            {"Available", EventOpCode::Available},
            {"Update", EventOpCode::Update},
            {"Loose", EventOpCode::Loose},
        };
        for (auto& [name, code] : names)
            if (EqualsIgnoreCase(v.get_ref<const std::string&>(), name)) return code;
    }
    // Reached by an unknown name, a fraction, a boolean, an array or an object.
    Fail("OpCode");
}

}  // namespace

// Steps through the text with i standing either on a dash position or on the first digit of a
// pair. Bytes are stored in the order they are written, with no swapping within groups, and any
// departure from the form gives nullopt.
std::optional<engine::Guid> ParseGuid(std::string_view text) {
    // The fixed length keeps every access in bounds. Each group has an even number of digits, so a
    // pair never straddles a dash, and the last pair sits at 34 and 35. The 32 digits fill exactly
    // 16 bytes.
    if (text.size() != 36) return std::nullopt;
    engine::Guid g;
    size_t byte = 0;
    for (size_t i = 0; i < text.size();) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        auto nibble = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        int hi = nibble(text[i]), lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // The first digit is the high half: "aF" gives 10 << 4 | 15, which is 175.
        g.bytes[byte++] = static_cast<uint8_t>(hi << 4 | lo);
        i += 2;
    }
    return g;
}

// Uses the default depth limit, so text nested too deep fails with the same error as a syntax
// mistake.
std::unique_ptr<BaseEvent> EventConverter::ReadJsonText(std::string_view text) const {
    auto document = ParseJsonDocument(text);
    if (!document) throw JsonReadError("Event text is not one JSON value.");
    return ReadJson(*document);
}

// In each case the last else branch stands for the one field name left in that case's list. A name
// added to a list therefore needs its own branch, or its value lands in that last field. "OpCode"
// is in none of the lists, so the walk skips it.
std::unique_ptr<BaseEvent> EventConverter::ReadJson(const JsonValue& object) const {
    if (!object.is_object()) throw JsonReadError("Event is not a JSON object.");
    switch (ReadOpCode(object)) {
        case EventOpCode::Combination: {
            auto e = std::make_unique<CombinationEvent>();
            ForEachField(object, {"Mergers", "Score", "Charge"}, "an event",
                         [&](std::string_view f, const JsonValue& m) {
                             if (f == "Mergers")
                                 e->Mergers = ReadOrbs(m, f);
                             else if (f == "Score")
                                 e->Score = ReadInt32(m, f);
                             else
                                 e->Charge = ReadFloat(m, f);
                         });
            return e;
        }
        case EventOpCode::Preview: {
            auto e = std::make_unique<PreviewEvent>();
            // The field name is ignored because only "Orb" can match.
            ForEachField(object, {"Orb"}, "an event",
                         [&](std::string_view, const JsonValue& m) { e->Orb = ReadOrb(m); });
            return e;
        }
        case EventOpCode::Available: {
            auto e = std::make_unique<AvailableEvent>();
            ForEachField(object, {"Player"}, "an event",
                         [&](std::string_view, const JsonValue& m) { e->Player = ReadDropper(m); });
            return e;
        }
        case EventOpCode::Update: {
            auto e = std::make_unique<UpdateEvent>();
            // Null is accepted for Preview, Player and Orbs, giving no orb, a default dropper and
            // an empty list. For Score and Charge it fails.
            ForEachField(object, {"Preview", "Player", "Orbs", "Score", "Charge"}, "an event",
                         [&](std::string_view f, const JsonValue& m) {
                             if (f == "Preview")
                                 e->Preview = ReadOrb(m);
                             else if (f == "Player")
                                 e->Player = ReadDropper(m);
                             else if (f == "Orbs")
                                 e->Orbs = ReadOrbs(m, f);
                             else if (f == "Score")
                                 e->Score = ReadInt32(m, f);
                             else
                                 e->Charge = ReadFloat(m, f);
                         });
            return e;
        }
        case EventOpCode::Loose: {
            auto e = std::make_unique<LooseEvent>();
            // Both fields are 32-bit integers, so one conditional reference serves for the two.
            ForEachField(object, {"Score", "Highscore"}, "an event", [&](std::string_view f, const JsonValue& m) {
                (f == "Score" ? e->Score : e->Highscore) = ReadInt32(m, f);
            });
            return e;
        }
    }
    throw JsonReadError("Event has no OpCode.");  // not reached: ReadOpCode returns 1 to 5
}

void EventConverter::WriteJson(JsonWriter&, const BaseEvent&) const {
    throw NotImplementedError("This converter handles deserialization only.");
}

}  // namespace game
