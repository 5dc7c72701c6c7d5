// Any text as a JSON catalogue document: the import answers success or a message, and whatever it loads
// can be looked up (every projector described with each of its lenses) without crashing.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "db/json_import.h"
#include "db/projector_database.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace common_ketra;
    ProjectorDatabase database{std::filesystem::path()};
    std::string message;
    if (!ImportDatabaseJson(database, std::string_view(reinterpret_cast<const char*>(data), size), &message))
        return 0;
    for (const RelationRecord& relation : database.Relations())
        (void)database.DescribeProjector(relation.IdProjector, relation.IdLens, true);
    for (const ProjectorRecord& projector : database.Projectors())
        (void)database.DescribeProjector(projector.IdProjector, 0, false);
    return 0;
}
