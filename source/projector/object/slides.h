// A projector's slide: the material (9010) that shows what it projects, a flat colour, a picture file or the
// numbered test card, kept in line with the projector (name, shader and slot, brightness, the card's texts,
// resolution, colour and preference values), and test cards of older versions brought up to date.
// (ProjectorGenerator::SyncSlide is defined here too.) Changes happen on the main thread only.
#pragma once

#include "host/document.h"
#include "host/material.h"
#include "host/object.h"

namespace cinema {

// The version of the card parameters this code writes (card parameter 1190).
inline constexpr Int32 kTestCardVersion = 2;

// A standard material set for a mapped slide (luminance, shader in 8002) or an unmapped one (transparency,
// shader in 8003): the shader moved to the active slot, the channels set, and for a mapped slide 500 = 11,
// 2303 = 3, 2300 white, 2302 = 1 and 2301 = brightness. Updates only on a change.
void SetSlideMaterialMode(BaseMaterial* material, bool mapped, Float brightness);
// The mode, then the shader the row state asks for in the active slot: a picture ("Slide image", made when
// missing), the test card (never made here) or the flat colour ("Slide colour" at brightness 1).
void SyncSlideMaterialShader(BaseObject* projector, BaseMaterial* material);
// The mode, and SyncSlideMaterialShader only when the active slot's shader is not the one the row state
// asks for.
void SyncSlideMaterial(BaseObject* projector);
// ProjectorGenerator::SyncSlide of the projector's document, then its materials.
void SyncProjectorSlide(BaseObject* projector);
// ProjectorGenerator::SyncSlide unless the card already shows the projector's name at the current version.
void SyncTestCardNameOnRename(BaseObject* projector);

// Brings every projector's slide material and test card in line with the preferences and row state. On the
// main thread only, and nothing for a null document.
void SyncAllProjectorSlides(BaseDocument* document);

// The first "Test Pattern" shader of the material's top-level shaders; none without.
BaseShader* FirstTestCardShader(const BaseMaterial* material);
// The projector's slide material (9010 resolved in its document); none without.
BaseMaterial* LinkedSlideMaterial(const BaseObject* projector);

}  // namespace cinema
