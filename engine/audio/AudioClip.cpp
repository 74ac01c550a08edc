/*
 * Builds clips from finished samples or from a synthesizer that runs on the first Samples() call.
 * Both ways fill the buffer under the same once flag and then raise ready_, which IsMade reads
 * without blocking.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace engine {
namespace {
std::atomic<uint64_t> nextId{1};
}

AudioClip::AudioClip(std::string name, size_t count, int rate, Synthesizer synthesize)
    : name_(std::move(name)),
      count_(count),
      rate_(std::max(1, rate)),
      id_(nextId++),
      synthesize_(std::move(synthesize)) {}

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, std::vector<float> samples, int rate) {
    auto clip = std::make_shared<AudioClip>(std::move(name), samples.size(), rate, nullptr);
    // Uses up the once flag, so a later Samples() returns these samples instead of overwriting
    // them with silence.
    std::call_once(clip->made_, [&] { clip->samples_ = std::move(samples); });
    clip->ready_.store(true, std::memory_order_release);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::Synthesized(std::string name, double seconds, Synthesizer synthesize, int rate) {
    // Half a second at 44100 gives 22050 samples; a negative length gives an empty clip.
    size_t count = static_cast<size_t>(std::llround(std::max(0.0, seconds) * std::max(1, rate)));
    return std::make_shared<AudioClip>(std::move(name), count, rate, std::move(synthesize));
}

const std::vector<float>& AudioClip::Samples() const {
    std::call_once(made_, [this] {
        samples_.assign(count_, 0.0f);
        if (synthesize_) synthesize_(samples_, rate_);
        // A synthesizer owns the length it was given; whatever it left is cut or padded back.
        samples_.resize(count_, 0.0f);
        // std::clamp does not catch NaN, so non-finite samples become silence first.
        for (float& s : samples_) s = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
        ready_.store(true, std::memory_order_release);
    });
    return samples_;
}

}  // namespace engine
