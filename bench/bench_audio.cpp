// What the game's own sound costs: synthesizing a clip, which happens once, the first time a
// device plays it (the music is the one a player could notice, as a pause on the title screen),
// and starting a frame's burst of particle one-shots on the recording backend.
#include <benchmark/benchmark.h>

#include "content/Sounds.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace {

// Each clip is made once per process, so one iteration is the whole cost.
void BM_FirstSynthesis(benchmark::State& state, engine::AudioClipRef (*make)()) {
    engine::AudioClipRef clip = make();
    for (auto _ : state) benchmark::DoNotOptimize(clip->Samples().data());
    state.counters["clip_seconds"] = clip->length();
}

void BM_OneShotBurst(benchmark::State& state) {
    engine::AudioSystem audio{std::make_unique<engine::NullAudioBackend>()};
    engine::Engine engine;
    auto* source = engine::CreateGameObject("Source")->AddComponent<engine::AudioSource>();
    auto clip = engine::AudioClip::Synthesized("Tick", 0.05, nullptr);
    for (auto _ : state) {
        for (int i = 0; i < state.range(0); ++i) source->PlayOneShot(clip, 0.02f);
        engine.Step();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK_CAPTURE(BM_FirstSynthesis, Merge, &content::sound::Merge)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_FirstSynthesis, ZandriTheme, &content::sound::ZandriTheme)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_FirstSynthesis, EvilZandriTheme, &content::sound::EvilZandriTheme)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_OneShotBurst)->Arg(40)->Arg(400);

BENCHMARK_MAIN();
