// Parameter numbers of the "Custom Projector" object's data container that the resolved record, the
// accessory resolution and the stack frame read or write, and the container reads they share.
#pragma once

#include "host/container.h"
#include "math/frame_choice.h"

namespace cinema {

enum ProjectorParam : Int32 {
    kProjectorBrand = 1001,
    kProjectorModel = 1002,  // catalogue IdProjector; 0 or less: none
    kProjectorLens = 1003,   // catalogue IdLens; 0 or less: none
    kProjectorThrowRatio = 2008,
    kProjectorQuadPixel = 2019,
    kProjectorCasingColour = 4010,  // three reals 0..1
    kProjectorKind = 5000,          // 0 catalogue model, 1 custom
    kCustomMatrixWidth = 5001,
    kCustomMatrixHeight = 5002,
    kCustomBodyWidth = 5102,  // cm
    kCustomBodyHeight = 5103,
    kCustomBodyDepth = 5104,
    kCustomShiftUp = 5206,  // lens-shift travel, fractions
    kCustomShiftDown = 5207,
    kCustomShiftLeft = 5208,
    kCustomShiftRight = 5209,
    kLegacyCustomFrame = 5301,  // older flag: frame choice 0 with it on means the custom frame
    kCustomFrameWidth = 5302,   // cm
    kCustomFrameHeight = 5303,
    kCustomFrameDepth = 5304,
    kCustomFrameTube = 5305,
    kStackUnits = 7001,
    kStackTypedPitch = 7004,  // cm
    kStackEnabled = 7007,
    kStackUnitsCross = 7009,
    kStackExtraCrossGap = 7013,  // cm
    kFrameChoice = 7030,         // 0 none, 1 custom frame, 1000 + IdAccessory a catalogue frame
    kHandAccessory = 7033,       // 0 none, 1000 + IdAccessory
};

inline constexpr Int32 kCatalogueProjector = 0;
inline constexpr Int32 kCustomProjector = 1;

// True for a custom projector (kind 1); a container without the kind reads as a catalogue projector.
inline bool IsCustomProjector(const BaseContainer* bc) {
    return bc != nullptr && bc->GetInt32(kProjectorKind) == kCustomProjector;
}

// Parameter 7030 with the older custom-frame flag applied; 0 without a container.
inline Int32 EffectiveFrameChoice(const BaseContainer* bc) {
    if (bc == nullptr) return 0;
    return common_ketra::ApplyLegacyFrameFlag(bc->GetInt32(kFrameChoice), bc->GetBool(kLegacyCustomFrame));
}

}  // namespace cinema
