// What the server does per broadcast and per received message: serialize an event, frame it,
// read an instruction tree.
#include <random>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "game/socket/EventJson.h"
#include "game/socket/InstructionReader.h"
#include "game/websocket/SocketProtocol.h"

namespace {

// A busy play field: 60 orbs in the container, moving, with a preview and a held orb.
game::UpdateEvent BusyUpdate() {
    // The fixed seed makes each call return the same event, so the serializing and framing
    // benchmarks work on the same data. Draws come in call order: the preview orb, the held orb,
    // then the 60 active ones. Reordering them, or the draws inside the lambda, changes all later
    // values.
    std::mt19937 random(42);
    std::uniform_real_distribution<float> x(-3, 3), y(-4, 4), v(-2, 2);
    auto orb = [&](game::OrbState state) {
        auto o = std::make_shared<game::Orb>();
        for (auto& b : o->Id.bytes) b = static_cast<uint8_t>(random());
        // Index runs from 0 to 10, so the radius below runs from 0.25 to 1.25; an index of 4 gives
        // 0.65.
        o->Index = static_cast<uint8_t>(random() % 11);
        o->State = state;
        o->Location = {x(random), y(random)};
        o->Velocity = {v(random), v(random)};
        o->Radius = 0.25f + 0.1f * o->Index;
        return o;
    };
    game::UpdateEvent e;
    e.Preview = orb(game::OrbState::Preview);
    e.Player = game::Dropper{1.2345f, orb(game::OrbState::Inactive)};
    for (int i = 0; i < 60; ++i) e.Orbs.push_back(orb(game::OrbState::Active));
    e.Score = 12345;
    e.Charge = 0.37f;
    return e;
}

// The event is built before the loop, so only serializing is timed.
void BM_SerializeUpdateEvent60Orbs(benchmark::State& state) {
    game::UpdateEvent event = BusyUpdate();
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text = game::SerializeEvent(event);
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    // This extra call runs after the timed loop. A plain counter is reported as it is, here the
    // size of one event's text, not a rate.
    state.counters["json_bytes"] = static_cast<double>(game::SerializeEvent(event).size());
}
BENCHMARK(BM_SerializeUpdateEvent60Orbs);

// The same event built as a general JSON document and dumped, for comparison (its numbers are
// not the game's: nlohmann writes the shortest text that reads back).
void BM_SerializeUpdateEvent60OrbsNlohmann(benchmark::State& state) {
    game::UpdateEvent event = BusyUpdate();
    auto orb = [](const game::OrbRef& o) {
        // A default-constructed document is JSON null, so an empty reference is written as null.
        if (!o) return nlohmann::ordered_json();
        // The ordered type keeps keys in insertion order, so the assignments below set the order
        // of the text.
        nlohmann::ordered_json j;
        j["Id"] = o->Id.ToString();
        j["Index"] = o->Index;
        j["State"] = static_cast<int>(o->State);
        j["Location"] = {{"X", o->Location.x}, {"Y", o->Location.y}};
        j["Velocity"] = {{"X", o->Velocity.x}, {"Y", o->Velocity.y}};
        j["Radius"] = o->Radius;
        return j;
    };
    for (auto _ : state) {
        nlohmann::ordered_json j;
        j["Preview"] = orb(event.Preview);
        j["Player"] = {{"Location", event.Player.Location}, {"Orb", orb(event.Player.Orb)}};
        // This reference is good only until the next key is added to j: ordered_json keeps its
        // members in a vector, which may move them as it grows. Fill the array before setting
        // Score.
        auto& orbs = j["Orbs"] = nlohmann::ordered_json::array();
        for (const auto& o : event.Orbs) orbs.push_back(orb(o));
        j["Score"] = event.Score;
        j["Charge"] = event.Charge;
        j["OpCode"] = 4;
        std::string text = j.dump();
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_SerializeUpdateEvent60OrbsNlohmann);

void BM_FrameUpdateEvent60Orbs(benchmark::State& state) {
    std::string text = game::SerializeEvent(BusyUpdate());
    for (auto _ : state) {
        // Copying the text into a fresh ByteArray is part of each timed pass, along with the
        // framing.
        game::ByteArray wire = game::SocketProtocol::AsByteArray(
            game::SocketDataFrame(game::SocketOpCode::Text, game::ByteArray(text.begin(), text.end())));
        benchmark::DoNotOptimize(wire.data());
    }
    // Counts the payload only, not the frame's header.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_FrameUpdateEvent60Orbs);

void BM_ParseInstructionTree(benchmark::State& state) {
    const std::string text =
        R"({"OpCode":1,"Arguments":[2.3,1],"Children":[{"OpCode":3,"Delay":0.8},{"OpCode":2,"Delay":0.8}]})";
    for (auto _ : state) {
        auto instruction = game::ParseInstruction(text);
        benchmark::DoNotOptimize(instruction);
    }
}
BENCHMARK(BM_ParseInstructionTree);

}  // namespace

BENCHMARK_MAIN();
