// Building a catalogue file from a JSON catalogue source: a fresh file brought to the current layout by the
// migrations, filled through the writer in one transaction, left in rollback-journal mode, moved into place,
// with its manifest beside it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace common_ketra {

struct CatalogueBuildSummary {
    std::size_t brands = 0;
    std::size_t projectors = 0;
    std::size_t lenses = 0;
    std::size_t relations = 0;
    std::size_t accessories = 0;
    std::size_t models = 0;
    std::size_t image_circles = 0;  // relations with an image-circle outline
    std::size_t caps = 0;           // accessories of the type "cap", fitted automatically
    std::size_t frames = 0;         // accessory frames
    std::size_t conflicts = 0;
    std::size_t mesh_models = 0;     // 3D models that are meshes, not procedural presets
    std::size_t material_slots = 0;  // material zones of 3D models
};

// False with a message naming the faulty row when the source is not a JSON object, a 3D model does not read, or
// a row breaks the catalogue's constraints; an existing file at `output` is then left as it was. The manifest's
// version is the source's "version" text.
bool BuildCatalogueFile(std::string_view source, const std::filesystem::path& output, std::string* error = nullptr,
                        CatalogueBuildSummary* summary = nullptr);

}  // namespace common_ketra
