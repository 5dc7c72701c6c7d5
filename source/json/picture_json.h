// JSON forms of pictures and colours for the engine function lots: a picture is answered by its size, two
// 64-bit digests of its bytes and its alpha state, a colour as [r, g, b].
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/bitmap.h"
#include "host/types.h"

namespace cinema {

// The start value of the picture digests (not the usual FNV-1a offset basis); the prime is FNV's.
inline constexpr std::uint64_t kPixelDigestStart = 0x14650fb0739d0383ull;

// FNV-1a over the bytes, started from kPixelDigestStart, as 16 lowercase hexadecimal digits.
std::string PixelDigest(const std::uint8_t* begin, const std::uint8_t* end);
std::string PixelDigest(std::span<const std::uint8_t> bytes);

// {"width", "height", "rgb", "rgba", "alpha"[, "alpha_row0"]} of the window (x0, y0, w, h) of the bitmap; a
// negative w or h reaches to the bitmap's right or bottom edge. JSON null for a null bitmap. A window that
// is empty or not inside the bitmap raises std::runtime_error "bitmap window out of range: " followed by the
// bound that fails ("height 300 from y0 0 passes the bitmap's height 256").
nlohmann::json BitmapToJson(const BaseBitmap* bitmap, Int32 x0, Int32 y0, Int32 w, Int32 h);

// Every pixel as 8-bit RGB, rows top first; empty for a bitmap without pixels.
std::vector<std::uint8_t> BitmapRgbBytes(const BaseBitmap& bitmap);

// [r, g, b] of exactly three numbers; anything else raises std::runtime_error "[r, g, b] expected, got " +
// the value as compact JSON, a non-numeric element the JSON library's type error.
Vector ReadColorJson(const nlohmann::json& value);

// [x, y, z] as three floating-point numbers.
nlohmann::json WriteColorJson(const Vector& colour);
nlohmann::json WriteColorJson(const double* rgb);

}  // namespace cinema
