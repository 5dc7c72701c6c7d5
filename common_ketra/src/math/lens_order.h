// The order in which a projector's lenses are listed: by the relation's priority, then by throw-ratio range
// (the search dialog) or by range and label (the projector's lens menu).
#pragma once

#include <cstdint>
#include <vector>

#include "db/catalogue_records.h"

namespace common_ketra {

class ProjectorDatabase;

// Stable sort in place. `by_range`: priority, CommercialRatioMin, CommercialRatioMax. Otherwise priority,
// lenses with a minimum above 0 first (ordered by minimum, then maximum), then the label ("Lens" for a lens
// without Label and Ref). A lens without a relation sorts as priority 0 without a range.
void SortLensesForProjector(const ProjectorDatabase& database, int32_t projector_id,
                            std::vector<const LensRecord*>& lenses, bool by_range);

// `by_range`: the catalogue's lenses of the projector; otherwise the lens of every relation of the projector
// in relation order (missing lenses skipped). Then sorted as above.
std::vector<const LensRecord*> ListLensesOfProjector(const ProjectorDatabase& database, int32_t projector_id,
                                                     bool by_range);

}  // namespace common_ketra
