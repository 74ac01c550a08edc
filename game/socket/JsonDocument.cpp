#include "game/socket/JsonDocument.h"

#include <vector>

namespace game {
namespace {

// Builds the document like nlohmann's own DOM builder, but refuses to open a container beyond
// the depth limit, which stops the parse at once.
class BoundedBuilder {
public:
    using string_t = JsonValue::string_t;
    using binary_t = JsonValue::binary_t;

    explicit BoundedBuilder(int maxDepth) : maxDepth_(static_cast<size_t>(maxDepth)) {}

    bool null() { return Put(nullptr); }
    bool boolean(bool v) { return Put(v); }
    bool number_integer(JsonValue::number_integer_t v) { return Put(v); }
    bool number_unsigned(JsonValue::number_unsigned_t v) {
        // Integers are signed 64-bit where they fit; nlohmann reports every non-negative one as
        // unsigned.
        if (v <= static_cast<JsonValue::number_unsigned_t>(INT64_MAX)) return Put(static_cast<int64_t>(v));
        return Put(v);
    }
    bool number_float(JsonValue::number_float_t v, const string_t&) { return Put(v); }
    bool string(string_t& v) { return Put(std::move(v)); }
    bool binary(binary_t&) { return false; }  // not produced by the JSON format
    bool start_object(std::size_t) { return Open(JsonValue::object()); }
    bool key(string_t& k) {
        key_ = std::move(k);
        return true;
    }
    bool end_object() {
        stack_.pop_back();
        return true;
    }
    bool start_array(std::size_t) { return Open(JsonValue::array()); }
    bool end_array() {
        stack_.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    JsonValue Take() { return std::move(root_); }

private:
    template <class V>
    JsonValue* Place(V&& v) {
        if (stack_.empty()) {
            root_ = JsonValue(std::forward<V>(v));
            return &root_;
        }
        JsonValue& top = *stack_.back();
        if (top.is_array()) {
            top.push_back(JsonValue(std::forward<V>(v)));
            return &top.back();
        }
        // A repeated member name keeps its first place and takes the last value.
        JsonValue& slot = top[key_];
        slot = JsonValue(std::forward<V>(v));
        return &slot;
    }
    template <class V>
    bool Put(V&& v) {
        Place(std::forward<V>(v));
        return true;
    }
    bool Open(JsonValue container) {
        if (stack_.size() >= maxDepth_) return false;
        // Only the innermost open container grows, so pointers to the outer ones stay valid.
        stack_.push_back(Place(std::move(container)));
        return true;
    }

    size_t maxDepth_;
    JsonValue root_;
    std::vector<JsonValue*> stack_;
    string_t key_;
};

}  // namespace

std::optional<JsonValue> ParseJsonDocument(std::string_view text, int maxDepth) {
    BoundedBuilder builder(maxDepth);
    bool ok = JsonValue::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json,
                                   /*strict=*/true, /*ignore_comments=*/false);
    if (!ok) return std::nullopt;
    return builder.Take();
}

}  // namespace game
