// Filling a ProjectorDatabase from a JSON catalogue document (brands, series, five lookup lists, projectors,
// lenses, relations); the other lists stay empty, and the catalogue has no file (so no 3D models or textures).
#pragma once

#include <string>
#include <string_view>

#include "db/projector_database.h"

namespace common_ketra {

// True when the text is a JSON object, whatever tables it carries; false with status 1 and "not a JSON object"
// otherwise, the database then empty.
bool ImportDatabaseJson(ProjectorDatabase& database, std::string_view text, std::string* message = nullptr);

}  // namespace common_ketra
