// The test card's settings in a "Test Pattern" shader's parameter container: reading them into the card
// record and writing the defaults a new shader starts with.
#pragma once

#include "host/container.h"
#include "host/list_node.h"
#include "image/test_card_params.h"

namespace cinema {

// Every field with the record's default for a missing identifier, except: texts read as empty when
// missing, and a missing overlay position reads as 0.
common_ketra::TestCardParams ReadTestCardContainer(const BaseContainer& container);
// False without a container; otherwise `params` receives ReadTestCardContainer of it.
bool ReadTestCardParams(const BaseContainer* container, common_ketra::TestCardParams& params);
// The same for a node (a "Test Pattern" shader): false when it is missing or has no parameter container.
bool ReadTestCardParams(const BaseList2D* node, common_ketra::TestCardParams& params);

// Writes all 99 card parameters with their defaults (with an empty picture file name per overlay).
void WriteTestCardDefaults(BaseContainer& container);

// The picture file name of overlay i (0..2).
Filename TestCardOverlayFile(const BaseContainer& container, int overlay);

}  // namespace cinema
