// The event serializer against a reference written the plain way: each number through printf's
// %.7G, read back with strtof, else %.9G (the rule the writer keeps), and the members joined as
// text. Over many floats of every shape and over many varied events the bytes must be the same.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/socket/EventJson.h"

namespace game {
namespace {

// Writes one float by the slow rule. For 16777216, seven digits give 1.677722E+07, which reads
// back as 16777220, so nine digits are used: 16777216, then .0 is added.
std::string ReferenceSingle(float v) {
    // JSON has no number for NaN or the infinities, so they become quoted words. They have to
    // leave here, before printf would write its own names for them.
    if (std::isnan(v)) return "\"NaN\"";
    if (std::isinf(v)) return v > 0 ? "\"Infinity\"" : "\"-Infinity\"";
    char text[40];
    std::snprintf(text, sizeof text, "%.7G", static_cast<double>(v));
    float back = std::strtof(text, nullptr);
    // The sign is compared apart from the value because -0.0 equals 0.0.
    if (back != v || std::signbit(back) != std::signbit(v))
        std::snprintf(text, sizeof text, "%.9G", static_cast<double>(v));
    std::string s = text;
    // Keeps whole numbers recognisable as floats: 1 becomes 1.0, while 1E+10 already shows it by
    // its exponent.
    if (s.find_first_of(".E") == std::string::npos) s += ".0";
    return s;
}

// Joins the members in the fixed order that the byte comparison demands. A null orb becomes a bare
// null, also inside a list or a dropper.
std::string ReferenceOrb(const OrbRef& orb) {
    if (!orb) return "null";
    auto vec = [](const engine::Vec2& v) {
        return "{\"X\":" + ReferenceSingle(v.x) + ",\"Y\":" + ReferenceSingle(v.y) + "}";
    };
    return "{\"Id\":\"" + orb->Id.ToString() + "\",\"Index\":" + std::to_string(orb->Index) +
           ",\"State\":" + std::to_string(static_cast<int>(orb->State)) + ",\"Location\":" + vec(orb->Location) +
           ",\"Velocity\":" + vec(orb->Velocity) + ",\"Radius\":" + ReferenceSingle(orb->Radius) + "}";
}

std::string ReferenceOrbs(const std::vector<OrbRef>& orbs) {
    std::string s = "[";
    // The comma goes before each orb but the first, so an empty list gives [] and no comma is left
    // at the end.
    for (size_t i = 0; i < orbs.size(); ++i) s += (i ? "," : "") + ReferenceOrb(orbs[i]);
    return s + "]";
}

std::string ReferenceDropper(const Dropper& d) {
    return "{\"Location\":" + ReferenceSingle(d.Location) + ",\"Orb\":" + ReferenceOrb(d.Orb) + "}";
}

// Floats of every shape: a stride through all bit patterns (every exponent, both signs, the
// subnormals), the neighbours of powers of ten and two (where digits carry and gaps change),
// short decimals and the values a play field produces.
std::vector<float> AwkwardFloats() {
    std::vector<float> out;
    auto bits = [&](uint32_t b) {
        float v;
        std::memcpy(&v, &b, sizeof v);
        out.push_back(v);
    };
    // The counter has 64 bits because a 32-bit one could never exceed the limit and the loop would
    // not end. The step is odd, so the low bits vary as well, and about a million patterns result.
    for (uint64_t b = 0; b <= 0xFFFFFFFFull; b += 4099) bits(static_cast<uint32_t>(b));
    // From 1e-45, which rounds to the smallest subnormal, to 1e38, the last power of ten within a
    // float's range.
    for (int e = -45; e <= 38; ++e) {
        float p = std::strtof(("1e" + std::to_string(e)).c_str(), nullptr);
        // Walks 40 floats towards zero, each with its negative. From 1e-45 the first step reaches
        // zero and the rest stay there.
        for (float near = p, k = 0; k < 40; ++k) {
            out.push_back(near);
            out.push_back(-near);
            near = std::nextafter(near, 0.0f);
        }
        // Starts again from the power itself and walks upwards, with positive values only.
        for (float near = p, k = 0; k < 40; ++k, near = std::nextafter(near, std::numeric_limits<float>::max()))
            out.push_back(near);
    }
    // The exponents run from the smallest subnormal, 2^-149, to the largest power of two a float
    // can hold.
    for (int e = -149; e <= 127; ++e) {
        float p = std::ldexp(1.0f, e);
        out.insert(out.end(), {p, std::nextafter(p, 0.0f), std::nextafter(p, 1e38f), -p});
    }
    for (int i = -20000; i <= 20000; ++i) out.push_back(static_cast<float>(i) / 1000.0f);
    // A fixed seed gives the same numbers on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> field(-5, 5);
    for (int i = 0; i < 100000; ++i) out.push_back(field(random));
    // Values at the edges of the format: 9999999 stays plain where 1e7 turns to 1E+07, and 0.0001
    // stays plain where the value just below takes an exponent. 103/1024 is exactly 0.1005859375,
    // halfway between two nine-digit numbers.
    const float special[] = {0.0f,
                             -0.0f,
                             1e7f,
                             9999999.0f,
                             99999995.0f,
                             0.0001f,
                             0.00009999999f,
                             103.0f / 1024.0f,
                             std::numeric_limits<float>::max(),
                             std::numeric_limits<float>::min(),
                             std::numeric_limits<float>::denorm_min()};
    out.insert(out.end(), std::begin(special), std::end(special));
    return out;
}

TEST(SerializerReference, EveryFloatReadsAsTheReferenceWritesIt) {
    size_t mismatches = 0;
    for (float v : AwkwardFloats()) {
        // A new writer for each float, so its text holds that one number and nothing else.
        JsonWriter w;
        w.Single(v);
        std::string expected = ReferenceSingle(v);
        // The count rises only on a real difference, as && skips it otherwise. Ten are printed in
        // full, and the check after the loop gives the total.
        if (w.Text() != expected && ++mismatches <= 10) {
            uint32_t b;
            std::memcpy(&b, &v, sizeof b);
            ADD_FAILURE() << std::hex << "bits 0x" << b << ": " << w.Text() << " instead of " << expected;
        }
    }
    EXPECT_EQ(mismatches, 0u);
}

TEST(SerializerReference, VariedEventsGiveTheReferenceBytes) {
    const std::vector<float> floats = AwkwardFloats();
    std::mt19937 random(11);
    // Of eight draws, one on average comes from the awkward list, one is NaN or minus infinity,
    // and six lie between -4 and 4.
    auto anyFloat = [&] {
        // Mostly the values of a play field, often an awkward one, now and then not finite.
        switch (random() % 8) {
            case 0:
                return floats[random() % floats.size()];
            case 1:
                return random() % 2 ? std::numeric_limits<float>::quiet_NaN() : -std::numeric_limits<float>::infinity();
            default:
                return std::uniform_real_distribution<float>(-4, 4)(random);
        }
    };
    // The return type is spelled out because nullptr and a shared pointer would not deduce to one
    // type. About one orb in ten is null.
    auto anyOrb = [&]() -> OrbRef {
        if (random() % 10 == 0) return nullptr;
        auto o = std::make_shared<Orb>();
        for (auto& b : o->Id.bytes) b = static_cast<uint8_t>(random());
        o->Index = static_cast<uint8_t>(random());
        o->State = static_cast<OrbState>(random() % 4);
        // Braces evaluate from left to right, so the draws happen in a fixed order and the same
        // seed gives the same orbs.
        o->Location = {anyFloat(), anyFloat()};
        o->Velocity = {anyFloat(), anyFloat()};
        o->Radius = anyFloat();
        return o;
    };
    auto anyOrbs = [&] {
        // Between 0 and 79 orbs, so empty lists turn up too.
        std::vector<OrbRef> orbs(random() % 80);
        for (auto& o : orbs) o = anyOrb();
        return orbs;
    };
    // The cast turns the upper half of the 32-bit draws into negative numbers, so minus signs are
    // covered as well.
    auto anyInt = [&] { return static_cast<int32_t>(random()); };
    for (int i = 0; i < 3000; ++i) {
        // Names the round in a failure. The rounds share one generator, so a later one can only be
        // reproduced by running those before it.
        SCOPED_TRACE(i);
        // Takes the five kinds in turn, 600 events of each.
        switch (i % 5) {
            case 0: {
                UpdateEvent e;
                e.Preview = anyOrb();
                e.Player = {anyFloat(), anyOrb()};
                e.Orbs = anyOrbs();
                e.Score = anyInt();
                e.Charge = anyFloat();
                // The members have to come in this order with OpCode last. The first difference
                // ends the whole test.
                ASSERT_EQ(SerializeEvent(e),
                          "{\"Preview\":" + ReferenceOrb(e.Preview) + ",\"Player\":" + ReferenceDropper(e.Player) +
                              ",\"Orbs\":" + ReferenceOrbs(e.Orbs) + ",\"Score\":" + std::to_string(e.Score) +
                              ",\"Charge\":" + ReferenceSingle(e.Charge) + ",\"OpCode\":4}");
                break;
            }
            case 1: {
                CombinationEvent e;
                e.Mergers = anyOrbs();
                e.Score = anyInt();
                e.Charge = anyFloat();
                ASSERT_EQ(SerializeEvent(e), "{\"Mergers\":" + ReferenceOrbs(e.Mergers) +
                                                 ",\"Score\":" + std::to_string(e.Score) +
                                                 ",\"Charge\":" + ReferenceSingle(e.Charge) + ",\"OpCode\":1}");
                break;
            }
            case 2: {
                PreviewEvent e;
                e.Orb = anyOrb();
                ASSERT_EQ(SerializeEvent(e), "{\"Orb\":" + ReferenceOrb(e.Orb) + ",\"OpCode\":2}");
                break;
            }
            case 3: {
                AvailableEvent e;
                e.Player = {anyFloat(), anyOrb()};
                ASSERT_EQ(SerializeEvent(e), "{\"Player\":" + ReferenceDropper(e.Player) + ",\"OpCode\":3}");
                break;
            }
            default: {
                LooseEvent e;
                // The two scores are drawn independently, so a highscore below the score is
                // written as it stands.
                e.Score = anyInt();
                e.Highscore = anyInt();
                ASSERT_EQ(SerializeEvent(e), "{\"Score\":" + std::to_string(e.Score) +
                                                 ",\"Highscore\":" + std::to_string(e.Highscore) + ",\"OpCode\":5}");
            }
        }
    }
}

}  // namespace
}  // namespace game
