// JSON from outside with bounds: a parser that refuses values nested deeper than a fixed number of levels
// (the JSON library's dump, copy and comparison recurse once per level), and a compact dump cut to a short
// prefix for error texts, so that a huge value never ends up whole in a message.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace common_ketra {

// Deepest nesting of arrays and objects accepted in any JSON read from a file or a server.
inline constexpr std::size_t kMaxJsonDepth = 256;
// Longest compact dump quoted in an error text.
inline constexpr std::size_t kJsonTextPrefixChars = 120;

// "JSON nested deeper than 256 levels".
std::string JsonDepthErrorText(std::size_t max_depth = kMaxJsonDepth);

// Raised for a text nested too deep when exceptions are asked for.
class JsonDepthError : public std::runtime_error {
public:
    explicit JsonDepthError(std::size_t max_depth) : std::runtime_error(JsonDepthErrorText(max_depth)) {}
};

namespace detail {

// The JSON library's own tree builder, stopped at the first array or object beyond the depth bound.
template <typename BasicJson>
class DepthLimitedSax {
public:
    using number_integer_t = typename BasicJson::number_integer_t;
    using number_unsigned_t = typename BasicJson::number_unsigned_t;
    using number_float_t = typename BasicJson::number_float_t;
    using string_t = typename BasicJson::string_t;
    using binary_t = typename BasicJson::binary_t;

    DepthLimitedSax(BasicJson& root, bool allow_exceptions, std::size_t max_depth)
        : dom_(root, allow_exceptions), max_depth_(max_depth) {}

    bool null() { return dom_.null(); }
    bool boolean(bool value) { return dom_.boolean(value); }
    bool number_integer(number_integer_t value) { return dom_.number_integer(value); }
    bool number_unsigned(number_unsigned_t value) { return dom_.number_unsigned(value); }
    bool number_float(number_float_t value, const string_t& text) { return dom_.number_float(value, text); }
    bool string(string_t& value) { return dom_.string(value); }
    bool binary(binary_t& value) { return dom_.binary(value); }
    bool start_object(std::size_t elements) { return Enter() && dom_.start_object(elements); }
    bool key(string_t& value) { return dom_.key(value); }
    bool end_object() {
        --depth_;
        return dom_.end_object();
    }
    bool start_array(std::size_t elements) { return Enter() && dom_.start_array(elements); }
    bool end_array() {
        --depth_;
        return dom_.end_array();
    }
    template <class Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& error) {
        error_ = error.what();
        return dom_.parse_error(position, token, error);
    }

    bool too_deep() const { return too_deep_; }
    const std::string& error() const { return error_; }

private:
    bool Enter() {
        if (++depth_ <= max_depth_) return true;
        too_deep_ = true;
        return false;
    }

    nlohmann::detail::json_sax_dom_parser<BasicJson> dom_;
    std::size_t max_depth_;
    std::size_t depth_ = 0;
    bool too_deep_ = false;
    std::string error_;
};

}  // namespace detail

// Parses like BasicJson::parse(input, nullptr, allow_exceptions, ignore_comments) (strict: nothing but white
// space after the value), and refuses a value nested deeper than `max_depth` arrays and objects. With
// exceptions, a syntax error raises the JSON library's parse error and a deep text JsonDepthError; without,
// both answer a discarded value and `error` (when given) receives the reason.
template <typename BasicJson = nlohmann::json, typename Input>
BasicJson ParseJsonBounded(Input&& input, bool allow_exceptions, bool ignore_comments = false,
                           std::string* error = nullptr, std::size_t max_depth = kMaxJsonDepth) {
    BasicJson result;
    detail::DepthLimitedSax<BasicJson> sax(result, allow_exceptions, max_depth);
    const bool ok =
        BasicJson::sax_parse(std::forward<Input>(input), &sax, nlohmann::json::input_format_t::json,
                             /*strict=*/true, ignore_comments);
    if (ok) return result;
    if (sax.too_deep()) {
        if (allow_exceptions) throw JsonDepthError(max_depth);
        if (error) *error = JsonDepthErrorText(max_depth);
    } else if (error) {
        *error = sax.error();
    }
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
