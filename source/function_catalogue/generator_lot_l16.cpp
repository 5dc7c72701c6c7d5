/*
 * Answers colour and light questions by setting parameters on a scratch object and asking the
 * projector's own functions about it. The two colour answers share a plain null object that
 * carries only the parameters set here, while the light answer needs a real projector. Each object
 * belongs to a handle local to the call, so it lives until the answer has been built and is then
 * freed, also when an input raises.
 */
#include "function_catalogue/generator_lot_l16.h"

#include <stdexcept>
#include <string_view>

#include "json/host_handles.h"
#include "json/parity_dispatch.h"
#include "json/parity_json.h"
#include "projector/object/emission.h"
#include "projector/record/projector_functions.h"
#include "projector/record/projector_params.h"
#include "projector/record/row_state.h"

namespace cinema {

namespace {

using nlohmann::json;

constexpr std::string_view kUnknownGeneratorL16Function = "generator: no L16 function ";
// Only its presence counts: the beam of a slide image is white.
constexpr const char* kCaseSlideImage = "slide.png";

// A missing key raises, and so does any value that is not a JSON boolean, so no flag is assumed.
bool StrictFlag(const json& in, const char* key) {
    return in.at(key).get<bool>();
}

// A scratch null object with the slide source and the flat and body colours of the input.
ObjectHandle SlideObject(const json& in) {
    ObjectHandle object(BaseObject::Alloc(kNullObjectType));
    BaseContainer* bc = object ? object->GetDataInstance() : nullptr;
    // Covers both a refused allocation and an object without parameters. The callers can then use
    // the container without checking again.
    if (bc == nullptr) throw std::runtime_error("no null object");
    const std::string source = in.at("source").get<std::string>();
    if (source != "Pattern" && source != "Image" && source != "Color") {
        throw std::runtime_error("unknown slide source " + source);
    }
    // "Pattern" and "Image" set the same flag, and only "Color" clears it. The check above matters
    // because any other spelling would otherwise count as a slide.
    bc->SetBool(kRowSlide, source != "Color");
    Vector colour;
    ReadVec3Json(in.at("flat"), colour);
    bc->SetVector(kRowFlatColour, colour);
    ReadVec3Json(in.at("body"), colour);
    bc->SetVector(kProjectorCasingColour, colour);
    return object;
}

json ScreenColourAnswer(const json& in) {
    const ObjectHandle object = SlideObject(in);
    return {{"rgb", WriteVec3Json(ScreenColourOfProjector(object.get()))}};
}

json BeamColourAnswer(const json& in) {
    const ObjectHandle object = SlideObject(in);
    BaseContainer& bc = *object->GetDataInstance();
    bc.SetBool(kShowSlide, StrictFlag(in, "show_slide"));
    // The file name is set only when an image is claimed, so without one the parameter stays
    // unset.
    if (StrictFlag(in, "has_image")) bc.SetFilename(kProjectorSlideImage, Filename(String(kCaseSlideImage)));
    return {{"rgb", WriteVec3Json(BeamColourOfProjector(object.get()))}};
}

json SourceLightsAnswer(const json& in) {
    const ObjectHandle projector(BaseObject::Alloc(kProjectorObjectId));
    BaseContainer* bc = projector ? projector->GetDataInstance() : nullptr;
    if (bc == nullptr) throw std::runtime_error("no projector generator");
    // The flag is not handed over directly. It picks a projector set-up that does or does not lead
    // to a cone, so the code under test reaches that state by itself.
    if (StrictFlag(in, "cone_evaluated")) {
        bc->SetInt32(kProjectorKind, kCustomProjector);
    } else {
        // A catalogue projector without a mounted lens evaluates no cone.
        bc->SetInt32(kProjectorKind, kCatalogueProjector);
        // Both settings are needed to describe a projector with no lens mounted: the lock is off
        // and the cover text is "0".
        bc->SetBool(kProjectorLensLock, false);
        bc->SetString(kProjectorLensCover, String("0"));
    }
    bc->SetBool(kRowActive, StrictFlag(in, "emits"));
    // This switch lives on the object itself, unlike the others, which are parameters in its
    // container.
    projector->SetDeformMode(StrictFlag(in, "deform_mode"));
    // The call needs a cone to work with, but only its return value is answered and the cone is
    // dropped.
    common_ketra::ConeDescription cone;
    return {{"value", ProjectorSourceLights(projector.get(), cone)}};
}

constexpr ParityEngineFunction kL16Functions[] = {
    {"ScreenColour", ScreenColourAnswer},
    {"SourceLights", SourceLightsAnswer},
    {"BeamColour", BeamColourAnswer},
};

}  // namespace

json GeneratorLotL16(const std::string& function, const json& input) {
    return AnswerByName(kL16Functions, function, input, kUnknownGeneratorL16Function);
}

}  // namespace cinema
