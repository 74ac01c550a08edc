#pragma once
// A sound: mono samples in -1 ... 1 at a sample rate. The game makes its clips in code, so a clip
// may carry the function that synthesizes it instead of its samples: they are made on first use
// (the first time a device plays it), and a run that never plays a clip never pays for it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
public:
    static constexpr int DefaultRate = 44100;
    using Synthesizer = std::function<void(std::vector<float>& samples, int rate)>;

    static std::shared_ptr<AudioClip> FromSamples(std::string name, std::vector<float> samples, int rate = DefaultRate);
    // `seconds` long; `synthesize` fills a buffer of exactly that many samples.
    static std::shared_ptr<AudioClip> Synthesized(std::string name, double seconds, Synthesizer synthesize,
                                                  int rate = DefaultRate);

    const std::string& name() const { return name_; }
    int frequency() const { return rate_; }
    size_t sampleCount() const { return count_; }
    double length() const { return static_cast<double>(count_) / rate_; }
    // The samples, synthesized now if they were not yet. Safe from any thread.
    const std::vector<float>& Samples() const;
    // Whether the samples are there already (Samples() would not have to make them).
    bool IsMade() const { return ready_.load(std::memory_order_acquire); }
    // Unique for the process; backends key their converted copies on it.
    uint64_t id() const { return id_; }

    AudioClip(std::string name, size_t count, int rate, Synthesizer synthesize);

private:
    std::string name_;
    size_t count_;
    int rate_;
    uint64_t id_;
    Synthesizer synthesize_;
    mutable std::once_flag made_;
    mutable std::atomic<bool> ready_{false};
    mutable std::vector<float> samples_;
};

using AudioClipRef = std::shared_ptr<AudioClip>;

}  // namespace engine
