// Small functions that keep a projector's parameters consistent after one of them changed: the locked lens's
// cover count, the throw ratio at which to pick a lens again, the pixel size after the quad-pixel switch,
// and the custom throw-ratio range with the throw ratio inside it. Lengths in centimetres.
#pragma once

#include <nlohmann/json.hpp>

#include "host/container.h"
#include "projector/record/resolved_projector.h"

namespace cinema {

// 100 x the number at the required key (a length in metres read as centimetres).
Float JsonMetresToCm(const nlohmann::json& object, const char* key);

// Writes 1004 = "1" when the locked lens covers the throw ratio at the current distance (0.01 % tolerance)
// and "0" when it does not; leaves it for an unlocked lens, a custom projector or no record.
void UpdateLensCoverCount(BaseContainer* container, const ResolvedProjector* record);

// The throw ratio scene distance / screen width at which an unlocked catalogue lens is to be picked again;
// false when none applies (2014 set, locked lens, custom projector, no usable distance or width).
bool ThrowRatioToReselectLensOnObject(const BaseContainer* container, const ResolvedProjector* cached_record,
                                      Float& out);

// In pixel-size mode with a quad-pixel drive: 2004 halved when the switch 2019 is on, doubled when off.
void ApplyPixelSizeAfterQuadPixelToggle(BaseContainer* container, const ResolvedProjector* record);

// After a typed bound: 5004 at least 0.01, 5005 at least 5004; 2008 clamped into the range.
void ClampTypedCustomThrowRange(BaseContainer* container);
// The custom range made valid: a bound not above 0 becomes 0.01 (minimum) or 1.5 (maximum), a reversed
// pair is swapped; 2008 clamped into the range.
void NormalizeCustomThrowRangeOnObject(BaseContainer* container);

}  // namespace cinema
