#include "projector/object/drawn_items.h"

#include "image/test_card_params.h"
#include "projector/object/projector_params.h"
#include "shader/test_card_container.h"

namespace cinema {

namespace {

constexpr Int32 kObjectSwitches[] = {kShowImageCone,   kShowNominalScreen, kShowShiftPad, kShowLensPreview,
                                     kShowTargetIcons, kShowBankingRing,   kShowPadStrip};
namespace card = common_ketra::card_id;
constexpr Int32 kCardSwitches[] = {card::kShowBorder,      card::kShowCentreCross,  card::kShowGrid,
                                   card::kShowDiagonals,   card::kShowRings,        card::kShowCentreMarkers,
                                   card::kShowEdgeMarkers, card::kShowCornerMarkers};

// The container of the first "Test Pattern" shader of the projector's slide material; none while the
// projector has no slide material it can resolve.
const BaseContainer* SlideCardContainer(const BaseObject& object) {
    (void)object;
    // The slide material link resolves once documents hold links between their nodes.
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
    const BaseContainer* card = SlideCardContainer(*object);
    if (!card) card = &TestPatternDefaults();
    for (Int32 id : kCardSwitches) count += card->GetBool(id) ? 1 : 0;
}

}  // namespace cinema
