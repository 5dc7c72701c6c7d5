/*
 * Collects noted glyphs under one mutex until TakeMissingGlyphs hands the record over and leaves
 * an empty one.
 */
#include "missing_glyph_note.h"

#include <mutex>
#include <string>
#include <utility>

#include "host/missing_glyphs.h"

namespace cinema {

namespace {

constexpr std::size_t kMissingGlyphsKept = 64;

std::mutex g_mutex;
MissingGlyphs g_missing;

}  // namespace

void detail::NoteMissingGlyph(char32_t code_point, std::string_view text) {
    std::lock_guard lock(g_mutex);
    ++g_missing.count;
    // The count goes on past the limit: after 70 notes it is 70, while first holds 64.
    if (g_missing.first.size() < kMissingGlyphsKept)
        g_missing.first.push_back({code_point, std::string(text)});
}

MissingGlyphs TakeMissingGlyphs() {
    std::lock_guard lock(g_mutex);
    return std::exchange(g_missing, MissingGlyphs{});
}

}  // namespace cinema
