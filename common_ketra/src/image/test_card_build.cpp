/*
 * Prepares what a test card needs before it is drawn: the layout, one text layer per text item and
 * one picture layer per overlay. BuildTestCardState looks up each text raster and reduced picture
 * in a process-wide cache by a string key and makes it on a miss. Text misses go through
 * SharedTextRaster, so builds running side by side wait for one raster; a picture miss is decoded
 * by the build that met it. Size limits that were hit come back as notes.
 */
#include "image/test_card_build.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <limits>
#include <map>
#include <mutex>
#include <system_error>

#include "image/image_codec.h"

namespace common_ketra {

namespace {

std::string PathUtf8(const std::filesystem::path& p) {
    const std::u8string u8 = p.u8string();
    return std::string(u8.begin(), u8.end());
}

std::filesystem::path PathFromUtf8(const std::string& s) {
    return std::filesystem::path(std::u8string(s.begin(), s.end()));
}

bool IsExistingFile(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

// The last component of a name written with either kind of separator (scenes may come from Windows).
std::string LastComponent(const std::string& name) {
    const std::size_t cut = name.find_last_of("/\\");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

// A short quote of a user text for a log line, cut on a character boundary.
std::string Quote(const std::string& text) {
    constexpr std::size_t kMax = 40;
    std::string quoted(1, '"');
    if (text.size() <= kMax) return quoted.append(text).append(1, '"');
    // text[cut] is the first byte left out; while it continues a UTF-8 character the cut moves
    // back. A two-byte character at bytes 39 and 40 is dropped whole, leaving 39 bytes.
    std::size_t cut = kMax;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0u) == 0x80u) --cut;
    return quoted.append(text, 0, cut).append("...\"");
}

// The text rasters being made: a card built while another makes the same text waits for that one's raster
// rather than making its own copy (the lights of a stack build their cards side by side).
struct PendingTexts {
    // Guards both maps. A key is in rasters just while one build makes it; settle in
    // SharedTextRaster moves it to made under a single hold.
    std::mutex lock;
    std::map<std::string, std::shared_future<std::shared_ptr<const TextCoverage>>> rasters;
    std::map<std::string, std::weak_ptr<const TextCoverage>> made;  // finished, while a card holds them
};

PendingTexts& Pending() {
    static auto* pending = new PendingTexts();  // never destroyed: builds may still run at exit
    return *pending;
}

std::size_t RasterBytes(const std::string& key, const TextCoverage& raster) {
    return key.size() + raster.coverage.size() + raster.halo.size();
}

// The raster of a key the cache missed: from the build making it or one that has just made it, else made
// here by `make` and kept in the cache (`made`).
template <class Make>
std::shared_ptr<const TextCoverage> SharedTextRaster(const std::string& key, Make make, bool& made) {
    made = false;
    LruByteCache<TextCoverage>& texts = TextRasterCache();
    PendingTexts& pending = Pending();
    std::promise<std::shared_ptr<const TextCoverage>> promise;
    {
        std::unique_lock<std::mutex> hold(pending.lock);
        if (const auto it = pending.rasters.find(key); it != pending.rasters.end()) {
            // Copied before unlocking, as the maker erases this entry when it finishes. The wait
            // happens outside the lock, which the maker needs in order to settle; if the making
            // failed, get rethrows its exception here.
            const auto future = it->second;
            hold.unlock();
            return future.get();
        }
        // Finished between the miss and here, or still held by a card after the cache let it go (kept again).
        if (const auto it = pending.made.find(key); it != pending.made.end()) {
            if (auto raster = it->second.lock()) {
                texts.Insert(key, raster, RasterBytes(key, *raster));
                return raster;
            }
        }
        pending.rasters.emplace(key, promise.get_future().share());
    }
    // Erasing the key from rasters and listing it in made happen under one lock, so a later build
    // finds one or the other while the raster lives. Expired entries are swept here to keep made
    // from growing. After a failure the raster is null and nothing is listed, so the next build
    // tries again.
    const auto settle = [&](const std::shared_ptr<const TextCoverage>& raster) {
        const std::lock_guard<std::mutex> hold(pending.lock);
        pending.rasters.erase(key);
        std::erase_if(pending.made, [](const auto& entry) { return entry.second.expired(); });
        if (raster) pending.made[key] = raster;
    };
    std::shared_ptr<const TextCoverage> raster;
    try {
        auto fresh = std::make_shared<TextCoverage>(make());
        const std::size_t bytes = RasterBytes(key, *fresh);
        raster = fresh;
        texts.Insert(key, std::move(fresh), bytes);
    } catch (...) {
        settle(nullptr);
        promise.set_exception(std::current_exception());
        throw;
    }
    settle(raster);
    promise.set_value(raster);
    // Only the build that rendered gets true, so BuildTestCardState reports a capped text from
    // that build and not from those that waited for it.
    made = true;
    return raster;
}

}  // namespace

LruByteCache<TextCoverage>& TextRasterCache() {
    static auto* cache = new LruByteCache<TextCoverage>(kTextRasterCacheLimit);
    return *cache;
}

LruByteCache<TestCardPicture>& PictureCache() {
    static auto* cache = new LruByteCache<TestCardPicture>(kPictureCacheLimit);
    return *cache;
}

// Two styles with an equal key share one raster, so a style field that changes the raster has to
// be part of it. Numbers are written to six significant digits: sizes 12.34561 and 12.34562 both
// give 12.3456.
std::string TextRasterKey(const TextStyle& style, std::int32_t cardWidth, std::int32_t cardHeight) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "|%d|%d|%.6g|%.6g|%.6g|%.6g|%.6g|%.6g", cardWidth, cardHeight,
                  style.size, style.alignX, style.alignY, style.haloPixels, style.inkHeight, style.haloScale);
    return style.text + buffer;
}

// A time that cannot be read becomes six zeros, which still form a usable key. localtime_r fills a
// local struct, so parallel builds do not share a static one.
std::array<int, 6> FileLocalTime(const std::filesystem::path& path) {
    std::error_code ec;
    const auto fileTime = std::filesystem::last_write_time(path, ec);
    if (ec) return {0, 0, 0, 0, 0, 0};
    const auto sysTime = std::chrono::file_clock::to_sys(fileTime);
    const std::time_t t = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(sysTime));
    std::tm local{};
    if (!localtime_r(&t, &local)) return {0, 0, 0, 0, 0, 0};
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

// The width is in the key because the cached picture is reduced for it; a changed file time makes
// the lookup miss, so the file is decoded again.
std::string PictureKey(const std::string& pathUtf8, std::int32_t targetWidth,
                       const std::array<int, 6>& time) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "|%d|%d-%d-%d-%d-%d-%d", targetWidth, time[0], time[1], time[2],
                  time[3], time[4], time[5]);
    return pathUtf8 + buffer;
}

// The name is tried as given, then under the document folder and its tex subfolder, then in both
// again with the last component alone. So C:\art\logo.png from another machine is found as
// logo.png beside the document. The first match wins; an empty path means none.
std::filesystem::path ResolveCardPicturePath(const std::string& name,
                                             const std::filesystem::path& documentFolder) {
    if (name.empty()) return {};
    const std::filesystem::path direct = PathFromUtf8(name);
    if (IsExistingFile(direct)) return direct;
    if (documentFolder.empty()) return {};
    const std::filesystem::path last = PathFromUtf8(LastComponent(name));
    const std::filesystem::path candidates[] = {documentFolder / direct, documentFolder / "tex" / direct,
                                                documentFolder / last, documentFolder / "tex" / last};
    for (const std::filesystem::path& c : candidates)
        if (IsExistingFile(c)) return c;
    return {};
}

TestCardBuildNotes BuildTestCardState(TestCardState& state, const TestCardBuildInput& input) {
    TestCardBuildNotes notes;
    TestCardParams P = input.params;
    if (P.width > kMaxTestCardEdge || P.height > kMaxTestCardEdge) {
        const std::int32_t w = std::min(P.width, kMaxTestCardEdge), h = std::min(P.height, kMaxTestCardEdge);
        // Written before P is cut, so that the note can state the requested size as well as the
        // drawn one.
        notes.limits.push_back("Test card size " + std::to_string(P.width) + " x " +
                               std::to_string(P.height) + " is above " + std::to_string(kMaxTestCardEdge) +
                               " pixels per side; drawn at " + std::to_string(std::max(1, w)) + " x " +
                               std::to_string(std::max(1, h)));
        P.width = w;
        P.height = h;
    }
    const std::int32_t W = std::max(1, P.width), H = std::max(1, P.height);

    state.layout = ResolveTestCardLayout(P);
    state.greyscale = P.greyscale;
    state.invert = P.invert;
    state.linearPictures = input.linearPictures;

    state.textLayers.clear();
    LruByteCache<TextCoverage>& texts = TextRasterCache();
    const auto fontCount = static_cast<std::int32_t>(std::min<std::size_t>(
        input.font.size(), static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())));
    for (const TestCardTextItem& item : BuildCardTextItems(P)) {
        if (!item.active) {
            // An inactive item still gets a layer, without coverage, so the layers keep the order
            // and number of the items.
            state.textLayers.push_back(MakeCardTextLayer(item, nullptr));
            continue;
        }
        const std::string key = TextRasterKey(item.style, W, H);
        std::shared_ptr<const TextCoverage> coverage = texts.Find(key);
        if (!coverage && !input.font.empty()) {
            bool made = false;
            coverage = SharedTextRaster(
                key, [&] { return RenderTextCoverage(item.style, W, H, input.font.data(), fontCount); },
                made);
            if (made && coverage->capped)
                notes.limits.push_back("Test card text " + Quote(item.style.text) + " needs more than " +
                                       std::to_string(kMaxTextRasterPixels) +
                                       " raster pixels; drawn smaller");
        }
        state.textLayers.push_back(MakeCardTextLayer(item, std::move(coverage)));
    }

    state.pictureLayers.clear();
    LruByteCache<TestCardPicture>& pictures = PictureCache();
    for (std::size_t i = 0; i < P.overlays.size(); ++i) {
        const TestCardOverlay& overlay = P.overlays[i];
        std::shared_ptr<const TestCardPicture> picture;
        const std::int32_t tw = OverlayTargetWidth(overlay, W);
        // overlayFiles is read at the overlay's own index, so it needs an entry for each overlay
        // with a target width of 1 or more. Narrower ones are not looked up at all.
        const std::filesystem::path path =
            tw >= 1 ? ResolveCardPicturePath(input.overlayFiles[i], input.documentFolder)
                    : std::filesystem::path();
        if (!path.empty()) {
            const std::string key = PictureKey(PathUtf8(path), tw, FileLocalTime(path));
            picture = pictures.Find(key);
            if (!picture) {
                const DecodedPicture decoded = DecodePictureFile(path);
                // Starts empty and is cached even when decoding fails, so a bad file is neither
                // decoded nor reported again while its entry stays in the cache.
                auto value = std::make_shared<TestCardPicture>();
                if (decoded.status == DecodeStatus::Ok)
                    *value = ReduceCardPicture(decoded.image.pixels.data(), decoded.image.width,
                                               decoded.image.height, tw);
                else if (decoded.status == DecodeStatus::TooLarge)
                    notes.limits.push_back("Test card picture " + Quote(PathUtf8(path)) + " is larger than " +
                                           std::to_string(kMaxDecodedPicturePixels) + " pixels or " +
                                           std::to_string(kMaxPictureFileBytes) + " bytes; left out");
                const std::size_t bytes = key.size() + value->pixels.size();
                picture = value;
                pictures.Insert(key, std::move(value), bytes);
            }
        }
        // A layer is added for each overlay, with a null picture when no file was found, which
        // keeps layer i matched to overlay i.
        state.pictureLayers.push_back(PlaceCardPicture(overlay, W, H, std::move(picture)));
    }
    return notes;
}

}  // namespace common_ketra
