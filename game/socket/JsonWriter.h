#pragma once
// A small compact JSON writer for the messages the game sends. It exists because clients rely
// on the exact text of numbers (see FormatSingle), which general JSON libraries write otherwise.
#include <cstdint>
#include <cstring>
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
    // A name the program spells out, which needs no escapes: it goes in whole, quotes, colon and
    // all (an update event writes some seven hundred of them).
    template <size_t N>
    JsonWriter& Key(const char (&name)[N]) {
        BeforeValue();
        char* o = Room(N + 2);
        *o++ = '"';
        std::memcpy(o, name, N - 1);
        o += N - 1;
        *o++ = '"';
        *o++ = ':';
        Done(o);
        afterName_ = true;
        return *this;
    }
    JsonWriter& Int(int64_t value);
    JsonWriter& Single(float value);
    JsonWriter& String(std::string_view value);
    // A string that cannot hold anything to escape (a GUID's text), quoted as it is.
    JsonWriter& PlainString(std::string_view value);
    JsonWriter& Null();

    std::string_view Text() const { return {text_.data(), size_}; }
    std::string Take() {
        text_.resize(size_);
        size_ = 0;
        return std::move(text_);
    }
    void Reserve(size_t bytes) {
        if (text_.size() < bytes) text_.resize(bytes);
    }

private:
    void BeforeValue();
    void Quoted(std::string_view value);
    // Room for `bytes` more at the end of the text; what is written there counts once size_ is
    // moved past it. The text is written through a pointer rather than appended piece by piece:
    // an update event is some three thousand pieces, and each append checked and grew the string.
    char* Room(size_t bytes) {
        if (text_.size() - size_ < bytes) Grow(bytes);
        return text_.data() + size_;
    }
    void Grow(size_t bytes);
    void Put(char c) { *Room(1) = c, ++size_; }
    void Put(std::string_view s) {
        std::memcpy(Room(s.size()), s.data(), s.size());
        size_ += s.size();
    }
    void Done(const char* end) { size_ = static_cast<size_t>(end - text_.data()); }
    std::string text_;  // the text so far is its first size_ bytes
    size_t size_ = 0;
    // One entry per open container: whether a value has been written into it yet.
    std::vector<char> hasValue_;
    bool afterName_ = false;
};

}  // namespace game
