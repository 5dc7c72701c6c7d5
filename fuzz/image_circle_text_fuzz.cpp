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
    std::vector<ImageCirclePoint> expected;
    SqliteImageCircleReader(db).Read(text, expected);
    if (expected.size() != points.size() ||
        (!points.empty() &&
         std::memcmp(expected.data(), points.data(), points.size() * sizeof points[0]) != 0)) {
        std::abort();
    }
    return 0;
}
