/*
 * Replaces the database's contents with a parsed document's tables, building the indices once the
 * tables are filled and setting the loaded flag last.
 */
#include "db/json_import.h"

#include <nlohmann/json.hpp>

#include "db/catalogue_document.h"
#include "util/bounded_json.h"

namespace common_ketra {

bool ImportDatabaseJson(ProjectorDatabase& database, std::string_view text, std::string* message) {
    database.Reset();
    database.status_ = kDatabaseStatusOk;
    database.path_.clear();
    std::string why;
    const nlohmann::json document = ParseJsonBounded(text, false, false, &why);
    if (!document.is_object()) {
        database.status_ = kDatabaseStatusMissing;
        // A valid non-object such as [1] gets the fixed message; the parser's text needs a
        // discarded document and IsJsonRefusal's consent.
        if (message) *message = document.is_discarded() && IsJsonRefusal(why) ? why : "not a JSON object";
        return false;
    }
    ReadCoreCatalogueTables(document, database.tables_);
    database.BuildDatabaseIndices();
    database.loaded_ = true;
    return true;
}

}  // namespace common_ketra
