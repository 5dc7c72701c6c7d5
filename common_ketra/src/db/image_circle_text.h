// The stored image-circle outline of a relation, read without SQLite in its common form.
#pragma once

#include <string>
#include <vector>

#include "db/catalogue_records.h"
#include "db/sqlite_util.h"

namespace common_ketra {

// Reads `[{"x":N,"y":N},...]`: a JSON array (possibly empty) of objects with exactly the two members x and y,
// in either order, whose values are JSON numbers, with JSON white space between tokens. Each number reads as
// SQLite's JSON functions answer it: an integer of up to 18 digits as that integer (so "-0" is 0), any other
// number by the locale-free reader. Answers false with `points` untouched for every other text (other shapes,
// other members, longer integers, values that are not finite or are subnormal), which the catalogue reader
// then hands to SQLite's JSON functions.
bool ParseImageCircleText(const std::string& text, std::vector<ImageCirclePoint>& points);

// SQLite's reading of any outline text on a connection: "SELECT json_extract(value, '$.x'),
// json_extract(value, '$.y') FROM json_each(?)" over the text, a point for every row whose two values are
// both non-NULL; text that is not JSON ends the rows. The statement is prepared on the first read.
class SqliteImageCircleReader {
public:
    explicit SqliteImageCircleReader(sqlite3* db) : db_(db) {}

    // Appends the text's points; false when the statement can't be prepared.
    bool Read(const std::string& text, std::vector<ImageCirclePoint>& points);

private:
    sqlite3* db_;
    SqliteStatement statement_;
    bool prepared_ = false;
};

}  // namespace common_ketra
