/*
 * Words the refusals and locates them by member path and line for the parser in the header, which
 * also marks shortened text through MarkCut.
 */
#include "util/bounded_json.h"

namespace common_ketra {

std::string JsonDepthErrorText(std::size_t max_depth) {
    return "JSON nested deeper than " + std::to_string(max_depth) + " levels";
}

std::string JsonKeyGivenTwiceText(const std::string& path, std::size_t line) {
    return "the key " + path + " is given twice (line " + std::to_string(line) + ")";
}

// Tells the two apart by prefix alone, so a refusal text must not begin like the library's.
bool IsJsonRefusal(std::string_view error) {
    // Every text of the JSON library's own starts so.
    return !error.empty() && error.rfind("[json.exception.", 0) != 0;
}

std::string JsonMemberPath(const std::string& path, std::string_view key) {
    std::string shown(key.substr(0, kJsonShownKeyChars));
    if (key.size() > kJsonShownKeyChars) shown = detail::MarkCut(std::move(shown));
    return path.empty() ? shown : path + "." + shown;
}

namespace detail {

std::size_t JsonLineAt(std::string_view text, std::size_t offset) {
    const std::string_view read = text.substr(0, std::min(offset, text.size()));
    return 1 + static_cast<std::size_t>(std::count(read.begin(), read.end(), '\n'));
}

std::string MarkCut(std::string text) {
    // A cut inside a multi-byte character drops its leading bytes too.
    std::size_t end = text.size();
    while (end > 0 && (static_cast<unsigned char>(text[end - 1]) & 0xC0) == 0x80) --end;
    // The loop stopped just after a lead byte: with E2 82 at the end, E2 announces 3 bytes but 2
    // are there, so both go.
    if (end > 0 && static_cast<unsigned char>(text[end - 1]) >= 0xC0) {
        const unsigned char lead = static_cast<unsigned char>(text[end - 1]);
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (text.size() - (end - 1) < length) text.resize(end - 1);
    }
    return text + "...";
}

}  // namespace detail

}  // namespace common_ketra
