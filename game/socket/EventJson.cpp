/*
 * Builds the text of one event in a single JsonWriter. SerializeEvent opens the object, lets the
 * op code choose which members to write, then adds the op code and takes the finished text. The
 * helpers append to the same writer, so each must write exactly one complete value after the key
 * its caller has written.
 */
#include "game/socket/EventJson.h"

#include <stdexcept>

namespace game {
namespace {

// Single always leaves a point or an exponent in a finite number, so (1.5, 2) becomes
// {"X":1.5,"Y":2.0}.
void WriteVector(JsonWriter& w, const engine::Vec2& v) {
    w.BeginObject().Key("X").Single(v.x).Key("Y").Single(v.y).EndObject();
}

// A null orb still takes up an element, so the array is as long as the list.
void WriteOrbs(JsonWriter& w, const std::vector<OrbRef>& orbs) {
    w.BeginArray();
    for (const auto& orb : orbs) WriteOrb(w, orb);
    w.EndArray();
}

// Returns a reference into the event itself, so it is valid only as long as the event is.
template <class E>
const E& As(const BaseEvent& event) {
    // The op code says the kind; a record that lies about it is a programming fault.
    auto* e = dynamic_cast<const E*>(&event);
    if (!e) throw std::logic_error("event kind does not match its op code");
    return *e;
}

}  // namespace

void WriteOrb(JsonWriter& w, const OrbRef& orb) {
    if (!orb) {
        w.Null();
        return;
    }
    w.BeginObject();
    char id[engine::Guid::TextLength];
    orb->Id.WriteText(id);
    // The length is passed explicitly, so the buffer needs no terminator. PlainString escapes
    // nothing, which suits text made of hexadecimal digits and dashes.
    w.Key("Id").PlainString(std::string_view(id, sizeof id));
    w.Key("Index").Int(orb->Index);
    w.Key("State").Int(static_cast<int32_t>(orb->State));
    w.Key("Location");
    WriteVector(w, orb->Location);
    w.Key("Velocity");
    WriteVector(w, orb->Velocity);
    w.Key("Radius").Single(orb->Radius);
    w.EndObject();
}

// Always writes an object; only the orb inside it can be null.
void WriteDropper(JsonWriter& w, const Dropper& dropper) {
    w.BeginObject();
    w.Key("Location").Single(dropper.Location);
    w.Key("Orb");
    WriteOrb(w, dropper.Orb);
    w.EndObject();
}

std::string SerializeEvent(const BaseEvent& event) {
    JsonWriter w;
    w.BeginObject();
    switch (event.OpCode()) {
        case EventOpCode::Combination: {
            const auto& e = As<CombinationEvent>(event);
            // An estimate that grows with the list, 664 for three orbs, to spare the writer
            // repeated regrowth.
            w.Reserve(64 + 200 * e.Mergers.size());
            w.Key("Mergers");
            WriteOrbs(w, e.Mergers);
            w.Key("Score").Int(e.Score);
            w.Key("Charge").Single(e.Charge);
            break;
        }
        case EventOpCode::Preview:
            w.Key("Orb");
            WriteOrb(w, As<PreviewEvent>(event).Orb);
            break;
        case EventOpCode::Available:
            w.Key("Player");
            WriteDropper(w, As<AvailableEvent>(event).Player);
            break;
        case EventOpCode::Update: {
            const auto& e = As<UpdateEvent>(event);
            w.Reserve(512 + 200 * e.Orbs.size());
            w.Key("Preview");
            WriteOrb(w, e.Preview);
            w.Key("Player");
            WriteDropper(w, e.Player);
            w.Key("Orbs");
            WriteOrbs(w, e.Orbs);
            w.Key("Score").Int(e.Score);
            w.Key("Charge").Single(e.Charge);
            break;
        }
        case EventOpCode::Loose: {
            const auto& e = As<LooseEvent>(event);
            w.Key("Score").Int(e.Score);
            w.Key("Highscore").Int(e.Highscore);
            break;
        }
    }
    // Written once for all kinds, after the switch. ReadJson looks the member up by name, so its
    // place at the end doesn't matter there.
    w.Key("OpCode").Int(static_cast<int32_t>(event.OpCode()));
    w.EndObject();
    return w.Take();
}

}  // namespace game
