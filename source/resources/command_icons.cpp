/*
 * Supplies the plugin's command icons and its application icon. A command icon is read from the
 * icon folder by name, and when that gives no bitmap it is drawn from a short list of shapes on a
 * large grid and reduced to 32 x 32 with alpha. Application icons have no drawn substitute: the
 * nearest size on offer is looked up in a cache that loads files on demand and keeps ownership of
 * them. Command icons, in contrast, are new bitmaps that belong to the caller.
 */
#include "resources/command_icons.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "halyx_build_paths.h"
#include "host/clip_map.h"
#include "resources/plugin_root_path.h"

namespace cinema {

namespace {

// Indexed by CommandIcon. Value 3 has no enumerator, and its empty entry keeps the later names in
// step; an empty name also makes the loader skip the file.
constexpr std::array<const char*, kCommandIconCount> kIconNames = {
    "ic_catalog",        "ic_search",     "ic_db_update", "",         "ic_configure", "ic_manager",
    "ic_viewport_setup", "ic_report",     "ic_generator", "ic_stack", "ic_sonde",     "ic_lux_meter",
    "ic_test_pattern",   "ic_db_texture",
};

// Fallback pictures are drawn on a 128 x 128 grid and reduced 4 x 4 to 32 x 32.
constexpr Int32 kGrid = 128;
// Must stay kGrid / 4, because the reduction reads a 4 x 4 block of the grid for each icon pixel.
constexpr Int32 kIconSize = 32;

struct Rgb {
    Int32 r, g, b;
};
constexpr Rgb kLight{169, 174, 214};
constexpr Rgb kMid{127, 134, 200};
constexpr Rgb kDark{84, 90, 153};
constexpr Rgb kDeep{30, 28, 46};
constexpr Rgb kWarm{240, 208, 140};
constexpr Rgb kCut{0, 0, 0};

enum class ShapeKind { Rect, Ellipse, Polygon };

struct Shape {
    ShapeKind kind;
    Rgb colour;
    // Also the grey level written to the coverage map, from which the icon's alpha is averaged.
    Int32 coverage;                 // 255 opaque; a cut shape has coverage 0
    std::vector<ClipPoint> points;  // two corners for rectangles and ellipse boxes
};

Shape R(Rgb c, Int32 x1, Int32 y1, Int32 x2, Int32 y2, Int32 cov = 255) {
    return {ShapeKind::Rect, c, cov, {{x1, y1}, {x2, y2}}};
}
Shape E(Rgb c, Int32 x1, Int32 y1, Int32 x2, Int32 y2) {
    return {ShapeKind::Ellipse, c, 255, {{x1, y1}, {x2, y2}}};
}
Shape P(Rgb c, std::vector<ClipPoint> pts, Int32 cov = 255) {
    return {ShapeKind::Polygon, c, cov, std::move(pts)};
}
// Coverage 0 makes both maps black again where the shape lies, so it punches a transparent hole
// into what was drawn before it.
Shape Cut(ShapeKind kind, Int32 x1, Int32 y1, Int32 x2, Int32 y2) {
    return {kind, kCut, 0, {{x1, y1}, {x2, y2}}};
}

// Shapes are painted in list order, and a later one replaces what lies under it. Coordinates are
// grid pixels with both corners included: the first catalog tile, 12 to 43, is 32 wide and becomes
// icon pixels 3 to 10. An index without a picture gives an empty list.
std::vector<Shape> Picture(Int32 index) {
    switch (index) {
        case kIconCatalog:
            return {R(kLight, 12, 24, 43, 59), R(kMid, 50, 24, 81, 59),  R(kMid, 88, 24, 119, 59),
                    R(kMid, 12, 68, 43, 103),  R(kMid, 50, 68, 81, 103), R(kMid, 88, 68, 119, 103),
                    E(kDeep, 20, 34, 35, 49)};
        case kIconSearch:
            // The cut has to come last: it opens the lens, 29 to 78, inside the disc, 16 to 91,
            // leaving a ring about 13 wide.
            return {P(kDark, {{69, 83}, {103, 117}, {117, 103}, {83, 69}}), E(kMid, 16, 16, 91, 91),
                    Cut(ShapeKind::Ellipse, 29, 29, 78, 78)};
        case kIconDatabaseUpdate:
            return {E(kDark, 22, 92, 105, 119), R(kDark, 22, 72, 105, 105),
                    E(kMid, 22, 58, 105, 85),   R(kMid, 22, 87, 105, 89),
                    R(kLight, 56, 8, 71, 35),   P(kLight, {{40, 34}, {88, 34}, {64, 64}})};
        case kIconConfigure:
            return {R(kDark, 16, 27, 111, 36), R(kDark, 16, 59, 111, 68),   R(kDark, 16, 91, 111, 100),
                    E(kLight, 68, 16, 99, 47), E(kMid, 78, 26, 89, 37),     E(kLight, 28, 48, 59, 79),
                    E(kMid, 38, 58, 49, 69),   E(kLight, 76, 80, 107, 111), E(kMid, 86, 90, 97, 101)};
        case kIconManager:
            return {R(kDark, 12, 19, 37, 44),
                    R(kMid, 46, 27, 89, 36),
                    R(kDark, 12, 51, 37, 76),
                    R(kMid, 46, 59, 89, 68),
                    R(kDark, 12, 83, 37, 108),
                    R(kMid, 46, 91, 89, 100),
                    P(kWarm, {{98, 35}, {105, 43}, {111, 37}, {103, 30}}),
                    P(kWarm, {{111, 42}, {123, 25}, {117, 20}, {105, 38}}),
                    E(kLight, 103, 56, 117, 71),
                    E(kLight, 103, 88, 117, 103)};
        case kIconGenerator:
            // The beam is listed first with coverage 170, so the opaque body and lens that follow
            // cover its narrow end.
            return {P(kWarm, {{76, 72}, {124, 36}, {124, 108}}, 170), R(kMid, 12, 48, 67, 95),
                    R(kDark, 20, 36, 43, 47), E(kLight, 49, 53, 86, 90), E(kDeep, 58, 62, 77, 81)};
        case kIconSonde:
            return {P(kWarm, {{22, 15}, {48, 39}, {52, 33}, {26, 9}}, 200),
                    P(kWarm, {{102, 9}, {76, 33}, {80, 39}, {106, 15}}, 200),
                    P(kWarm, {{60, 6}, {60, 28}, {68, 28}, {68, 6}}, 200),
                    E(kDark, 36, 99, 91, 116),
                    R(kMid, 58, 52, 69, 107),
                    E(kLight, 46, 30, 81, 65),
                    E(kDark, 56, 40, 71, 55)};
        case kIconLuxMeter:
            return {P(kWarm, {{25, 15}, {47, 37}, {53, 31}, {31, 9}}, 200),
                    P(kWarm, {{97, 9}, {75, 31}, {81, 37}, {103, 15}}, 200),
                    P(kWarm, {{60, 6}, {60, 26}, {68, 26}, {68, 6}}, 200),
                    E(kLight, 47, 32, 80, 55),
                    R(kMid, 32, 48, 95, 111),
                    R(kDeep, 40, 60, 87, 89),
                    R(kLight, 46, 70, 61, 75),
                    R(kLight, 66, 70, 81, 75)};
        default:
            return {};
    }
}

// Translucent shapes are drawn premultiplied by their coverage.
Int32 Premultiplied(Int32 channel, Int32 coverage) {
    // The 127 rounds to the nearest: channel 240 at coverage 170 gives 40927 / 255 = 160.
    return (channel * coverage + 127) / 255;
}

// Uses the colour already set on the map, so the same shape can be drawn into the colour map and
// the coverage map and touch the same pixels in both.
void DrawShape(GeClipMap& map, const Shape& s) {
    const auto& p = s.points;
    switch (s.kind) {
        case ShapeKind::Rect:
            map.FillRect(p[0].x, p[0].y, p[1].x, p[1].y);
            break;
        case ShapeKind::Ellipse:
            map.FillEllipse(p[0].x, p[0].y, p[1].x, p[1].y);
            break;
        case ShapeKind::Polygon:
            map.FillPolygon(p);
            break;
    }
}

// Lets the clip maps be freed by the host's own function on each way out of the drawing code,
// early returns included.
struct ClipMapDeleter {
    void operator()(GeClipMap* map) const { GeClipMap::Free(map); }
};
using ClipMapPtr = std::unique_ptr<GeClipMap, ClipMapDeleter>;

}  // namespace

BaseBitmap* LoadBitmapIfExists(const std::filesystem::path& path) {
    std::error_code ec;
    // The error code keeps the test from throwing; a path that cannot be examined counts as
    // missing.
    if (path.empty() || !std::filesystem::exists(path, ec) || ec) return nullptr;
    BaseBitmap* bitmap = BaseBitmap::Alloc();
    if (!bitmap) return nullptr;
    if (bitmap->Init(Filename::FromPath(path), -1) == ImageResult::Ok) return bitmap;
    // The bitmap was allocated before decoding, so a failed decode must release it here; the
    // caller only sees null.
    BaseBitmap::Free(bitmap);
    return nullptr;
}

std::string CommandIconName(Int32 index) {
    return index >= 0 && index < kCommandIconCount ? kIconNames[static_cast<std::size_t>(index)] : "";
}

std::filesystem::path GetIconsDirectory() {
    const std::filesystem::path& root = GetPluginRootPath();
    if (!root.empty()) {
        const auto folder = root / "res" / "icons";
        if (std::filesystem::exists(folder)) return folder;
    }
    // The development tree of the sources.
    return std::filesystem::path(HALYX_PLUGIN_SOURCE_DIR) / "res" / "icons";
}

// A missing or undecodable file leads to the drawn picture. An index outside the table has an
// empty name and no picture, so it ends as null.
BaseBitmap* CommandIconFromFolder(const std::filesystem::path& folder, Int32 index) {
    const std::string name = CommandIconName(index);
    if (!folder.empty() && !name.empty()) {
        if (BaseBitmap* bitmap = LoadBitmapIfExists(folder / (name + ".png"))) return bitmap;
    }
    return DrawFallbackIcon(index);
}

BaseBitmap* GetCommandIcon(Int32 index) {
    // Skips the folder lookup for an index that cannot have a file.
    if (index < 0 || index >= kCommandIconCount) return DrawFallbackIcon(index);
    return CommandIconFromFolder(GetIconsDirectory(), index);
}

// Draws each shape twice, as premultiplied colour and as grey coverage, then averages 16 grid
// pixels into one icon pixel and divides the colour by the alpha. The averaging smooths the edges,
// and the division keeps them from darkening towards the black ground. A pixel half covered by an
// opaque 200 has colour 1600 / 16 = 100 and alpha 2040 / 16 = 127, which gives back 100 * 255 /
// 127 = 200.
BaseBitmap* DrawFallbackIcon(Int32 index) {
    ClipMapPtr colour(GeClipMap::Alloc());
    ClipMapPtr coverage(GeClipMap::Alloc());
    if (!colour || !coverage || colour->Init(kGrid, kGrid, 32) != ImageResult::Ok ||
        coverage->Init(kGrid, kGrid, 32) != ImageResult::Ok) {
        return nullptr;
    }
    colour->BeginDraw();
    coverage->BeginDraw();
    colour->SetColor(0, 0, 0);
    coverage->SetColor(0, 0, 0);
    // Black means no colour in one map and no coverage in the other, so whatever no shape touches
    // ends up transparent.
    colour->FillRect(0, 0, kGrid - 1, kGrid - 1);
    coverage->FillRect(0, 0, kGrid - 1, kGrid - 1);
    const std::vector<Shape> shapes = Picture(index);
    if (shapes.empty()) return nullptr;
    for (const Shape& s : shapes) {
        // A translucent shape replaces what is below it in both maps; it is not blended with it.
        // Only the final alpha lets a background show through.
        colour->SetColor(Premultiplied(s.colour.r, s.coverage), Premultiplied(s.colour.g, s.coverage),
                         Premultiplied(s.colour.b, s.coverage));
        coverage->SetColor(s.coverage, s.coverage, s.coverage);
        DrawShape(*colour, s);
        DrawShape(*coverage, s);
    }
    BaseBitmap* icon = BaseBitmap::Alloc();
    if (!icon || icon->Init(kIconSize, kIconSize, 24) != ImageResult::Ok || !icon->AddAlphaChannel()) {
        BaseBitmap::Free(icon);
        return nullptr;
    }
    for (Int32 y = 0; y < kIconSize; ++y) {
        for (Int32 x = 0; x < kIconSize; ++x) {
            Int32 sum_r = 0, sum_g = 0, sum_b = 0, sum_cov = 0;
            for (Int32 j = 0; j < 4; ++j) {
                for (Int32 i = 0; i < 4; ++i) {
                    Int32 r = 0, g = 0, b = 0, a = 0;
                    colour->GetPixelRGBA(4 * x + i, 4 * y + j, r, g, b, a);
                    sum_r += r;
                    sum_g += g;
                    sum_b += b;
                    // Reuses r, g and b, so the colour sums have to be taken before this call. The
                    // coverage map is grey, and its red channel alone is enough.
                    coverage->GetPixelRGBA(4 * x + i, 4 * y + j, r, g, b, a);
                    sum_cov += r;
                }
            }
            const Int32 alpha = sum_cov / 16;
            // A sum below 16 makes alpha 0, which the division in the other branch could not take.
            if (sum_cov < 16) {
                icon->SetPixel(x, y, 0, 0, 0);
            } else {
                icon->SetPixel(x, y, std::min(255, (sum_r / 16) * 255 / alpha),
                               std::min(255, (sum_g / 16) * 255 / alpha),
                               std::min(255, (sum_b / 16) * 255 / alpha));
            }
            icon->SetAlphaPixel(x, y, alpha);
        }
    }
    colour->EndDraw();
    coverage->EndDraw();
    return icon;
}

Int32 NearestAppIconSize(Int32 size) {
    Int32 chosen = kAppIconSizes[0];
    for (std::size_t i = 1; i < kAppIconSizes.size(); ++i) {
        // The strict comparison keeps the earlier, smaller size on a tie: 20 is 4 away from both
        // 16 and 24 and gives 16. Sizes beyond either end give 16 or 64.
        if (std::abs(kAppIconSizes[i] - size) < std::abs(chosen - size)) chosen = kAppIconSizes[i];
    }
    return chosen;
}

std::string AppIconFileName(bool dark, Int32 size) {
    return std::string("halyx-icone-") + (dark ? "sombre" : "clair") + "-" + std::to_string(size) + ".png";
}

// The folder is a function, not a path, so it is asked for only when a slot is first loaded and
// not while the cache is being built.
AppIconCache::AppIconCache(std::function<std::filesystem::path()> folder) : folder_(std::move(folder)) {}

// Pointers handed out by Get end with the cache.
AppIconCache::~AppIconCache() {
    for (Slot& slot : slots_) BaseBitmap::Free(slot.bitmap);
}

const BaseBitmap* AppIconCache::Get(bool dark, Int32 size) {
    const Int32 chosen = NearestAppIconSize(size);
    const auto position =
        std::find(kAppIconSizes.begin(), kAppIconSizes.end(), chosen) - kAppIconSizes.begin();
    // Dark icons take slots 0 to 4 and light ones 5 to 9: light at size 24 is position 1 + 5 = 6.
    // The search always finds its value, since the chosen size comes from the same array.
    Slot& slot = slots_[static_cast<std::size_t>(position) + (dark ? 0 : kAppIconSizes.size())];
    // One attempt per slot: a missing file leaves null, and later calls return that without going
    // back to the disk.
    if (!slot.tried.load(std::memory_order_acquire)) {
        slot.tried.store(true, std::memory_order_release);
        // Calling an empty std::function would throw, so a cache without one gets an empty folder
        // and loads nothing.
        const std::filesystem::path folder = folder_ ? folder_() : std::filesystem::path();
        if (!folder.empty()) slot.bitmap = LoadBitmapIfExists(folder / AppIconFileName(dark, chosen));
    }
    return slot.bitmap;
}

const BaseBitmap* GetAppIcon(bool dark, Int32 size) {
    // Allocated and not deleted, so the returned icons remain usable even while the process's
    // statics are being destroyed.
    static AppIconCache* cache = new AppIconCache(GetIconsDirectory);
    return cache->Get(dark, size);
}

}  // namespace cinema
