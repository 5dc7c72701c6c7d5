// Any text as a catalogue 3D model document: the reader refuses it or answers a geometry whose faces name
// only its own vertices, never crashing or allocating without bound.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "db/model_loader.h"
#include "model/model_geometry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto geometry = common_ketra::ParseModel3DDocument(text);
    if (!geometry) return 0;
    const std::size_t vertices = geometry->vertices.size();
    const auto named = [vertices](std::int32_t index) {
        return index >= 0 && static_cast<std::size_t>(index) < vertices;
    };
    for (const common_ketra::ModelPolygon& face : geometry->faces) {
        if (!named(face.a) || !named(face.b) || !named(face.c) || (!face.IsTriangle() && !named(face.d))) {
            std::fprintf(stderr, "a face names a vertex beyond the %zu of the model\n", vertices);
            std::abort();
        }
    }
    return 0;
}
