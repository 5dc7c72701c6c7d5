/*
 * Picture cases are answered here by three groups tried in turn: the test-card cases, the fade and
 * casing cases, and finally the local table. Most local answers forward to the generator side
 * under a different name and reshape its bitmap description, lifting the pixel digest to the top
 * level as "fnv1a64". The icon and luma-pixel cases call the engine directly, and two names exist
 * only to refuse with a reason. No state is kept between calls.
 */
#include "function_catalogue/lot_l11.h"

#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "function_catalogue/generator_lot_l11.h"
#include "function_catalogue/lot_l11_cards.h"
#include "function_catalogue/lot_l11_fade_casing.h"
#include "json/host_handles.h"
#include "json/json_int32.h"
#include "json/parity_dispatch.h"
#include "json/picture_json.h"
#include "math/colour_table.h"
#include "projector/assembly/generated_images.h"
#include "projector/illumination/luma_videopost.h"

namespace cinema {

namespace {

using nlohmann::json;

// The trailing space matters, because the function name is appended directly to this text. It
// replaces the wording the other lots use for unknown names.
constexpr std::string_view kUnknownL11Function = "unknown L11 function ";

// The answer starts as null and stays so if the generator side writes nothing; the callers below
// that need a bitmap test for exactly that.
json Generator(const char* function, const json& in) {
    json answer;
    GeneratorLotL11(answer, function, in);
    return answer;
}

json CardModelBehindAnswer(const json& in) {
    return Generator("ModelBehind", in);
}

json GoboCardWindowAnswer(const json& in) {
    return Generator("GoboWindow", in);
}

json GoboBakeSizeAnswer(const json& in) {
    return Generator("GoboEdge", in);
}

json BeamFadeRampImageAnswer(const json& in) {
    json bitmap = Generator("BeamFadeRamp", in);
    if (bitmap.is_null()) throw std::runtime_error("no fade ramp");
    // The first row's alpha is optional in the bitmap description; without it the ramp is reported
    // as fully opaque, 255.
    const auto alpha = bitmap.find("alpha_row0");
    const json row0 = alpha == bitmap.end() ? json(255) : json(JsonToInt32(*alpha));
    // The digest is copied out before the bitmap is moved into the answer, since the moved-from
    // value could no longer supply it.
    json digest = bitmap.at("rgba");
    return {{"fnv1a64", std::move(digest)}, {"alpha_row0", row0}, {"bitmap", std::move(bitmap)}};
}

json ScreenFillTileAnswer(const json& in) {
    json bitmap = Generator("ScreenFillTile", in);
    if (bitmap.is_null()) throw std::runtime_error("no screen tile");
    json digest = bitmap.at("rgba");
    return {{"fnv1a64", std::move(digest)}, {"bitmap", std::move(bitmap)}};
}

json IcSolidTileAnswer(const json& in) {
    return {{"bitmap", Generator("IcSolidTile", in)}};
}

// No band is an answer, not an error.
json NameBandImageAnswer(const json& in) {
    json texture = Generator("IcNameBand", in);
    if (texture.is_null()) return {{"fnv1a64", nullptr}, {"texture", nullptr}};
    // The digest sits one level deeper than for the ramp and the tile, inside "band", and covers
    // "rgb" instead of "rgba".
    json digest = texture.at("band").at("rgb");
    return {{"fnv1a64", std::move(digest)}, {"texture", std::move(texture)}};
}

json WhiteIconAnswer(const json& in) {
    const Int32 size = JsonToInt32(in.at("size"));
    const Int32 which = JsonToInt32(in.at("which"));
    // The handle owns the icon, so it is freed after the JSON is built and also when the
    // conversion raises.
    const BitmapHandle icon(WhiteIcon(which, size));
    return {{"bitmap", BitmapToJson(icon.get(), 0, 0, -1, -1)}};
}

json LumaShadePixelAnswer(const json& in) {
    const json& rgb_value = in.at("rgb");
    // Numbers are read as double and narrowed to float, because the shading works in float; the
    // range values below stay double.
    float rgb[3];
    for (std::size_t i = 0; i < 3; ++i) rgb[i] = static_cast<float>(rgb_value.at(i).get<double>());
    std::vector<common_ketra::LumaFragment> fragments;
    // Each fragment is a [value, coverage] pair, and the pairs keep their input order. An empty
    // list is passed on as such.
    for (const json& fragment : in.at("fragments")) {
        common_ketra::LumaFragment f;
        f.value = fragment.at(0).get<double>();
        f.coverage = static_cast<float>(fragment.at(1).get<double>());
        fragments.push_back(f);
    }
    const bool linear = in.at("linear").get<bool>();
    const bool show_unlit = in.at("show_unlit").get<bool>();
    const float opacity = static_cast<float>(in.at("opacity").get<double>());
    const double span = in.at("span").get<double>();
    const double range_min = in.at("range_min").get<double>();
    // The rgb array is both input and output of the call, so the answer holds the colour after
    // shading; "changed" reports the call's own verdict.
    const bool changed = LumaShadePixel(rgb, fragments, range_min, span, opacity, show_unlit, linear);
    return {{"changed", changed}, {"rgb", json::array({rgb[0], rgb[1], rgb[2]})}};
}

// The name is known but refused, so a caller gets the reason instead of the error for an unknown
// name.
json NameBandTextAnswer(const json&) {
    throw std::runtime_error("not replayable: C4D keeps the band's pixels, not the text it shows");
}

json ProceduralCasingTexturePixelsAnswer(const json&) {
    throw std::runtime_error(
        "not replayable: C4D draws its casing at 2048 px, RGB, top row first (see CasingShader)");
}

// BeamFadeRampImage and BeamFadeRamp are two names for one answer, as are NameBandImage and
// IcNameBand, so a change to either function affects both names.
constexpr ParityEngineFunction kL11Functions[] = {
    {"CardModelBehind", CardModelBehindAnswer},
    {"GoboCardWindow", GoboCardWindowAnswer},
    {"GoboBakeSize", GoboBakeSizeAnswer},
    {"BeamFadeRampImage", BeamFadeRampImageAnswer},
    {"BeamFadeRamp", BeamFadeRampImageAnswer},
    {"ScreenFillTile", ScreenFillTileAnswer},
    {"IcSolidTile", IcSolidTileAnswer},
    {"NameBandImage", NameBandImageAnswer},
    {"IcNameBand", NameBandImageAnswer},
    {"WhiteIcon", WhiteIconAnswer},
    {"LumaShadePixel", LumaShadePixelAnswer},
    {"NameBandText", NameBandTextAnswer},
    {"ProceduralCasingTexturePixels", ProceduralCasingTexturePixelsAnswer},
};

}  // namespace

json ParityLotL11(const std::string& function, const json& input) {
    json out;
    // A finder returns a null pointer for a name outside its group, which lets the search go on.
    // The first group that knows the name wins, so a name added to the card cases would hide the
    // same name further down.
    if (const L11CardCase card = FindL11TestCardCase(function)) {
        card(out, input);
        return out;
    }
    if (const L11FadeCasingCase fade_or_casing = FindL11FadeCasingCase(function)) {
        fade_or_casing(out, input);
        return out;
    }
    return AnswerByName(kL11Functions, function, input, kUnknownL11Function);
}

}  // namespace cinema
