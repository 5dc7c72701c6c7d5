#include "util/bounded_json.h"

namespace common_ketra {

std::string JsonDepthErrorText(std::size_t max_depth) {
    return "JSON nested deeper than " + std::to_string(max_depth) + " levels";
}

namespace detail {

std::string MarkCut(std::string text) {
    // A cut inside a multi-byte character drops its leading bytes too.
    std::size_t end = text.size();
    while (end > 0 && (static_cast<unsigned char>(text[end - 1]) & 0xC0) == 0x80) --end;
    if (end > 0 && static_cast<unsigned char>(text[end - 1]) >= 0xC0) {
        const unsigned char lead = static_cast<unsigned char>(text[end - 1]);
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (text.size() - (end - 1) < length) text.resize(end - 1);
    }
    return text + "...";
}

}  // namespace detail

}  // namespace common_ketra
