// The catalogue's image-circle outline reader: whatever text it reads, it reads as SQLite's JSON functions
// do, to the bit.
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "db/image_circle_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace common_ketra;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<ImageCirclePoint> points;
    if (!ParseImageCircleText(text, points)) {
        if (!points.empty()) std::abort();
        return 0;
    }
    static sqlite3* db = [] {
        sqlite3* opened = nullptr;
        sqlite3_open(":memory:", &opened);
        return opened;
    }();
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT json_extract(value, '$.x'), json_extract(value, '$.y') FROM json_each(?)",
                       -1, &s, nullptr);
    sqlite3_bind_text(s, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    std::vector<ImageCirclePoint> expected;
    while (sqlite3_step(s) == SQLITE_ROW) {
        if (sqlite3_column_type(s, 0) == SQLITE_NULL || sqlite3_column_type(s, 1) == SQLITE_NULL) continue;
        expected.push_back({sqlite3_column_double(s, 0), sqlite3_column_double(s, 1)});
    }
    sqlite3_finalize(s);
    if (expected.size() != points.size() ||
        (!points.empty() &&
         std::memcmp(expected.data(), points.data(), points.size() * sizeof points[0]) != 0)) {
        std::abort();
    }
    return 0;
}
