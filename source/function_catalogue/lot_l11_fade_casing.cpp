/*
 * Answers five named cases, overwriting `out` with one JSON object each. The two gradient cases
 * share SampleFadeKnots, which writes a bare array that the caller wraps under its own key, while
 * the preference ramp has a sampler of its own. The two casing cases report a picture as its size
 * and a digest of its pixels, once straight from shader parameters and once through a PNG that is
 * written and read back. The state kept between calls is the file counter, which numbers those
 * PNGs.
 */
#include "function_catalogue/lot_l11_fade_casing.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "host/bitmap.h"
#include "host/container.h"
#include "host/document.h"
#include "host/file_io.h"
#include "json/host_handles.h"
#include "json/json_int32.h"
#include "json/json_list.h"
#include "json/picture_json.h"
#include "json/scratch_folder.h"
#include "preferences.h"
#include "projector/assembly/casing_material.h"
#include "projector/record/casing_frame.h"
#include "shader/projector_texture_shader.h"

namespace cinema {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr const char* kScratchPrefix = "halyx_parity_l11_";
constexpr Int32 kDefaultPrefRows = 256;
constexpr Float kDefaultLensAlpha = 0.27;
constexpr Float kDefaultFadeEnd = 0.66;
constexpr Float kDefaultFadeBias = 0.2476;
constexpr Float kFadeEndBias = 0.5;
constexpr Float kFadeInterpolation = 3.0;

// Only grows; used on the runner's thread.
std::uint32_t g_casing_file_counter = 0;

// Reads a required number: at() raises on a missing key and get() on a value that is not a number.
// Optional numbers go through value(), which falls back only when the key is absent, so a null
// under an optional key still raises.
double Number(const json& in, const char* key) {
    return in.at(key).get<double>();
}

// Shared by two failures, the bitmap that cannot be decoded and the raw bytes that cannot be read,
// so the message does not tell them apart.
const char* kSavedCasingDoesNotLoad = "the saved casing does not load";

}  // namespace

// A "knots" key wins even when its list is empty, and the three single settings are then not
// looked at. Without it and with no settings, the knots are (0, 0.27, 0.2476, 3) and (0.66, 0,
// 0.5, 3).
void SampleFadeKnots(json& out, const json& input, const std::vector<double>& positions) {
    GradientKnots knots;
    if (input.is_object() && input.contains("knots")) {
        for (const json& knot : input.at("knots")) {
            // A knot with fewer than four entries raises here; entries after the fourth are
            // ignored.
            knots.knots.push_back({knot.at(0).get<double>(), knot.at(1).get<double>(),
                                   knot.at(2).get<double>(), knot.at(3).get<double>()});
        }
    } else {
        const Float lens_alpha = input.value("lens_alpha", kDefaultLensAlpha);
        const Float end = input.value("end", kDefaultFadeEnd);
        const Float bias = input.value("bias", kDefaultFadeBias);
        knots.knots = {{0.0, lens_alpha, bias, kFadeInterpolation},
                       {end, 0.0, kFadeEndBias, kFadeInterpolation}};
    }
    // Filled apart from `out`, so a gradient that cannot be sampled leaves `out` as it was.
    std::vector<Float> samples;
    if (!knots.Sample(positions, samples)) throw std::runtime_error("the gradient could not be sampled");
    out = samples;
}

void L11BeamFadeAlpha(json& out, const json& input) {
    const double s = Number(input, "s");
    json samples;
    SampleFadeKnots(samples, input, {s});
    out = json{{"value", samples.at(0)}};
}

void L11BeamFadeGradient(json& out, const json& input) {
    std::vector<double> positions;
    for (const json& t : JsonArrayItems(input.at("t"))) positions.push_back(t.get<double>());
    json samples;
    SampleFadeKnots(samples, input, positions);
    out = json{{"values", std::move(samples)}};
}

void L11BeamFadePrefRows(json& out, const json& input) {
    const Int32 count = JsonInt32Value(input, "count", kDefaultPrefRows);
    // Both bounds are tested before the vector is sized, because a negative count cast to size_t
    // would ask for an enormous allocation. 2 and 65536 are themselves accepted.
    if (count < 2) throw std::runtime_error("the preference ramp could not be sampled");
    if (count > kMaxBeamFadePrefRows) throw std::runtime_error("BeamFadePrefRows: count out of range");
    std::vector<Float> rows(static_cast<std::size_t>(count), 0.0);
    // The active document serves only the preparation of the ramp.
    if (!SampleBeamFadeRows(GetActiveDocument(), rows.data(), count)) {
        throw std::runtime_error("the preference ramp could not be sampled");
    }
    out = json{{"rows", rows}};
}

void L11CasingShader(json& out, const json& input) {
    namespace id = texture_shader_id;
    BaseContainer parameters;
    parameters.SetFloat(id::kCasingWidth, Number(input, "width"));
    parameters.SetFloat(id::kCasingHeight, Number(input, "height"));
    parameters.SetFloat(id::kCasingDepth, Number(input, "depth"));
    parameters.SetFloat(id::kLensOffsetX, input.value("offset_x", 0.0));
    parameters.SetFloat(id::kLensOffsetY, input.value("offset_y", 0.0));
    parameters.SetFloat(id::kLensDiameter, Number(input, "lens_diameter"));
    parameters.SetBool(id::kUnbranded, input.value("unbranded", false));
    std::vector<std::uint8_t> rgb;
    Int32 width = 0;
    Int32 height = 0;
    // A refused shader is not an error here: the answer is still written, with `ok` false beside
    // whatever size and pixels were handed back.
    const bool ok = RenderCasingShaderPicture(parameters, rgb, width, height);
    out = json{{"ok", ok}, {"width", width}, {"height", height}, {"rgb", PixelDigest(rgb)}};
}

void L11CasingSave(json& out, const json& input) {
    CasingParams casing;  // 80 x 40 x 110 cm, a straight lens of 10 cm
    casing.body_width = input.value("body_w", casing.body_width);
    casing.body_height = input.value("body_h", casing.body_height);
    casing.body_depth = input.value("body_d", casing.body_depth);
    casing.lens_offset_x = input.value("lens_x", casing.lens_offset_x);
    casing.lens_offset_y = input.value("lens_y", casing.lens_offset_y);
    casing.lens_diameter = input.value("lens_diam", casing.lens_diameter);

    // Must outlive the bitmap load and the raw read below, which both open the file inside this
    // folder.
    ScratchFolder folder(kScratchPrefix);
    // The counter goes up before the file is painted, so a failed save still uses up its number.
    // The first file of a process is number 1.
    const fs::path path = folder.Path() / CasingFileName(++g_casing_file_counter);
    // The non-throwing form is used because the file normally does not exist yet, and a failed
    // removal should not end the case.
    std::error_code ignored;
    fs::remove(path, ignored);
    const Filename file = Filename::FromPath(path);
    if (!RenderCasingTexture(file, casing, ResolveProceduralCasingFrame(casing))) {
        out = json{{"ok", false}};
        return;
    }

    // The file is read twice: decoded for "rgb" and raw for "file". A change in encoding alone
    // therefore shows in "file" and "file_bytes" while "rgb" stays the same.
    BitmapHandle bitmap(BaseBitmap::Alloc());
    if (!bitmap || bitmap->Init(file) != ImageResult::Ok) throw std::runtime_error(kSavedCasingDoesNotLoad);
    const auto bytes = maxon::IoReadFile(maxon::Url::FromFilename(file));
    if (!bytes) throw std::runtime_error(kSavedCasingDoesNotLoad);
    const std::vector<std::uint8_t>& file_bytes = bytes.GetValue();
    out = json{{"ok", true},
               {"width", bitmap->GetBw()},
               {"height", bitmap->GetBh()},
               {"rgb", PixelDigest(BitmapRgbBytes(*bitmap))},
               {"file_bytes", static_cast<std::uint64_t>(file_bytes.size())},
               {"file", PixelDigest(file_bytes)}};
}

L11FadeCasingCase FindL11FadeCasingCase(std::string_view name) {
    if (name == "BeamFadeAlpha") return &L11BeamFadeAlpha;
    if (name == "BeamFadeGradient") return &L11BeamFadeGradient;
    if (name == "BeamFadePrefRows") return &L11BeamFadePrefRows;
    if (name == "CasingShader") return &L11CasingShader;
    if (name == "CasingSave") return &L11CasingSave;
    return nullptr;
}

std::uint32_t CasingFileCount() {
    return g_casing_file_counter;
}

// Number 3 gives "halyx_parity_l11_casing_3.png". The start of the name is spelled out here, so a
// change to kScratchPrefix does not reach it.
std::string CasingFileName(std::uint32_t number) {
    return "halyx_parity_l11_casing_" + std::to_string(number) + ".png";
}

}  // namespace cinema
