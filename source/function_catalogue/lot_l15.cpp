/*
 * Reports default values of host objects and the results of small text and colour conversions as
 * JSON. ParityLotL15 looks the name up in kL15Functions and hands it to GeneratorLotL15 when no
 * entry matches. The default handlers make a host object or shader, copy its values out and free
 * it, through ObjectDefaultsContainer for objects and through ScratchTestCard and TestCardDefaults
 * for the test card.
 */
#include "function_catalogue/lot_l15.h"

#include <array>
#include <stdexcept>
#include <string_view>

#include "function_catalogue/generator_lot_l15.h"
#include "image/rgba_image.h"
#include "image/test_card_raster.h"
#include "json/host_handles.h"
#include "json/json_int32.h"
#include "json/parity_dispatch.h"
#include "model/procedural_preset.h"
#include "projector/assembly/generator_objects.h"
#include "shader/test_card_container.h"
#include "shader/testpattern_shader.h"

namespace cinema {

namespace {

using common_ketra::TestCardParams;
using nlohmann::json;

// Object lengths are read in centimetres and answered in metres, so 250 becomes 2.5.
constexpr double kMetresPerCm = 0.01;

// The test card defaults, destroyed on every way out.
struct ScratchTestCard {
    TestCardParams params;
    // If TestCardDefaults throws, this object was never fully constructed and its destructor does
    // not run, so TestCardDefaults has to clean up the record itself.
    ScratchTestCard() { TestCardDefaults(params); }
    ~ScratchTestCard() { params.Destroy(); }
    // Copying is ruled out so that Destroy runs once for each filled record.
    ScratchTestCard(const ScratchTestCard&) = delete;
    ScratchTestCard& operator=(const ScratchTestCard&) = delete;
};

json SafeFileStemAnswer(const json& in) {
    return {{"text", common_ketra::SafeFileStem(in.at("name").get<std::string>())}};
}

json SRGBToLinearAnswer(const json& in) {
    return {{"value", common_ketra::SRGBToLinear(in.at("c").get<double>())}};
}

json SRGBToLinearExactAnswer(const json& in) {
    return {{"value", common_ketra::SRGBToLinearExactThunk(in.at("c").get<double>())}};
}

json DefaultCustomTextYAnswer(const json& in) {
    const std::int32_t i = JsonToInt32(in.at("i"));
    // The check must precede the cast below, where -1 would turn into a huge index.
    if (i < 0 || i > 2) throw std::runtime_error("no custom text " + std::to_string(i));
    const ScratchTestCard card;
    return {{"value", card.params.textBlocks[static_cast<std::size_t>(i)].y}};
}

json DefCustomTextXAnswer(const json&) {
    const ScratchTestCard card;
    return {{"value", card.params.textBlocks[0].x}};
}

// One body serves both tables: true collects the x values and false the y values, in the order of
// the overlays.
template <bool x>
json DefImageAnswer(const json&) {
    const ScratchTestCard card;
    json values = json::array();
    for (const common_ketra::TestCardOverlay& overlay : card.params.overlays)
        values.push_back(x ? overlay.x : overlay.y);
    return {{"value", std::move(values)}};
}

double Metres(const BaseContainer& bc, Int32 id) {
    return bc.GetFloat(id) * kMetresPerCm;
}

json FrameObjectDefaultsAnswer(const json&) {
    const BaseContainer bc = ObjectDefaultsContainer(kFrameObjectId);
    return {{"width", Metres(bc, kFrameWidth)},
            {"height", Metres(bc, kFrameHeight)},
            {"depth", Metres(bc, kFrameDepth)},
            {"thickness", Metres(bc, kFrameTubeDiameter)}};
}

json ProceduralLensDefaultsAnswer(const json&) {
    const BaseContainer bc = ObjectDefaultsContainer(kLensGeneratorObjectId);
    // The rotation is answered as a fixed 0.0; the other lens values come from the container.
    return {{"lens",
             {{"type", bc.GetInt32(kLensGenType)},
              {"diameter", Metres(bc, kLensGenDiameter)},
              {"l1", Metres(bc, kLensGenL1)},
              {"l2", Metres(bc, kLensGenL2)},
              {"l3", Metres(bc, kLensGenL3)},
              {"rotation_deg", 0.0}}},
            {"segments", bc.GetInt32(kLensGenSegments)},
            {"bend_segments", bc.GetInt32(kLensGenBendSegments)}};
}

constexpr ParityEngineFunction kL15Functions[] = {
    {"SafeFileStem", SafeFileStemAnswer},
    {"SRGBToLinear", SRGBToLinearAnswer},
    {"SRGBToLinearExact", SRGBToLinearExactAnswer},
    {"DefaultCustomTextY", DefaultCustomTextYAnswer},
    {"FrameObjectDefaults", FrameObjectDefaultsAnswer},
    {"ProceduralLensDefaults", ProceduralLensDefaultsAnswer},
    {"kDefCustomTextX", DefCustomTextXAnswer},
    {"kDefImageX", DefImageAnswer<true>},
    {"kDefImageY", DefImageAnswer<false>},
};

}  // namespace

BaseContainer ObjectDefaultsContainer(std::int32_t plugin_id) {
    const ObjectHandle object(BaseObject::Alloc(plugin_id));
    const BaseContainer* bc = object ? object->GetDataInstance() : nullptr;
    if (bc == nullptr) throw std::runtime_error("cannot allocate object " + std::to_string(plugin_id));
    // The copy is made before the handle frees the object, which matters because bc points at data
    // the object holds.
    return *bc;
}

void TestCardDefaults(TestCardParams& params) {
    const ShaderHandle shader(BaseShader::Alloc(kTestPatternShaderId));
    if (!shader) throw std::runtime_error("cannot allocate the test card");
    // Defaults go in first, then the shader's values are read over them.
    params.SetDefaults();
    if (!ReadTestCardParams(shader.get(), params)) {
        // The caller's destructor will not run after this throw, so the record is destroyed here.
        params.Destroy();
        throw std::runtime_error("the test card gave no parameters");
    }
}

json ParityLotL15(const std::string& function, const json& input) {
    for (const ParityEngineFunction& own : kL15Functions) {
        // Own names are tried first, so an entry here hides the same name on the generator side.
        if (function == own.name) return own.answer(input);
    }
    return GeneratorLotL15(function, input);
}

}  // namespace cinema
