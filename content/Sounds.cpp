#include "content/Sounds.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace content::sound {
namespace {

using Buffer = std::vector<float>;
constexpr double Tau = 2 * std::numbers::pi;

// Equal temperament around A4: note 69 gives 440 Hz and every 12 notes double it, so 57 gives 220
// Hz. Fractions are allowed; SummonSound uses one to detune a note.
double Hz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

// sin(x) from a table with linear steps: the music sums millions of partials, and the table is
// several times faster than the library's sine at a precision far below what 16 bits can hold.
double Sin(double x) {
    // The table has Size + 1 entries so that interpolating from the last step, 4095, still has a
    // right-hand neighbour.
    constexpr int Size = 4096;
    static const std::vector<float> table = [] {
        std::vector<float> t(Size + 1);
        for (int i = 0; i <= Size; ++i) t[static_cast<size_t>(i)] = static_cast<float>(std::sin(Tau * i / Size));
        return t;
    }();
    // Only the fraction of a turn matters: x = 2.5 pi is 1.25 turns, the fraction 0.25 lands on
    // entry 1024, and the result is 1.
    double cycles = x / Tau;
    double at = (cycles - std::floor(cycles)) * Size;
    auto i = static_cast<size_t>(at);
    double f = at - static_cast<double>(i);
    return table[i] + (table[i + 1] - table[i]) * f;
}

// Scales the buffer so that its loudest sample is `peak`, after taking out any offset.
void Normalize(Buffer& b, float peak) {
    if (b.empty()) return;
    double mean = 0;
    for (float s : b) mean += s;
    mean /= static_cast<double>(b.size());
    float top = 0;
    for (float& s : b) {
        s = static_cast<float>(s - mean);
        top = std::max(top, std::abs(s));
    }
    // A silent buffer has no peak to scale by; it stays silent instead of being divided by zero.
    if (top <= 0) return;
    for (float& s : b) s *= peak / top;
}

// Brings a short effect up to full scale and thickens its body with a soft saturation, so that
// its loudness stays close to its peak. The game plays a merge at 0.3 and a drop at 0.4 of the
// effects' volume, and the master volume enters the effects and the music alike, so these two
// have little room: only a clip that fills the scale is heard over the music.
void Loud(Buffer& b, double drive) {
    Normalize(b, 1.0f);
    const double top = std::tanh(drive);
    for (float& s : b) s = static_cast<float>(std::tanh(drive * s) / top);
}

// Fades the first and last few milliseconds, so that an effect never starts or ends on a click.
void Edges(Buffer& b, int rate, double seconds = 0.003) {
    // The fades may take at most half the buffer each, so they never overlap. At 44100 Hz the
    // default 3 ms is 132 samples at each end, and the outermost sample becomes exactly 0. Call
    // this after Normalize: removing the mean afterwards would lift the faded ends off zero again.
    size_t n = std::min(b.size() / 2, static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < n; ++i) {
        float g = static_cast<float>(i) / static_cast<float>(n);
        b[i] *= g;
        b[b.size() - 1 - i] *= g;
    }
}

// A bell-like tone (a sine with a few inharmonic partials that die faster) added at `start`.
void Bell(Buffer& b, int rate, double start, double midi, double decay, float gain) {
    const double f = Hz(midi);
    // Each row is a partial's frequency as a multiple of the note, its level and how many times
    // faster than the fundamental it dies.
    const double partials[][3] = {{1.0, 1.0, 1.0}, {2.76, 0.35, 2.2}, {5.4, 0.12, 3.5}, {2.0, 0.2, 1.5}};
    size_t from = static_cast<size_t>(start * rate);
    // decay is a time constant, not a length. After six of them the fundamental is down to about
    // 0.25 % of its level, so stopping there is not heard. Whatever reaches past the buffer's end
    // is dropped.
    size_t len = static_cast<size_t>(decay * 6 * rate);
    for (size_t i = 0; i < len && from + i < b.size(); ++i) {
        double t = static_cast<double>(i) / rate;
        double attack = std::min(1.0, t / 0.004);
        double v = 0;
        for (auto& p : partials) v += p[1] * std::exp(-t * p[2] / decay) * std::sin(Tau * f * p[0] * t);
        b[from + i] += gain * static_cast<float>(attack * v);
    }
}

Buffer Make(double seconds, int rate) { return Buffer(static_cast<size_t>(seconds * rate), 0.0f); }

void MergeSound(Buffer& b, int rate) {
    // The pop: a sine falling from 900 to 220 Hz over its 80 ms.
    double phase = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = static_cast<double>(i) / rate;
        if (t > 0.09) break;
        double f = 220 + 680 * std::exp(-t / 0.022);
        phase += Tau * f / rate;
        double env = std::min(1.0, t / 0.002) * std::exp(-t / 0.03);
        b[i] += static_cast<float>(0.9 * env * std::sin(phase));
    }
    Bell(b, rate, 0.035, 91, 0.09, 0.22);  // G6
    Bell(b, rate, 0.07, 96, 0.08, 0.16);   // C7
    Loud(b, 1.6);
    Edges(b, rate);
}

// A two-pole state-variable band-pass over white noise, its centre swept.
void DropSound(Buffer& b, int rate) {
    std::minstd_rand noise(7);
    std::uniform_real_distribution<float> white(-1, 1);
    double low = 0, band = 0, phase = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = static_cast<double>(i) / static_cast<double>(b.size());
        double centre = 380 + 1500 * t * t;
        double f = 2 * std::sin(std::numbers::pi * centre / rate);
        double q = 0.35;
        double in = white(noise);
        low += f * band;
        double high = in - low - q * band;
        band += f * high;
        double env = std::sin(std::numbers::pi * std::min(1.0, t * 1.15));
        phase += Tau * (260 + 380 * t) / rate;
        b[i] += static_cast<float>(env * (0.7 * band + 0.25 * std::sin(phase)));
    }
    Loud(b, 2.2);
    Edges(b, rate);
}

void SummonSound(Buffer& b, int rate) {
    Bell(b, rate, 0.0, 88, 0.07, 0.5);       // E6
    Bell(b, rate, 0.075, 95, 0.09, 0.45);    // B6
    // 0.12 of a semitone above B6 is about 14 Hz higher, so the two notes beat against each other
    // rather than sounding as one.
    Bell(b, rate, 0.075, 95.12, 0.09, 0.2);  // a shimmer just above it
    Normalize(b, 0.7f);
    Edges(b, rate);
}

// A thud falling from 195 towards 115 Hz with a time constant of 12 ms. Its envelope is down to
// about 1 % at the end of the 60 ms clip.
void BounceSound(Buffer& b, int rate) {
    std::minstd_rand noise(3);
    std::uniform_real_distribution<float> white(-1, 1);
    double phase = 0, smooth = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = static_cast<double>(i) / rate;
        double f = 115 + 80 * std::exp(-t / 0.012);
        phase += Tau * f / rate;
        double env = std::min(1.0, t / 0.0015) * std::exp(-t / 0.013);
        smooth += 0.12 * (white(noise) - smooth);  // a dull knock under the tone
        b[i] += static_cast<float>(env * (std::sin(phase) + 0.5 * smooth * std::exp(-t / 0.004)));
    }
    Normalize(b, 0.95f);
    Edges(b, rate);
}

// A rising whistle from 1100 to 2700 Hz. t is the fraction of the clip, so the 40 Hz wobble makes
// 28 turns per clip, which is 87.5 a second at the clip's 0.32 s.
void WhistleSound(Buffer& b, int rate) {
    double phase = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = static_cast<double>(i) / static_cast<double>(b.size());
        double f = 1100 + 1600 * t + 40 * std::sin(Tau * 28 * t);
        phase += Tau * f / rate;
        double env = std::sin(std::numbers::pi * t) * (0.6 + 0.4 * t);
        b[i] += static_cast<float>(env * (std::sin(phase) + 0.15 * std::sin(2 * phase)));
    }
    Normalize(b, 0.6f);
    Edges(b, rate, 0.01);
}

void CrackleSound(Buffer& b, int rate) {
    std::minstd_rand random(11);
    std::uniform_real_distribution<float> white(-1, 1);
    // Four dry clicks of filtered noise at uneven moments.
    const double at[] = {0.0, 0.013, 0.029, 0.041};
    // Each click lasts 10 ms and the starts are at least 12 ms apart, so the clicks do not
    // overlap, and the last one ends at 51 ms, inside the 60 ms clip.
    for (double start : at) {
        size_t from = static_cast<size_t>(start * rate);
        double prev = 0;
        for (size_t i = 0; i < static_cast<size_t>(0.01 * rate) && from + i < b.size(); ++i) {
            double t = static_cast<double>(i) / rate;
            double v = white(random);
            double high = v - prev;  // brightens the click
            prev = v;
            b[from + i] += static_cast<float>(std::exp(-t / 0.0022) * (0.6 * v + 0.4 * high));
        }
    }
    Normalize(b, 0.8f);
    // A shorter fade than usual: the first click starts at sample 0 and decays in 2.2 ms, so the
    // default 3 ms would swallow most of it.
    Edges(b, rate, 0.001);
}

// A low tone falling from 240 to about 77 Hz. It swells over the first twelfth of the clip, 54 ms
// of 0.65 s, then tapers to nothing; the two overtones give it body.
void WhoomSound(Buffer& b, int rate) {
    double phase = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = static_cast<double>(i) / static_cast<double>(b.size());
        double f = 70 + 170 * std::exp(-t * 3.2);
        phase += Tau * f / rate;
        double env = std::min(1.0, t * 12) * std::pow(1 - t, 1.6);
        b[i] += static_cast<float>(env * (std::sin(phase) + 0.35 * std::sin(2 * phase) + 0.1 * std::sin(3 * phase)));
    }
    Normalize(b, 0.9f);
    Edges(b, rate);
}

// Frequency modulation: a second sine at 1.5 times the pitch bends the phase of the first. The
// bend's depth follows the envelope, so the tone is plain at both ends and richest in the middle,
// where the pitch also peaks around 900 Hz.
void SwirlSound(Buffer& b, int rate) {
    double phase = 0, mod = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = static_cast<double>(i) / static_cast<double>(b.size());
        double f = 520 + 380 * std::sin(std::numbers::pi * t) + 60 * std::sin(Tau * 9 * t);
        phase += Tau * f / rate;
        mod += Tau * f * 1.5 / rate;
        double env = std::sin(std::numbers::pi * t);
        b[i] += static_cast<float>(env * std::sin(phase + 1.2 * env * std::sin(mod)));
    }
    Normalize(b, 0.7f);
    Edges(b, rate);
}

// Renders notes given as (start in seconds, MIDI number) with one shared decay. The callers assign
// the result over the clip's buffer, so seconds has to equal the length they gave the clip. The
// 0.5 gain only weighs the notes equally; peak sets the final level.
Buffer MakeNotes(int rate, double seconds, std::initializer_list<std::pair<double, double>> notes, double decay,
                 float peak) {
    Buffer b = Make(seconds, rate);
    for (auto [at, midi] : notes) Bell(b, rate, at, midi, decay, 0.5f);
    Normalize(b, peak);
    Edges(b, rate);
    return b;
}

// --- music ---

// A small tracker: chords per bar, and a melody, bass, pad and percussion made from them.
struct Song {
    double bpm;
    // Render takes the first note for the bass line, so the order matters there; the pads and the
    // melody use the notes in any order.
    std::vector<std::vector<int>> chords;  // per bar: the chord's notes as MIDI numbers, root first
    std::vector<int> scale;                // pitch classes of the key
    int melodyLow, melodyHigh;             // the melody's range
    bool marimba;                          // melody timbre: marimba (true) or soft bell
    double swing;                          // 0: straight eighths; 0.15: a lilt
    // Seeds the melody's random choices only; the shaker is seeded from the bar number.
    unsigned seed;
};

double EighthStart(const Song& s, int eighth) {
    double beat = 60.0 / s.bpm;
    double e = beat / 2;
    int beats = eighth / 2;
    double t = beats * beat;
    if (eighth % 2) t += e * (1 + s.swing);
    return t;
}

// A note rendered into the loop at `start`, wrapping past the end to the beginning so the loop
// joins without a seam.
template <class F>
void Note(Buffer& b, int rate, double start, double length, F&& voice) {
    size_t from = static_cast<size_t>(start * rate);
    size_t len = static_cast<size_t>(length * rate);
    // Samples are added, so notes may overlap freely. The buffer must not be empty, since its size
    // is the divisor. The voice gets the time since the note's own start, not the loop's.
    for (size_t i = 0; i < len; ++i) b[(from + i) % b.size()] += voice(static_cast<double>(i) / rate);
}

// The three envelope factors are a 3 ms attack, the decay and a 20 ms release that reaches zero at
// length, so a note cut short does not click. The partial at 3.9 times the pitch dies quickly and
// leaves only the strike bright.
float Marimba(double t, double f, double length) {
    double env = std::min(1.0, t / 0.003) * std::exp(-t * 5.5) * std::min(1.0, (length - t) / 0.02);
    return static_cast<float>(env * (Sin(Tau * f * t) + 0.25 * std::exp(-t * 18) * Sin(Tau * f * 3.9 * t)));
}

// The sine's phase is bent by another at twice the pitch. That bend fades with exp(-4t), so the
// note begins bright and mellows as it rings.
float SoftBell(double t, double f, double length) {
    double env = std::min(1.0, t / 0.01) * std::exp(-t * 2.6) * std::min(1.0, (length - t) / 0.05);
    double m = 0.9 * std::exp(-t * 4) * Sin(Tau * f * 2 * t);
    return static_cast<float>(env * Sin(Tau * f * t + m));
}

// The rise takes 0.35 s and the fall 0.45 s. Render holds a pad for a bar plus 0.4 s, so it starts
// to fall 0.05 s before the next bar and the two chords cross-fade. The slow factor adds a swell
// of 20 % either way at 0.7 Hz.
float Pad(double t, double f, double length) {
    double env = std::min(1.0, t / 0.35) * std::min(1.0, std::max(0.0, (length - t) / 0.45));
    double v = Sin(Tau * f * t) + 0.3 * Sin(Tau * 2 * f * t + 0.5) + 0.12 * Sin(Tau * 3 * f * t);
    double slow = 1 + 0.2 * Sin(Tau * 0.7 * t);
    return static_cast<float>(env * slow * v);
}

float Bass(double t, double f, double length) {
    double env = std::min(1.0, t / 0.006) * std::exp(-t * 2.2) * std::min(1.0, (length - t) / 0.03);
    return static_cast<float>(env * (Sin(Tau * f * t) + 0.3 * Sin(Tau * 2 * f * t)));
}

// Needs at least one candidate. On a tie the earlier one stays: from 74 with 72 and 76 it returns
// 72.
int Nearest(int from, const std::vector<int>& candidates) {
    int best = candidates.front();
    for (int c : candidates)
        if (std::abs(c - from) < std::abs(best - from)) best = c;
    return best;
}

// The melody's notes in one bar. `pitch` carries the last note from bar to bar, and `random`
// the song's one sequence of choices, so that each bar follows on from the one before.
void MelodyBar(const Song& song, size_t barIndex, double barStart, std::mt19937& random, int& pitch, Buffer& melody,
               int rate) {
    // Rhythms in eighths (start, length); bars pair up as a call and its answer.
    static const std::vector<std::vector<std::pair<int, int>>> rhythms = {
        {{0, 2}, {2, 1}, {3, 1}, {4, 3}},         {{0, 1}, {1, 1}, {2, 2}, {4, 2}, {6, 2}}, {{0, 3}, {3, 1}, {4, 4}},
        {{0, 2}, {2, 2}, {4, 1}, {5, 1}, {6, 2}}, {{0, 4}, {4, 2}, {6, 1}, {7, 1}},
    };
    const std::vector<int>& chord = song.chords[barIndex];
    // Every melody note is a chord tone on a strong eighth and a scale step otherwise.
    std::vector<int> chordTones, scaleTones;
    for (int m = song.melodyLow; m <= song.melodyHigh; ++m) {
        for (int c : chord)
            if ((m - c) % 12 == 0) chordTones.push_back(m);
        for (int pc : song.scale)
            if (((m % 12) + 12) % 12 == pc) scaleTones.push_back(m);
    }
    const auto& rhythm = rhythms[(barIndex / 2 * 3 + (barIndex % 2)) % rhythms.size()];
    bool lastBar = barIndex + 1 == song.chords.size();
    for (size_t k = 0; k < rhythm.size(); ++k) {
        auto [at, len] = rhythm[k];
        bool strong = at % 4 == 0;
        if (strong || chordTones.empty()) {
            int drift = std::uniform_int_distribution<int>(-4, 4)(random);
            pitch = Nearest(pitch + drift, chordTones.empty() ? scaleTones : chordTones);
        } else {
            auto it = std::find(scaleTones.begin(), scaleTones.end(), pitch);
            int i = it == scaleTones.end() ? 0 : static_cast<int>(it - scaleTones.begin());
            int step = std::uniform_int_distribution<int>(0, 1)(random) ? 1 : -1;
            if (i + step < 0 || i + step >= static_cast<int>(scaleTones.size())) step = -step;
            pitch = scaleTones[static_cast<size_t>(std::clamp(i + step, 0, static_cast<int>(scaleTones.size()) - 1))];
        }
        // The loop ends on a long note that leads back into the first bar.
        if (lastBar && k + 1 == rhythm.size()) len = std::max(len, 2);
        double start = barStart + EighthStart(song, at);
        double length = EighthStart(song, at + len) - EighthStart(song, at) + 0.25;
        double f = Hz(pitch);
        if (song.marimba)
            Note(melody, rate, start, length, [f, length](double t) { return Marimba(t, f, length); });
        else
            Note(melody, rate, start, length, [f, length](double t) { return SoftBell(t, f, length); });
    }
}

// The pads and the bass of one bar.
void HarmonyBar(const Song& song, const std::vector<int>& chord, double barStart, Buffer& harmony, int rate) {
    const double beat = 60.0 / song.bpm, bar = 4 * beat;
    // Pads: the chord in the middle octave, held over the bar and into the next one.
    for (int c : chord) {
        int m = c;
        while (m < 55) m += 12;
        while (m > 67) m -= 12;
        double f = Hz(m);
        double length = bar + 0.4;
        Note(harmony, rate, barStart, length, [f, length](double t) { return 0.22f * Pad(t, f, length); });
    }
    // Bass: the root on beats one and three, the fifth before the next bar.
    int root = chord.front();
    while (root > 47) root -= 12;
    while (root < 36) root += 12;
    const std::pair<int, int> bassline[] = {{0, root}, {4, root}, {6, root + 7}};
    for (auto [at, m] : bassline) {
        double start = barStart + EighthStart(song, at);
        double length = at == 6 ? beat : 2 * beat;
        double f = Hz(m);
        Note(harmony, rate, start, length, [f, length](double t) { return 0.55f * Bass(t, f, length); });
    }
}

// A soft kick on one and three, a shaker on the off-beats; each bar's shaker has its own noise.
void DrumsBar(const Song& song, size_t barIndex, double barStart, Buffer& drums, int rate) {
    for (int at : {0, 4}) {
        double start = barStart + EighthStart(song, at);
        Note(drums, rate, start, 0.18, [](double t) {
            double f = 48 + 70 * std::exp(-t / 0.03);
            return static_cast<float>(0.5 * std::exp(-t / 0.06) * Sin(Tau * f * t));
        });
    }
    std::minstd_rand noise(static_cast<unsigned>(barIndex + 1));
    for (int at = 1; at < 8; at += 2) {
        double start = barStart + EighthStart(song, at);
        std::vector<float> grain(static_cast<size_t>(0.05 * rate));
        double prev = 0;
        for (size_t i = 0; i < grain.size(); ++i) {
            double v = std::uniform_real_distribution<double>(-1, 1)(noise);
            grain[i] = static_cast<float>((v - prev) * 0.5 * std::exp(-static_cast<double>(i) / rate / 0.012));
            prev = v;
        }
        size_t from = static_cast<size_t>(start * rate);
        for (size_t i = 0; i < grain.size(); ++i) drums[(from + i) % drums.size()] += 0.12f * grain[i];
    }
}

void Render(const Song& song, Buffer& b, int rate) {
    std::mt19937 random(song.seed);
    const double beat = 60.0 / song.bpm, bar = 4 * beat;
    Buffer melody(b.size()), harmony(b.size()), drums(b.size());
    int pitch = (song.melodyLow + song.melodyHigh) / 2;
    for (size_t barIndex = 0; barIndex < song.chords.size(); ++barIndex) {
        const double barStart = static_cast<double>(barIndex) * bar;
        MelodyBar(song, barIndex, barStart, random, pitch, melody, rate);
        HarmonyBar(song, song.chords[barIndex], barStart, harmony, rate);
        DrumsBar(song, barIndex, barStart, drums, rate);
    }
    // Each part is levelled on its own before the mix, so a busy melody does not drown the rest.
    Normalize(melody, 1.0f);
    Normalize(harmony, 1.0f);
    Normalize(drums, 1.0f);
    for (size_t i = 0; i < b.size(); ++i) b[i] = 0.5f * melody[i] + 0.42f * harmony[i] + 0.2f * drums[i];
    // The music stays a backdrop: its loudest moment sits well under a merge or a drop, which
    // play at a fraction of the effects' volume while the music plays at the whole of its own.
    Normalize(b, 0.25f);
}

// Wraps one of the effect routines above as a clip; seconds decides how many samples the routine
// has to fill.
engine::AudioClipRef Effect(const char* name, double seconds, void (*make)(Buffer&, int)) {
    return engine::AudioClip::Synthesized(name, seconds, [make](Buffer& b, int rate) { make(b, rate); });
}

engine::AudioClipRef Music(const char* name, const Song& song) {
    double seconds = static_cast<double>(song.chords.size()) * 4 * 60.0 / song.bpm;
    return engine::AudioClip::Synthesized(name, seconds, [song](Buffer& b, int rate) { Render(song, b, rate); });
}

}  // namespace

engine::AudioClipRef Merge() {
    static auto clip = Effect("Merge", 0.42, MergeSound);
    return clip;
}
engine::AudioClipRef Drop() {
    static auto clip = Effect("Drop", 0.12, DropSound);
    return clip;
}
engine::AudioClipRef Summon() {
    static auto clip = Effect("Summon", 0.5, SummonSound);
    return clip;
}
engine::AudioClipRef Bounce() {
    static auto clip = Effect("Bounce", 0.06, BounceSound);
    return clip;
}
engine::AudioClipRef FireworkWhistle() {
    static auto clip = Effect("FireworkWhistle", 0.32, WhistleSound);
    return clip;
}
engine::AudioClipRef FireworkCrackle() {
    static auto clip = Effect("FireworkCrackle", 0.06, CrackleSound);
    return clip;
}
engine::AudioClipRef GravityWhoom() {
    static auto clip = Effect("GravityWhoom", 0.65, WhoomSound);
    return clip;
}
engine::AudioClipRef GravityBell() {
    // Two notes a fifth apart, struck together. They would ring for 1.5 s, so the clip's end cuts
    // them at about 2 % of their level.
    static auto clip = engine::AudioClip::Synthesized("GravityBell", 1.0, [](Buffer& b, int rate) {
        b = MakeNotes(rate, 1.0, {{0.0, 55}, {0.0, 62}}, 0.25, 0.7f);
    });
    return clip;
}
engine::AudioClipRef ShuffleSwirl() {
    static auto clip = Effect("ShuffleSwirl", 0.6, SwirlSound);
    return clip;
}
engine::AudioClipRef ShuffleGiggle() {
    // Four rising notes 70 ms apart, each with a short decay so that they stay separate.
    static auto clip = engine::AudioClip::Synthesized("ShuffleGiggle", 0.6, [](Buffer& b, int rate) {
        b = MakeNotes(rate, 0.6, {{0.0, 79}, {0.07, 83}, {0.14, 86}, {0.21, 91}}, 0.06, 0.6f);
    });
    return clip;
}
engine::AudioClipRef NewBest() {
    static auto clip = engine::AudioClip::Synthesized("NewBest", 1.3, [](Buffer& b, int rate) {
        b = MakeNotes(rate, 1.3, {{0.0, 72}, {0.11, 76}, {0.22, 79}, {0.33, 84}, {0.33, 88}}, 0.16, 0.8f);
    });
    return clip;
}
engine::AudioClipRef Unlocked() {
    // The same figure as NewBest seven semitones higher and slightly slower: a run of three notes,
    // then two struck together.
    static auto clip = engine::AudioClip::Synthesized("Unlocked", 1.3, [](Buffer& b, int rate) {
        b = MakeNotes(rate, 1.3, {{0.0, 79}, {0.12, 83}, {0.24, 86}, {0.36, 91}, {0.36, 95}}, 0.16, 0.8f);
    });
    return clip;
}

// Straight eighths and the soft bell. The last chord carries an added seventh, 53, which pulls
// back to the opening C chord when the loop repeats.
engine::AudioClipRef ZandriTheme() {
    // C major, light and walking: C G Am F | C G F C | F G Em Am | F C Dm G.
    static auto clip = Music("ZandriTheme", Song{104,
                                                 {{48, 52, 55},
                                                  {43, 47, 50},
                                                  {45, 48, 52},
                                                  {41, 45, 48},
                                                  {48, 52, 55},
                                                  {43, 47, 50},
                                                  {41, 45, 48},
                                                  {48, 52, 55},
                                                  {41, 45, 48},
                                                  {43, 47, 50},
                                                  {40, 43, 47},
                                                  {45, 48, 52},
                                                  {41, 45, 48},
                                                  {48, 52, 55},
                                                  {38, 41, 45},
                                                  {43, 47, 50, 53}},
                                                 {0, 2, 4, 5, 7, 9, 11},
                                                 72,
                                                 86,
                                                 false,
                                                 0.0,
                                                 20240611});
    return clip;
}

// The swing of 0.16 delays the off-beat eighths by about 41 ms at this tempo. The closing chord's
// added seventh, 60, leads back to the opening G.
engine::AudioClipRef EvilZandriTheme() {
    // G major with a lilt and a marimba: G Em C D | G Em Am D | C D Bm Em | C Am D D7.
    static auto clip = Music("EvilZandriTheme", Song{118,
                                                     {{43, 47, 50},
                                                      {40, 43, 47},
                                                      {48, 52, 55},
                                                      {50, 54, 57},
                                                      {43, 47, 50},
                                                      {40, 43, 47},
                                                      {45, 48, 52},
                                                      {50, 54, 57},
                                                      {48, 52, 55},
                                                      {50, 54, 57},
                                                      {47, 50, 54},
                                                      {40, 43, 47},
                                                      {48, 52, 55},
                                                      {45, 48, 52},
                                                      {50, 54, 57},
                                                      {50, 54, 57, 60}},
                                                     {7, 9, 11, 0, 2, 4, 6},
                                                     74,
                                                     88,
                                                     true,
                                                     0.16,
                                                     7});
    return clip;
}

}  // namespace content::sound
