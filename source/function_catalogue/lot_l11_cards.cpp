/*
 * The test-card cases run against a real Test Pattern shader: each builds a temporary card, writes
 * the case's settings into the shader's container, calls the card code, and stores the result in
 * the caller's "out". Only the ratio text needs no card. FindL11TestCardCase maps a name to its
 * case function. Failures are raised as exceptions, and "out" is assigned last, so it stays
 * untouched when a case fails; the card's shader and folder are released either way.
 */
#include "function_catalogue/lot_l11_cards.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "host/bitmap.h"
#include "host/shader.h"
#include "image/test_card_layers.h"
#include "image/test_card_params.h"
#include "json/card_settings_json.h"
#include "json/host_handles.h"
#include "json/json_int32.h"
#include "json/parity_json.h"
#include "json/picture_json.h"
#include "json/scratch_folder.h"
#include "shader/testpattern_shader.h"

namespace cinema {

namespace {

using json = nlohmann::json;
namespace ck = common_ketra;

constexpr const char* kScratchPrefix = "halyx_parity_l11_";
// The largest edge accepted by the bake-size case is therefore 2^14 = 16384.
constexpr Int32 kMaxGLExponent = 14;

// A card of one case: its picture files and its shader (freed first).
struct ScratchCard {
    // Members are destroyed in reverse order of declaration, so the folder must stay above the
    // shader; otherwise its files would go while the shader still exists.
    ScratchFolder pictures{kScratchPrefix};
    ShaderHandle shader;
};

// The shader must exist and have a data container before settings are applied, because the
// container is dereferenced without a further test. The card's folder is passed along for picture
// files that the settings need.
void AllocateCard(ScratchCard& card, const json& settings) {
    card.shader.reset(BaseShader::Alloc(kTestPatternShaderId));
    if (!card.shader || !card.shader->GetDataInstance()) throw std::runtime_error("no Test Pattern shader");
    ApplyCardSettingsJson(*card.shader->GetDataInstance(), settings, card.pictures);
}

void PrepareCard(ScratchCard& card, const json& input) {
    AllocateCard(card, input.at("settings"));
}

// The flags are answered by position, not by key, so their order is part of the answer's format:
// border first, rings last.
json ShowsJson(const ck::TestCardLayout& L) {
    return json::array({L.showBorder, L.showCentreCross, L.showCentreMarkers, L.showGrid, L.showEdgeMarkers,
                        L.showDiagonals, L.showCornerMarkers, L.showRings});
}

json ColoursJson(const ck::TestCardLayout& L) {
    json colours = json::array();
    // The eleven colours are also told apart by position alone; inserting one in the middle would
    // shift the meaning of all that follow.
    for (const ck::Rgb& c : {L.backgroundColour, L.borderColour, L.centreCrossColour, L.gridColour,
                             L.centreMarkerColour, L.markerOutlineColour, L.edgeMarkerColour,
                             L.diagonalColour, L.ringColour1, L.ringColour2, L.ringColour3}) {
        colours.push_back(WriteColorJson(Vector(c.r, c.g, c.b)));
    }
    return colours;
}

}  // namespace

void L11CardParams(json& out, const json& input) {
    ScratchCard card;
    PrepareCard(card, input);
    ck::TestCardLayout L;
    if (!CardParams(card.shader.get(), L)) throw std::runtime_error("no parameters");
    // Some keys differ from the layout's names: "circle_skip" is the ring spacing, and
    // "arrow_height" and "arrow_border" are the marker size and outline.
    out = json{{"width", L.width},
               {"height", L.height},
               {"line_width", L.lineWidth},
               {"grid_step", L.gridStep},
               {"circle_skip", L.ringSpacing},
               {"arrow_height", L.markerSize},
               {"arrow_border", L.markerOutline},
               {"shows", ShowsJson(L)},
               {"colors", ColoursJson(L)}};
}

void L11CardSamples(json& out, const json& input) {
    ScratchCard card;
    PrepareCard(card, input);
    std::vector<Vector> points;
    // A point needs at least three numbers, and the colours are answered as a plain list without
    // their points.
    for (const json& p : input.at("points")) {
        const double a = p.at(0).get<double>();
        const double b = p.at(1).get<double>();
        const double c = p.at(2).get<double>();
        points.emplace_back(a, b, c);
    }
    const bool preview = input.value("preview", false);
    std::vector<Vector> colours;
    if (!CardSamples(card.shader.get(), points, preview, colours)) throw std::runtime_error("no samples");
    json rgb = json::array();
    for (const Vector& c : colours) rgb.push_back(WriteVec3Json(c));
    out = json{{"rgb", std::move(rgb)}};
}

void L11CardBakeSize(json& out, const json& input) {
    // The settings are built from the two display sizes alone, so this case calls AllocateCard
    // directly instead of expecting a "settings" key.
    json settings = json::object();
    settings["disp_w"] = input.at("disp_w");
    settings["disp_h"] = input.at("disp_h");
    ScratchCard card;
    AllocateCard(card, settings);
    const Int32 maxEdge = JsonToInt32(input.at("max_edge"));
    // The loop finds the smallest k with 2^k >= max_edge, stopping at the limit. An edge of 1024
    // gives k = 10 and passes the equality test below; 1000 also gives 10 but is refused, as are 0
    // and anything above 16384.
    Int32 k = 0;
    while (k < kMaxGLExponent && (Int32(1) << k) < maxEdge) ++k;
    if ((Int32(1) << k) != maxEdge) throw std::runtime_error("C4D takes a power of two edge");
    const bool noScale = input.at("no_scale").get<bool>();
    Int32 width = 0, height = 0;
    if (!TestPatternGLImageSize(card.shader.get(), k, noScale, width, height)) {
        throw std::runtime_error("GetGLImageSize failed");
    }
    out = json{{"size", json::array({width, height})}};
}

void L11CardRatioText(json& out, const json& input) {
    const Int32 dispH = JsonToInt32(input.at("disp_h"));
    const Int32 dispW = JsonToInt32(input.at("disp_w"));
    const Int32 ratioH = JsonToInt32(input.at("ratio_h"));
    const Int32 ratioW = JsonToInt32(input.at("ratio_w"));
    // The call takes widths before heights, the reverse of the reading order above; all four
    // values are of one type, so a swap would not be caught by the compiler.
    out = json{{"value", ck::CardRatioText(ratioW, ratioH, dispW, dispH)}};
}

void L11RenderTestCard(json& out, const json& input) {
    ScratchCard card;
    PrepareCard(card, input);
    Int32 width = JsonInt32Or(input, "width", 0);
    Int32 height = JsonInt32Or(input, "height", 0);
    // If either side is missing or below 1, both are replaced by the card's own size: width 800
    // with height 0 does not keep the 800. The result is at least 1 x 1.
    if (width < 1 || height < 1) {
        const BaseContainer& bc = *card.shader->GetDataInstance();
        width = std::max<Int32>(1, bc.GetInt32(ck::card_id::kWidth, 1920));
        height = std::max<Int32>(1, bc.GetInt32(ck::card_id::kHeight, 1080));
    }
    const std::string mode = input.value("mode", std::string("Render"));
    const std::string encoding = input.value("encoding", std::string("LinearToSRGB"));
    const bool linear = input.value("linear", true);
    const Int32 channels = JsonInt32Or(input, "channels", 4);
    // Without a "window" the whole card is rendered, which is also the only window that the
    // preview mode accepts.
    double window[4] = {0.0, 0.0, 1.0, 1.0};
    if (const auto it = input.find("window"); it != input.end()) {
        for (std::size_t i = 0; i < 4; ++i) window[i] = it->at(i).get<double>();
    }

    BitmapHandle bitmap(BaseBitmap::Alloc());
    if (!bitmap || bitmap->Init(width, height, 24) != ImageResult::Ok) throw std::runtime_error("no bitmap");
    // Any other encoding text, even an unknown one, counts as "not sRGB" and is not refused by
    // itself.
    const bool sRGBEncoding = encoding == "LinearToSRGB";
    if (mode == "Render") {
        if (!sRGBEncoding || !linear) {
            throw std::runtime_error("C4D bakes a render region from linear, sRGB-encoded only");
        }
        if (!RenderTestCard(card.shader.get(), bitmap.get(), window[0], window[1], window[2], window[3])) {
            throw std::runtime_error("TestPatternBakeRegion failed");
        }
    } else if (mode == "Preview") {
        if (window[0] != 0.0 || window[1] != 0.0 || window[2] != 1.0 || window[3] != 1.0) {
            throw std::runtime_error("C4D bakes its viewport texture over the whole card only");
        }
        // The two flags must agree: linear with sRGB encoding, or neither. Linear with another
        // encoding is refused, and so is the reverse.
        if (linear != sRGBEncoding)
            throw std::runtime_error("C4D ties the viewport encoding to the linear workflow");
        if (!BakeTestPatternGLImage(card.shader.get(), bitmap.get(), linear)) {
            throw std::runtime_error("InitGLImage failed");
        }
    } else {
        throw std::runtime_error("unknown mode " + mode);
    }

    std::vector<std::uint8_t> bytes = BitmapRgbBytes(*bitmap);
    // The pixels have been copied out, so the bitmap is released before the buffers for the
    // four-channel form are allocated.
    bitmap.reset();
    std::size_t perPixel = 3;
    // Only the value 3 keeps RGB; any other channel count gives RGBA with alpha 255. A 2 x 1
    // picture thus grows from 6 bytes to 8, and the digest below covers the added alpha too.
    if (channels != 3) {
        perPixel = 4;
        std::vector<std::uint8_t> rgba(bytes.size() / 3 * 4);
        for (std::size_t i = 0, j = 0; i < bytes.size(); i += 3, j += 4) {
            rgba[j] = bytes[i];
            rgba[j + 1] = bytes[i + 1];
            rgba[j + 2] = bytes[i + 2];
            rgba[j + 3] = 255;
        }
        bytes = std::move(rgba);
    }

    json probes = json::array();
    // A named empty list lets the loop below bind to either list by reference when "probes" is
    // missing, without copying the input.
    const json noProbes = json::array();
    const auto probeList = input.find("probes");
    for (const json& probe : probeList == input.end() ? noProbes : *probeList) {
        const Int64 x = JsonToInt32(probe.at(0));
        const Int64 y = JsonToInt32(probe.at(1));
        // The offset is computed in 64 bits so that large coordinates do not overflow. With width
        // 100 and four channels, the probe [5, 2] starts at (2 * 100 + 5) * 4 = 820. Negative
        // coordinates and offsets that run past the buffer raise below.
        const Int64 offset = (y * width + x) * static_cast<Int64>(perPixel);
        if (x < 0 || y < 0 || offset < 0 ||
            offset + static_cast<Int64>(perPixel) > static_cast<Int64>(bytes.size())) {
            throw std::out_of_range("invalid vector subscript");
        }
        json values = json::array();
        for (std::size_t k = 0; k < perPixel; ++k) values.push_back(static_cast<unsigned>(bytes[offset + k]));
        probes.push_back(std::move(values));
    }
    // Digest and byte count describe the buffer after any expansion to four channels, so a 1920 x
    // 1080 card reports 8294400 bytes with alpha and 6220800 without.
    out = json{{"fnv1a64", PixelDigest(bytes)},
               {"bytes", static_cast<std::uint64_t>(bytes.size())},
               {"probes", std::move(probes)}};
}

// The five names have different lengths, from 10 to 14, so the length picks the single candidate
// and one comparison settles it. A new name of an existing length needs a second comparison in
// that branch. An unknown name gives a null pointer, not an error.
L11CardCase FindL11TestCardCase(std::string_view name) {
    switch (name.size()) {
        case 10:
            return name == "CardParams" ? &L11CardParams : nullptr;
        case 11:
            return name == "CardSamples" ? &L11CardSamples : nullptr;
        case 12:
            return name == "CardBakeSize" ? &L11CardBakeSize : nullptr;
        case 13:
            return name == "CardRatioText" ? &L11CardRatioText : nullptr;
        case 14:
            return name == "RenderTestCard" ? &L11RenderTestCard : nullptr;
        default:
            return nullptr;
    }
}

}  // namespace cinema
