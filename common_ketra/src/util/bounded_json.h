// JSON from outside with bounds: a parser that refuses values nested deeper than a fixed number of levels
// (the JSON library's dump, copy and comparison recurse once per level) and objects that give a key twice
// (the library would keep the last silently), and a compact dump cut to a short prefix for error texts, so
// that a huge value never ends up whole in a message.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace common_ketra {

// Deepest nesting of arrays and objects accepted in any JSON read from a file or a server.
inline constexpr std::size_t kMaxJsonDepth = 256;
// Longest compact dump quoted in an error text.
inline constexpr std::size_t kJsonTextPrefixChars = 120;
// Longest member name quoted in a path of an error text.
inline constexpr std::size_t kJsonShownKeyChars = 60;

// "JSON nested deeper than 256 levels".
std::string JsonDepthErrorText(std::size_t max_depth = kMaxJsonDepth);
// "the key cases[3].input.lumens is given twice (line 12)".
std::string JsonKeyGivenTwiceText(const std::string& path, std::size_t line);
// `path` + "." + `key` (the key alone when the path is empty), a long key cut: how error texts name a member.
std::string JsonMemberPath(const std::string& path, std::string_view key);
// Whether `error`, a reason ParseJsonBounded gave, is a refusal of its own (a text nested too deep, a key
// given twice) rather than the JSON library's syntax error.
bool IsJsonRefusal(std::string_view error);

// Raised, when exceptions are asked for, for a text that is JSON but refused.
class JsonRefusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class JsonDepthError : public JsonRefusal {
public:
    explicit JsonDepthError(std::size_t max_depth) : JsonRefusal(JsonDepthErrorText(max_depth)) {}
};
class JsonKeyGivenTwiceError : public JsonRefusal {
public:
    using JsonRefusal::JsonRefusal;
};

namespace detail {

// The text's characters, each step recorded in `cursor`: where the parser has read to when it reports.
class TrackedChars {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    TrackedChars() = default;
    TrackedChars(const char* at, const char** cursor) : at_(at), cursor_(cursor) {}
    reference operator*() const { return *at_; }
    TrackedChars& operator++() {
        *cursor_ = ++at_;
        return *this;
    }
    TrackedChars operator++(int) {
        TrackedChars before = *this;
        ++*this;
        return before;
    }
    friend bool operator==(const TrackedChars& a, const TrackedChars& b) { return a.at_ == b.at_; }
    friend bool operator!=(const TrackedChars& a, const TrackedChars& b) { return a.at_ != b.at_; }

private:
    const char* at_ = nullptr;
    const char** cursor_ = nullptr;
};

// The line (from 1) of text[offset].
std::size_t JsonLineAt(std::string_view text, std::size_t offset);

// Builds the tree as the JSON library's own builder does, and stops at the first array or object beyond the
// depth bound and at the first key an object already holds. A number too large for a double is reported
// with its path and line appended to the library's text.
template <typename BasicJson>
class CheckedDomSax {
public:
    using number_integer_t = typename BasicJson::number_integer_t;
    using number_unsigned_t = typename BasicJson::number_unsigned_t;
    using number_float_t = typename BasicJson::number_float_t;
    using string_t = typename BasicJson::string_t;
    using binary_t = typename BasicJson::binary_t;
    using object_t = typename BasicJson::object_t;
    using array_t = typename BasicJson::array_t;

    CheckedDomSax(BasicJson& root, bool allow_exceptions, std::size_t max_depth, std::string_view text,
                  const char* const* cursor)
        : root_(root),
          allow_exceptions_(allow_exceptions),
          max_depth_(max_depth),
          text_(text),
          cursor_(cursor) {}

    bool null() { return Value(nullptr); }
    bool boolean(bool value) { return Value(value); }
    bool number_integer(number_integer_t value) { return Value(value); }
    bool number_unsigned(number_unsigned_t value) { return Value(value); }
    bool number_float(number_float_t value, const string_t&) { return Value(value); }
    bool string(string_t& value) { return Value(value); }
    bool binary(binary_t& value) { return Value(std::move(value)); }
    bool start_object(std::size_t) { return Open(BasicJson::value_t::object); }
    bool start_array(std::size_t) { return Open(BasicJson::value_t::array); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    bool key(string_t& name) {
        Frame& frame = stack_.back();
        auto& members = frame.value->template get_ref<object_t&>();
        const auto [placed, added] = members.emplace(name, nullptr);
        if (!added) {
            // The parser has read up to the key's closing quote.
            const std::size_t line = JsonLineAt(text_, static_cast<std::size_t>(*cursor_ - text_.data()));
            return Refuse(JsonKeyGivenTwiceError(JsonKeyGivenTwiceText(PathOfPending(&name), line)));
        }
        frame.key = &placed->first;
        member_ = &placed->second;
        return true;
    }
    template <class Exception>
    bool parse_error(std::size_t position, const std::string&, const Exception& error) {
        if constexpr (std::is_same_v<Exception, nlohmann::detail::out_of_range>) {
            // The library's text names the number only: the place is appended.
            std::string text = error.what();
            const std::size_t start = text.find("] ");
            text = text.substr(start == std::string::npos ? 0 : start + 2);
            const std::string path = PathOfPending(nullptr);
            const std::string line = std::to_string(JsonLineAt(text_, position));
            text += path.empty() ? " at line " + line : " at " + path + " (line " + line + ")";
            const auto placed = BasicJson::out_of_range::create(error.id, text, nullptr);
            error_ = placed.what();
            if (allow_exceptions_) throw placed;
            return false;
        } else {
            error_ = error.what();
            if (allow_exceptions_) throw error;
            return false;
        }
    }

    const std::string& error() const { return error_; }

private:
    struct Frame {
        BasicJson* value;
        std::size_t items = 0;          // arrays: the items read
        const string_t* key = nullptr;  // objects: the member being read
    };

    // Records the refusal; raises `error` when exceptions are asked for.
    template <class Error>
    bool Refuse(const Error& error) {
        error_ = error.what();
        if (allow_exceptions_) throw error;
        return false;
    }

    template <typename V>
    BasicJson* Place(V&& value) {
        if (stack_.empty()) {
            root_ = BasicJson(std::forward<V>(value));
            return &root_;
        }
        Frame& frame = stack_.back();
        if (frame.value->is_array()) {
            auto& items = frame.value->template get_ref<array_t&>();
            items.emplace_back(std::forward<V>(value));
            ++frame.items;
            return &items.back();
        }
        *member_ = BasicJson(std::forward<V>(value));
        return member_;
    }

    template <typename V>
    bool Value(V&& value) {
        Place(std::forward<V>(value));
        return true;
    }

    bool Open(typename BasicJson::value_t kind) {
        if (stack_.size() >= max_depth_) return Refuse(JsonDepthError(max_depth_));
        BasicJson* placed = Place(kind);
        stack_.push_back(Frame{placed});
        return true;
    }

    bool Close() {
        stack_.pop_back();
        return true;
    }

    // The path of the value being read: in the innermost array its next item, in the innermost object the
    // member `name` (when given) or the member being read.
    std::string PathOfPending(const string_t* name) const {
        std::string path;
        for (std::size_t i = 0; i < stack_.size(); ++i) {
            const Frame& frame = stack_[i];
            const bool innermost = i + 1 == stack_.size();
            if (frame.value->is_array()) {
                path += "[" + std::to_string(innermost ? frame.items : frame.items - 1) + "]";
            } else if (const string_t* key = innermost && name ? name : frame.key) {
                path = JsonMemberPath(path, *key);
            }
        }
        return path;
    }

    BasicJson& root_;
    bool allow_exceptions_;
    std::size_t max_depth_;
    std::string_view text_;
    const char* const* cursor_;
    std::vector<Frame> stack_;
    BasicJson* member_ = nullptr;
    std::string error_;
};

}  // namespace detail

// Parses like BasicJson::parse(text, nullptr, allow_exceptions, ignore_comments) (strict: nothing but white
// space after the value), and refuses a value nested deeper than `max_depth` arrays and objects and an object
// that gives a key twice. With exceptions, a syntax error raises the JSON library's parse error (a number
// too large for a double its out_of_range error, the number's path and line appended), a deep text
// JsonDepthError and a key given twice JsonKeyGivenTwiceError; without, each answers a discarded value and
// `error` (when given) receives the reason.
template <typename BasicJson = nlohmann::json>
BasicJson ParseJsonBounded(std::string_view text, bool allow_exceptions, bool ignore_comments = false,
                           std::string* error = nullptr, std::size_t max_depth = kMaxJsonDepth) {
    BasicJson result;
    const char* cursor = text.data();
    detail::CheckedDomSax<BasicJson> sax(result, allow_exceptions, max_depth, text, &cursor);
    const bool ok = BasicJson::sax_parse(
        detail::TrackedChars(text.data(), &cursor), detail::TrackedChars(text.data() + text.size(), &cursor),
        &sax, nlohmann::json::input_format_t::json, /*strict=*/true, ignore_comments);
    if (ok) return result;
    if (error) *error = sax.error();
    return BasicJson(BasicJson::value_t::discarded);
}

namespace detail {

// Collects at most `limit` characters, then stops the serializer.
class PrefixOutput : public nlohmann::detail::output_adapter_protocol<char> {
public:
    struct Full {};
    PrefixOutput(std::string& text, std::size_t limit) : text_(text), limit_(limit) {}
    void write_character(char c) override {
        if (text_.size() >= limit_) throw Full{};
        text_.push_back(c);
    }
    void write_characters(const char* s, std::size_t length) override {
        const std::size_t room = limit_ - text_.size();
        text_.append(s, length < room ? length : room);
        if (length > room) throw Full{};
    }

private:
    std::string& text_;
    std::size_t limit_;
};

// Shortens a cut text to whole UTF-8 characters and marks the cut.
std::string MarkCut(std::string text);

}  // namespace detail

// The compact JSON text of a value as BasicJson::dump() writes it with the error handler (by default raising
// the type error for a string that is not valid UTF-8 within the prefix), cut after `max_chars` characters
// with "..." appended.
template <typename BasicJson>
std::string JsonTextPrefix(
    const BasicJson& value, std::size_t max_chars = kJsonTextPrefixChars,
    nlohmann::json::error_handler_t handler = nlohmann::json::error_handler_t::strict) {
    std::string text;
    nlohmann::detail::serializer<BasicJson> writer(std::make_shared<detail::PrefixOutput>(text, max_chars),
                                                   ' ', handler);
    try {
        writer.dump(value, false, false, 0);
    } catch (const detail::PrefixOutput::Full&) {
        return detail::MarkCut(std::move(text));
    }
    return text;
}

}  // namespace common_ketra
