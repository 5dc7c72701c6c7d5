// Builds a catalogue file from a JSON catalogue source:
//   halyx-catalogue-builder SOURCE.json OUTPUT.db [COPY ...]
// Each COPY gets the same bytes and its own manifest beside it.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <system_error>

#include "db/catalogue_builder.h"
#include "db/database_files.h"
#include "db/database_manifest.h"

// Exits with 2 for a short command line, 1 for a failure and 0 otherwise. Copies are placed one
// after another, so when one fails the output and the copies before it stay in place.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: " << argv[0] << " SOURCE.json OUTPUT.db [COPY ...]\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::filesystem::path output = argv[2];
    std::error_code error;
    std::filesystem::create_directories(output.parent_path(), error);
    std::string message;
    common_ketra::CatalogueBuildSummary summary;
    if (!common_ketra::BuildCatalogueFile(source, output, &message, &summary)) {
        std::cerr << argv[1] << ": " << message << "\n";
        return 1;
    }
    common_ketra::DatabaseManifest manifest;
    // The version read here goes into the manifest of each copy and into the closing summary.
    common_ketra::ReadDatabaseManifest(common_ketra::ManifestPathFor(output), manifest);
    for (int i = 3; i < argc; ++i) {
        const std::filesystem::path copy = argv[i];
        // The bytes go first to a sibling name, "a.db.copying" for "a.db", and are then renamed,
        // so the final name never shows a half-written copy. Staying in the same folder keeps the
        // rename within one file system.
        const std::filesystem::path temporary = copy.string() + ".copying";
        std::filesystem::create_directories(copy.parent_path(), error);
        // On success this clears `error`, so what create_directories reported, for instance for a
        // bare file name with an empty parent path, does not count against the copy.
        std::filesystem::copy_file(output, temporary, std::filesystem::copy_options::overwrite_existing, error);
        if (!error) std::filesystem::rename(temporary, copy, error);
        // The order of the test matters: the manifest is written only after the copy has its final
        // name. If `error` is clear inside the branch, the manifest failed and `message` holds the
        // reason.
        if (error || !common_ketra::WriteDatabaseManifest(common_ketra::ManifestPathFor(copy), copy, manifest.version,
                                                          &message)) {
            std::cerr << "cannot place " << copy << ": " << (error ? error.message() : message) << "\n";
            return 1;
        }
    }
    std::cout << "catalogue " << manifest.version << ": " << summary.brands << " brands, "
              << summary.projectors << " projectors, " << summary.lenses << " lenses, " << summary.relations
              << " relations (" << summary.image_circles << " with an image circle), " << summary.accessories
              << " accessories (" << summary.caps << " caps, " << summary.frames << " frames), "
              << summary.conflicts << " conflicts, " << summary.models << " 3D models ("
              << summary.mesh_models << " meshes), " << summary.material_slots << " material slots\n";
    return 0;
}
