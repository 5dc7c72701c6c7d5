// Parameter numbers of the "Custom Projector" object's data container (lengths in centimetres), and the
// container reads they share.
#pragma once

#include "host/container.h"
#include "math/frame_choice.h"
#include "math/manager_rules.h"

namespace cinema {

enum ProjectorParam : Int32 {
    kProjectorBrand = 1001,
    kProjectorModel = 1002,      // catalogue IdProjector; 0 or less: none
    kProjectorLens = 1003,       // catalogue IdLens; 0 or less: none
    kProjectorLensCover = 1004,  // text: how many of the model's lenses cover the throw ratio
    kProjectorShownName = 1005,  // text: the name given, the automatic name the object last took
    kProjectorPlacementMode = 1010,
    kProjectorCalcMode = 2001,  // 1 screen width, 2 throw distance, 3 pixel size, 4 illuminance
    kProjectorScreenWidth = 2002,
    kProjectorThrowDistance = 2003,
    kProjectorPixelSize = 2004,    // mm
    kProjectorIlluminance = 2005,  // lux
    kProjectorThrowRatio = 2008,
    kProjectorShiftH = 2009,  // lens shift, image widths
    kProjectorShiftV = 2010,
    kProjectorFormulaRange = 2012,
    kProjectorBank = 2013,            // radians
    kProjectorFreeFromTarget = 2014,  // the anchor is not followed
    kProjectorCalcBlock = 2015,       // custom data: the calculation block
    kProjectorTrScale = 2017,         // custom data: the throw-ratio scale
    kProjectorQuadPixel = 2019,
    kShowImageCone = 4001,
    kShowTargetIcons = 4002,
    kShowShiftPad = 4003,
    kShowPadStrip = 4004,
    kShowLensPreview = 4005,
    kShowNominalScreen = 4006,
    kProjectorLensLock = 4007,
    kShowUnselected = 4008,
    kShowBankingRing = 4009,
    kProjectorCasingColour = 4010,  // three reals 0..1
    kShowSlide = 4011,              // the slide and test card; on when absent
    kProjectorSlideImage = 4012,    // file name
    kProjectorKind = 5000,          // 0 catalogue model, 1 custom
    kCustomMatrixWidth = 5001,
    kCustomMatrixHeight = 5002,
    kCustomLumens = 5003,
    kCustomTrMin = 5004,
    kCustomTrMax = 5005,
    kCustomSections = 5011,  // bit mask of the custom sections shown
    kSlideBrightness = 5013,
    kCustomBodyWidth = 5102,  // cm
    kCustomBodyHeight = 5103,
    kCustomBodyDepth = 5104,
    kCustomLensType = 5201,  // 0 straight, 1 bent 90 degrees, 2 bent 180 degrees
    kCustomLensDiameter = 5202,
    kCustomLensL1 = 5203,
    kCustomLensOffsetX = 5204,
    kCustomLensOffsetY = 5205,
    kCustomShiftUp = 5206,  // lens-shift travel, fractions
    kCustomShiftDown = 5207,
    kCustomShiftLeft = 5208,
    kCustomShiftRight = 5209,
    kCustomLensL2 = 5211,
    kCustomLensL3 = 5212,
    kCustomLensRotation = 5213,  // degrees
    kLegacyShiftMarker = 5214,   // older scenes only: the shift limits are stored the older way
    kLegacyShiftMarkerB = 5215,
    kCustomCentreX = 5216,  // optical centre
    kCustomCentreY = 5217,
    kLegacyCustomFrame = 5301,  // older flag: frame choice 0 with it on means the custom frame
    kCustomFrameWidth = 5302,   // cm
    kCustomFrameHeight = 5303,
    kCustomFrameDepth = 5304,
    kCustomFrameTube = 5305,
    kStackUnits = 7001,
    kStackLegacyAnchor = 7002,  // older scenes: 2 the last unit, 1 the middle unit, else the first
    kStackTypedPitch = 7004,    // cm
    kStackEnabled = 7007,
    kStackUnitCones = 7008,
    kStackUnitsCross = 7009,
    kStackExtraCrossGap = 7013,  // cm
    kFrameChoice = 7030,         // 0 none, 1 custom frame, 1000 + IdAccessory a catalogue frame
    kHandAccessory = 7033,       // 0 none, 1000 + IdAccessory
    kStackGatePerUnit = 7035,
    kShowLensL2 = 9001,  // optional-field switches
    kShowLensL3 = 9002,
    kShowLensRotation = 9003,
    kShowInfoSheet = 9004,
    kShowCentreX = 9005,
    kShowCentreY = 9006,
    kProjectorSlideMaterial = 9010,  // link
    kProjectorNoCameraMapping = 9021,
    kProjectorUnitIndex = 9030,  // on generated and map cameras: the stack unit followed
    kCasingSettled = 9040,       // a settled custom casing is cached in 9041-9043
    kCasingSettledBody = 9041,   // vector: width, height, depth
    kCasingSettledLens = 9042,   // vector: lens offset x, offset y, diameter
    kCasingSettledColour = 9043,
    kFrameFittedBody = 9044,  // vector: the body the custom frame was last fitted to
    kProjectorMatrixH = 60010,
    kProjectorMatrixV = 60011,
    kProjectorWidthRequest = 60015,
    kProjectorRigOffset = 60016,      // vector: the world lens pivot of the last build (or a held position)
    kProjectorAnchorWorld = 60017,    // vector: the world anchor the last build followed
    kProjectorAnchorWritten = 60018,  // bool: 60017 was written by the last build
    kProjectorRigFits = 60019,        // the rig fits its image circles
    kStackUnitRow = 60020,            // on a stack unit's null
    kStackUnitColumn = 60021,
    kProjectorAimUp = 60022,     // vector: the aim state's up reference (host axes)
    kProjectorAimFlag = 60023,   // bool
    kProjectorAimAngle = 60024,  // real

    // Written by the optics update.
    kProjectorResolutionText = 1101,
    kProjectorLumensText = 1102,
    kProjectorRangeText = 1103,
    kProjectorCatalogueRangeText = 1108,
    kProjectorShortestThrow = 2006,  // of the resolved range at the current width
    kProjectorLongestThrow = 2007,
    kProjectorWidthText = 2102,
    kProjectorDistanceText = 2103,
    kProjectorPixelText = 2104,
    kProjectorLuxText = 2105,
    kProjectorResultWidth = 3001,
    kProjectorImageHeight = 3002,
    kProjectorStatusText = 3003,
    kProjectorInfoSheet = 6100,  // custom data: the info sheet
    kStackSentence = 7010,
    kStackLumensSentence = 7011,
    kStackLoadSentence = 7012,
    kStackUnitLineFirst = 7020,  // to 7027, one line per stack unit
    kProjectorLensCentreX = 60012,
    kProjectorLensCentreY = 60013,
    kProjectorSceneDistance = 60014,  // measured from the lens to the target
    kStackAppliedOrigin = 60025,      // vector
    kStackGapLimited = 60026,         // the extra cross gap is held by the image circle
    kProjectorGateClearance = 60027,  // cm, read clamped to 2 .. 25; sized to the scene by evaluation
};

inline constexpr Int32 kStackUnitLineCount = 8;

// The object's display colour as the casing colour sets it: mode 0 off, 1 on with the colour.
inline constexpr Int32 kProjectorDisplayColourMode = 1041670;
inline constexpr Int32 kProjectorDisplayColour = 1041671;

// 41000 + n mirrors parameter n of the slide's "Test Pattern" shader on the object.
inline constexpr Int32 kTestCardMirror = 41000;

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

// The chassis colour 4010 (white when absent) lifted so that its brightest component is at least 0.5.
inline Vector LiftedChassisColour(const BaseContainer& bc) {
    const Vector colour = bc.GetVector(kProjectorCasingColour, Vector(1.0, 1.0, 1.0));
    const common_ketra::RgbColour lifted =
        common_ketra::LiftColourToHalfBrightness({colour.x, colour.y, colour.z});
    return {lifted.r, lifted.g, lifted.b};
}

}  // namespace cinema
