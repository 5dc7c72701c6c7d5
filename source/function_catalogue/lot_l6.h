// Lot "L6": the procedural geometry of a projector, answered by name. The "Frame", "OpenBox" and "Lens
// Generator" objects and a custom "Custom Projector" are built in scratch documents and their caches
// answered as mesh JSON; the casing clamp and lens frame are the projector build's own. Lengths in metres,
// the casing's rotation in degrees; the two catalogue-model names go to the generator side.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "json/host_handles.h"
#include "host/document.h"
#include "host/object.h"
#include "projector/record/casing_frame.h"
#include "projector/record/resolved_projector.h"

namespace cinema {

// Raises "unknown function: " + the name for a name it does not answer; "no Frame", "no OpenBox", "no Lens
// Generator", "no projector generator" or "no scratch document" when the host cannot make the object or
// the document; "no cache" when a custom projector builds nothing; the probe errors of WriteMeshJson; the
// vector readers' errors and the JSON library's errors for a missing or mistyped input.
nlohmann::json ParityLotL6(const std::string& function, const nlohmann::json& input);

// The host document of one engine case: outside the host's list of documents and never active; freed with
// every object inserted into it when the case returns or raises.
class ScratchDocument {
public:
    // Raises "no scratch document" when the host refuses the document.
    ScratchDocument();

    BaseDocument& Document() const { return *document_; }
    // A new object of the type at the top level of the document; raises `refusal` when the host cannot
    // allocate it.
    BaseObject& InsertNewObject(Int32 type, const char* refusal);
    // Evaluates the document `times` times on this thread (animation, expressions and caches; no build
    // flags).
    void ExecutePasses(int times);

private:
    DocumentHandle document_;
};

// A JSON number member as a double; `fallback` for a missing key, a value of another type (also a boolean)
// or a value that is no object. Never raises.
double NumberOrDefault(const nlohmann::json& object, const char* key, double fallback);

// The casing of a "body" and a "lens" object (metres, degrees): the body's width, height, depth,
// lens_offset_x and lens_offset_y and the lens's diameter, l1, l2, l3 and rotation_deg by NumberOrDefault
// (defaults 0.8, 0.4, 1.1, 0, 0 and 0.1, 0.05, 0.2, 0.15, 0); the lens "type" as a 32-bit integer value
// with default 0 (the JSON library's type error for a lens that is no object).
CasingParams ReadCasingParametersJson(const nlohmann::json& body, const nlohmann::json& lens);
// {"width", "height", "depth", "lens_offset_x", "lens_offset_y"} in metres.
nlohmann::json WriteBodyParametersJson(const CasingParams& casing);
// {"type", "diameter", "l1", "l2", "l3" in metres, "rotation_deg"}.
nlohmann::json WriteLensParametersJson(const CasingParams& casing);

// The lens frame of a casing in the library's orientation: "cx", "cy", "l1_eff" in metres, "roll_rad",
// "lens_exit" and "proj_dir"; with `lens_matrix` also the lens object's "lens_origin" and axes
// "lens_axis_x", "lens_axis_y" and "lens_axis_z" (its Z axis negated).
nlohmann::json WriteLensFrameJson(const CasingFrame& frame, const Matrix* lens_matrix);
// WriteLensFrameJson of the frame and of the lens object the casing makes (CasingParams::CreateLensObject at
// the origin), whose placement is left out when the host cannot make it.
nlohmann::json WriteCasingFrameJson(const CasingParams& casing, const CasingFrame& frame);

// Sets the "OpenBox" parameters of a gate case's "params" (metres): width, height and depth (default 1),
// the two offsets (default 0), "show_slide" (default true), the four "cone_corners" as host vectors
// (-z, x, y) x 100 when "collar" is true (else zero) and "collar_scale" (default 1).
void WriteProjectionGateParameters(const nlohmann::json& params, BaseContainer& container);

// A custom "Custom Projector" at the top level of the document, evaluated once, given the casing of `body`
// and `lens` and evaluated three more times; whatever its evaluation clamps stays in its container. Raises
// "no projector generator" when the host cannot allocate it.
BaseObject& MakeScratchCustomProjector(ScratchDocument& document, const nlohmann::json& body,
                                       const nlohmann::json& lens);

// The casing as a custom projector holds it after evaluation: {"body", "lens"}.
nlohmann::json ClampCustomCasingParametersCase(const nlohmann::json& input);
// The procedural assembly of a custom projector: "proj_dir", "mesh_shift" (the negated lens exit), "frame",
// and "body" and "lens" as built, both placed so that the front face of the body lies at the origin.
nlohmann::json BuildProceduralAssemblyCase(const nlohmann::json& input);

}  // namespace cinema
