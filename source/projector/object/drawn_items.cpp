/*
 * Adds up the switches that are on in two containers, the object's own and that of the test card.
 * The card's container is found by following the slide material link to a shader; where that chain
 * breaks, a shared default container stands in, so card switches are counted either way. The two
 * id tables drive the loops, and the fixed total has to match them.
 */
#include "projector/object/drawn_items.h"

#include "host/material.h"
#include "host/shader.h"
#include "image/test_card_params.h"
#include "projector/record/projector_params.h"
#include "shader/test_card_container.h"
#include "shader/testpattern_shader.h"

namespace cinema {

namespace {

// Seven ids read without an explicit default. kShowSlide is counted apart because it needs one, so
// the total is 7 + 1 + 8 = 16; a new id here means raising `total`.
constexpr Int32 kObjectSwitches[] = {kShowImageCone,   kShowNominalScreen, kShowShiftPad, kShowLensPreview,
                                     kShowTargetIcons, kShowBankingRing,   kShowPadStrip};
namespace card = common_ketra::card_id;
constexpr Int32 kCardSwitches[] = {card::kShowBorder,      card::kShowCentreCross,  card::kShowGrid,
                                   card::kShowDiagonals,   card::kShowRings,        card::kShowCentreMarkers,
                                   card::kShowEdgeMarkers, card::kShowCornerMarkers};

// The container of the first "Test Pattern" shader in the shader list of the projector's slide material
// (9010, resolved in the object's document); none without such a material or shader.
const BaseContainer* SlideCardContainer(const BaseObject& object) {
    const BaseContainer* bc = object.GetDataInstance();
    const auto* material = dynamic_cast<const BaseMaterial*>(
        bc ? bc->GetLink(kProjectorSlideMaterial, object.GetDocument()) : nullptr);
    // The cast gives null both for a missing link and for a linked node that is not a material.
    if (!material) return nullptr;
    for (const BaseShader* shader : material->GetShaders()) {
        if (shader && shader->GetType() == kTestPatternShaderId) return shader->GetDataInstance();
    }
    return nullptr;
}

}  // namespace

const BaseContainer& TestPatternDefaults() {
    static const BaseContainer defaults = [] {
        BaseContainer bc(-1);
        WriteTestCardDefaults(bc);
        return bc;
    }();
    return defaults;
}

void CountDrawnOverlayItems(const BaseObject* object, Int32& count, Int32& total) {
    count = 0;
    total = 16;
    const BaseContainer* bc = object ? object->GetDataInstance() : nullptr;
    if (!bc) return;
    for (Int32 id : kObjectSwitches) count += bc->GetBool(id) ? 1 : 0;
    count += bc->GetBool(kShowSlide, true) ? 1 : 0;
    // `bc` is non-null only when `object` is, so the dereference holds here.
    const BaseContainer* card = SlideCardContainer(*object);
    if (!card) card = &TestPatternDefaults();
    for (Int32 id : kCardSwitches) count += card->GetBool(id) ? 1 : 0;
}

}  // namespace cinema
