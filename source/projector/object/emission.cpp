/*
 * Collects the inputs of the common_ketra colour and lighting rules and passes them on, converting
 * between the two vector types on the way. The colour functions take the slide switch and the flat
 * colour from the row state, and the other values from the object's container. The lighting test
 * reads the object's state first and its cone last.
 */
#include "projector/object/emission.h"

#include "math/manager_rules.h"
#include "projector/object/lookups.h"
#include "projector/record/projector_params.h"
#include "projector/record/row_state.h"

namespace cinema {

namespace {

// The library's slide source: 2 the flat colour ("Color"), anything else a slide.
constexpr std::int32_t kSourceSlide = 0;
constexpr std::int32_t kSourceFlatColour = 2;

// Stands in both for a missing casing colour and for a missing container.
const Vector kWhite{1.0, 1.0, 1.0};

common_ketra::RgbColour AsRgb(const Vector& v) {
    return {v.x, v.y, v.z};
}

Vector AsVector(const common_ketra::RgbColour& c) {
    return {c.r, c.g, c.b};
}

std::int32_t SlideSource(const ProjectorRowState& row) {
    return row.slide ? kSourceSlide : kSourceFlatColour;
}

Vector BodyColour(const BaseContainer* bc) {
    return bc ? bc->GetVector(kProjectorCasingColour, kWhite) : kWhite;
}

}  // namespace

Vector BeamColourOfProjector(const BaseObject* projector) {
    const ProjectorRowState row = ReadProjectorRowState(projector);
    const BaseContainer* bc = projector ? projector->GetDataInstance() : nullptr;
    // An absent switch, like an absent container, counts as a slide being shown.
    const bool show_slide = bc ? bc->GetBool(kShowSlide, true) : true;
    const bool has_image = bc && bc->GetFilename(kProjectorSlideImage).IsPopulated();
    return AsVector(common_ketra::BeamColour(show_slide, has_image, SlideSource(row), AsRgb(row.flat_colour),
                                             AsRgb(BodyColour(bc))));
}

Vector ScreenColourOfProjector(const BaseObject* projector) {
    const ProjectorRowState row = ReadProjectorRowState(projector);
    const BaseContainer* bc = projector ? projector->GetDataInstance() : nullptr;
    return AsVector(
        common_ketra::ScreenColour(SlideSource(row), AsRgb(row.flat_colour), AsRgb(BodyColour(bc))));
}

bool ProjectorSourceLights(const BaseObject* projector, common_ketra::ConeDescription& cone) {
    if (projector == nullptr) return false;
    const bool enabled = projector->GetDeformMode();
    const bool lit = IsProjectorLit(projector);
    // The cone is asked for only of an enabled, lit projector object (the type test is the lookup's).
    const bool cone_evaluated = enabled && lit && ReadEmittingProjectorOptics(projector, cone);
    // The short-circuit above makes cone_evaluated false whenever the object is disabled or unlit,
    // and `cone` is then not touched.
    return common_ketra::SourceLights(enabled, cone_evaluated, lit);
}

}  // namespace cinema
