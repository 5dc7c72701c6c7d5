// Every procedural 3D model of the shipped sample catalogue reads and builds a closed mesh.
#include "model/box_body_mesh.h"
#include "model/casing_spec.h"
#include "model/lens_mesh.h"
#include "model/procedural_preset.h"

#include "mesh_checks.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include "halyx_build_paths.h"

namespace common_ketra {
namespace {

TEST(SampleCatalogueModels, ProceduralModelsBuild) {
    std::ifstream file(HALYX_SAMPLE_CATALOGUE_SOURCE);
    ASSERT_TRUE(file) << HALYX_SAMPLE_CATALOGUE_SOURCE;
    std::stringstream text;
    text << file.rdbuf();
    const nlohmann::json source = nlohmann::json::parse(text.str());
    int bodies = 0, lenses = 0;
    for (const nlohmann::json& model : source.at("models")) {
        const std::string name = model.at("model_name").get<std::string>();
        SCOPED_TRACE(name);
        // Skipped before the document is touched, so entries in other formats need not hold a
        // procedural preset.
        if (model.at("file_format") != "procedural") continue;
        ProceduralPreset preset;
        std::string error;
        // The parser takes text, so the nested JSON object is written out again first.
        ASSERT_TRUE(ParseProceduralPreset(model.at("document").dump(), preset, &error)) << error;
        EXPECT_EQ(preset.name, name);
        // Kind 1 is built as a lens; any other kind is checked as a box body.
        if (preset.kind == 1) {
            ++lenses;
            const LensGeometryResult lens = BuildLensGeometry(preset.lens, 24, 8);
            ASSERT_TRUE(lens.ok) << lens.error;
            EXPECT_EQ(mesh_checks::ClosedMeshFault(mesh_checks::PolygonsOf(lens.mesh), lens.mesh.vertices.size()), "");
        } else {
            ++bodies;
            EXPECT_EQ(BuildBoxBodyMesh(preset.body.width, preset.body.height, preset.body.depth).faces.size(), 6u);
            // The lens mount lies on the front face with room for a lens of 0.05 m.
            EXPECT_LE(std::abs(preset.body.offsetX), (preset.body.width - 0.05) / 2) << name;
            // Half the lens must stay inside each edge: a body 0.25 m high allows an offset of up
            // to (0.25 - 0.05) / 2 = 0.1 m either way.
            EXPECT_LE(std::abs(preset.body.offsetY), (preset.body.height - 0.05) / 2) << name;
        }
    }
    // Without these minimum counts a catalogue with no procedural models would pass with nothing
    // built.
    EXPECT_GE(bodies, 3);
    EXPECT_GE(lenses, 3);
}

}  // namespace
}  // namespace common_ketra
