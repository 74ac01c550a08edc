#include "game/socket/EventJson.h"

#include <stdexcept>

namespace game {
namespace {

void WriteVector(JsonWriter& w, const Vector2& v) {
    w.BeginObject().Name("X").Single(v.X).Name("Y").Single(v.Y).EndObject();
}

void WriteOrbs(JsonWriter& w, const std::vector<OrbRef>& orbs) {
    w.BeginArray();
    for (const auto& orb : orbs) WriteOrb(w, orb);
    w.EndArray();
}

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
    w.Name("Id").String(std::string_view(id, sizeof id));
    w.Name("Index").Int(orb->Index);
    w.Name("State").Int(static_cast<int32_t>(orb->State));
    w.Name("Location");
    WriteVector(w, orb->Location);
    w.Name("Velocity");
    WriteVector(w, orb->Velocity);
    w.Name("Radius").Single(orb->Radius);
    w.EndObject();
}

void WriteDropper(JsonWriter& w, const Dropper& dropper) {
    w.BeginObject();
    w.Name("Location").Single(dropper.Location);
    w.Name("Orb");
    WriteOrb(w, dropper.Orb);
    w.EndObject();
}

std::string SerializeEvent(const BaseEvent& event) {
    JsonWriter w;
    w.BeginObject();
    switch (event.OpCode()) {
        case EventOpCode::Combination: {
            const auto& e = As<CombinationEvent>(event);
            w.Reserve(64 + 200 * e.Mergers.size());
            w.Name("Mergers");
            WriteOrbs(w, e.Mergers);
            w.Name("Score").Int(e.Score);
            w.Name("Charge").Single(e.Charge);
            break;
        }
        case EventOpCode::Preview:
            w.Name("Orb");
            WriteOrb(w, As<PreviewEvent>(event).Orb);
            break;
        case EventOpCode::Available:
            w.Name("Player");
            WriteDropper(w, As<AvailableEvent>(event).Player);
            break;
        case EventOpCode::Update: {
            const auto& e = As<UpdateEvent>(event);
            w.Reserve(512 + 200 * e.Orbs.size());
            w.Name("Preview");
            WriteOrb(w, e.Preview);
            w.Name("Player");
            WriteDropper(w, e.Player);
            w.Name("Orbs");
            WriteOrbs(w, e.Orbs);
            w.Name("Score").Int(e.Score);
            w.Name("Charge").Single(e.Charge);
            break;
        }
        case EventOpCode::Loose: {
            const auto& e = As<LooseEvent>(event);
            w.Name("Score").Int(e.Score);
            w.Name("Highscore").Int(e.Highscore);
            break;
        }
    }
    w.Name("OpCode").Int(static_cast<int32_t>(event.OpCode()));
    w.EndObject();
    return w.Take();
}

}  // namespace game
