/*
 * Describes host bitmaps in JSON by digests of their pixels, and converts colours to and from [r,
 * g, b] arrays. BitmapToJson settles the window, has WindowFault check it, gathers the pixels as
 * RGB and as RGBA, and hashes both with PixelDigest. BitmapRgbBytes returns the bytes of a whole
 * bitmap instead of a digest.
 */
#include "json/picture_json.h"

#include <stdexcept>
#include <string>

#include "util/bounded_json.h"
#include "util/fnv_hash.h"

namespace cinema {

namespace {

// Which bound of the window of (x0, y0, W, H) on a bitmap of bw x bh pixels fails, and the bound; empty when
// none does.
std::string WindowFault(Int64 x0, Int64 y0, Int64 W, Int64 H, Int64 bw, Int64 bh) {
    const auto n = [](Int64 v) { return std::to_string(v); };
    // Origin, size and far edge are tested in this order and only the first fault is told. The
    // 64-bit sums below cannot overflow on 32-bit inputs: x0 = 10 with W = 95 on a width of 100
    // gives 105 and fails.
    if (x0 < 0) return "x0 " + n(x0) + " is below 0";
    if (y0 < 0) return "y0 " + n(y0) + " is below 0";
    if (W < 1) return "width " + n(W) + " is below 1 (the bitmap is " + n(bw) + " pixels wide)";
    if (H < 1) return "height " + n(H) + " is below 1 (the bitmap is " + n(bh) + " pixels high)";
    if (x0 + W > bw) return "width " + n(W) + " from x0 " + n(x0) + " passes the bitmap's width " + n(bw);
    if (y0 + H > bh) return "height " + n(H) + " from y0 " + n(y0) + " passes the bitmap's height " + n(bh);
    return {};
}

}  // namespace

std::string PixelDigest(const std::uint8_t* begin, const std::uint8_t* end) {
    std::uint64_t value = common_ketra::FnvHash(kPixelDigestStart).MixBytes(begin, end).Value();
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text(16, '0');
    // Fills the text from its last digit, four bits at a time, so leading zeros stay: 0x2f gives
    // fourteen zeros and then "2f".
    for (int i = 15; i >= 0; --i) {
        text[static_cast<std::size_t>(i)] = kHex[value & 0xf];
        value >>= 4;
    }
    return text;
}

std::string PixelDigest(std::span<const std::uint8_t> bytes) {
    return PixelDigest(bytes.data(), bytes.data() + bytes.size());
}

nlohmann::json BitmapToJson(const BaseBitmap* bitmap, Int32 x0, Int32 y0, Int32 w, Int32 h) {
    if (!bitmap) return nullptr;
    const Int64 bw = bitmap->GetBw(), bh = bitmap->GetBh();
    // A negative size means up to the bitmap's edge: width 100 with x0 = 30 gives 70. With x0 =
    // 100 it gives 0, which WindowFault refuses.
    const Int64 W = w < 0 ? bw - x0 : w;
    const Int64 H = h < 0 ? bh - y0 : h;
    if (const std::string fault = WindowFault(x0, y0, W, H, bw, bh); !fault.empty())
        throw std::runtime_error("bitmap window out of range: " + fault);
    const bool alpha = bitmap->HasAlphaChannel();
    const auto pixels = static_cast<std::size_t>(W * H);
    std::vector<std::uint8_t> rgb, rgba;
    rgb.reserve(pixels * 3);
    rgba.reserve(pixels * 4);
    // Holds a full bitmap row even for a narrow window, since rows are fetched from column 0 and
    // indexed by the absolute x.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(bw) * 3);
    for (Int64 y = y0; y < y0 + H; ++y) {
        bitmap->GetPixelRow(0, static_cast<Int32>(y), static_cast<Int32>(bw), row.data());
        for (Int64 x = x0; x < x0 + W; ++x) {
            // Without an alpha channel each pixel counts as 255, so the RGBA digest equals that of
            // the same colours with full alpha.
            const Int32 a = alpha ? bitmap->GetAlphaPixel(static_cast<Int32>(x), static_cast<Int32>(y)) : 255;
            const std::uint8_t* px = &row[static_cast<std::size_t>(x) * 3];
            rgb.insert(rgb.end(), px, px + 3);
            rgba.insert(rgba.end(), px, px + 3);
            rgba.push_back(static_cast<std::uint8_t>(a & 0xff));
        }
    }
    nlohmann::json out = {{"width", W},
                          {"height", H},
                          {"rgb", PixelDigest(rgb)},
                          {"rgba", PixelDigest(rgba)},
                          {"alpha", alpha}};
    // The alpha of the window's top left pixel; the index is valid because the window check
    // guarantees at least one pixel.
    if (alpha) out["alpha_row0"] = static_cast<unsigned>(rgba[3]);
    return out;
}

std::vector<std::uint8_t> BitmapRgbBytes(const BaseBitmap& bitmap) {
    const Int32 bw = bitmap.GetBw(), bh = bitmap.GetBh();
    if (bw <= 0 || bh <= 0) return {};
    const std::size_t stride = static_cast<std::size_t>(bw) * 3;
    std::vector<std::uint8_t> bytes(stride * static_cast<std::size_t>(bh), 0);
    for (Int32 y = 0; y < bh; ++y)
        bitmap.GetPixelRow(0, y, bw, bytes.data() + stride * static_cast<std::size_t>(y));
    return bytes;
}

Vector ReadColorJson(const nlohmann::json& value) {
    if (!value.is_array() || value.size() != 3) {
        // The replace handler substitutes invalid UTF-8 in the quoted text, where the strict one
        // would raise a different error.
        throw std::runtime_error("[r, g, b] expected, got " +
                                 common_ketra::JsonTextPrefix(value, common_ketra::kJsonTextPrefixChars,
                                                              nlohmann::json::error_handler_t::replace));
    }
    // The last element first, so that of several bad elements the last is reported.
    const double z = value[2].get<double>();
    const double y = value[1].get<double>();
    const double x = value[0].get<double>();
    // Separate locals fix the order of the reads, which call arguments would leave open.
    return Vector(x, y, z);
}

nlohmann::json WriteColorJson(const Vector& colour) {
    return nlohmann::json::array({colour.x, colour.y, colour.z});
}

// The pointer must lead to at least three doubles.
nlohmann::json WriteColorJson(const double* rgb) {
    return nlohmann::json::array({rgb[0], rgb[1], rgb[2]});
}

}  // namespace cinema
