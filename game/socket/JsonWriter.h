#pragma once
// A small compact JSON writer for the messages the game sends. It exists because clients rely
// on the exact text of numbers (see FormatSingle), which general JSON libraries write otherwise.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// A 32-bit float as the game writes it: 7 significant digits when that text reads back as the
// same float, 9 otherwise; fixed notation unless the decimal exponent is below -4 or at least the
// digit count, then E notation with a sign and at least two exponent digits (1E-05, 1.5E+20);
// ".0" appended when there is neither a point nor an exponent. NaN and the infinities give
// "NaN", "Infinity" and "-Infinity" (the writer puts those in quotes).
std::string FormatSingle(float value);

class JsonWriter {
public:
    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    JsonWriter& Name(std::string_view name);
    JsonWriter& Int(int64_t value);
    JsonWriter& Single(float value);
    JsonWriter& String(std::string_view value);
    JsonWriter& Null();

    const std::string& Text() const { return text_; }
    std::string Take() { return std::move(text_); }
    void Reserve(size_t bytes) { text_.reserve(bytes); }

private:
    void BeforeValue();
    void Quoted(std::string_view value);
    std::string text_;
    // One entry per open container: whether a value has been written into it yet.
    std::vector<char> hasValue_;
    bool afterName_ = false;
};

}  // namespace game
