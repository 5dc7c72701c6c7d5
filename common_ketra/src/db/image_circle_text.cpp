/*
 * Turns outline text into points along two separate paths. The first walks the text once with a
 * cursor: ParseImageCircleText handles the brackets, ReadPoint one object, and the cursor's
 * methods single tokens, each advancing the shared position. A refusal at any depth ends the whole
 * walk, so a half-read cursor is never resumed. The second path lets SQLite expand the text into
 * rows, reusing one statement between reads.
 */
#include "db/image_circle_text.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "math/number_text.h"

namespace common_ketra {

namespace {

// The largest 18-digit value, 999999999999999999, fits a signed 64-bit integer, so the digit loop
// in Number can't overflow; 19 digits could.
constexpr std::size_t kMaxExactIntegerDigits = 18;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

class Cursor {
public:
    explicit Cursor(const std::string& text) : at_(text.c_str()), end_(text.c_str() + text.size()) {}

    bool AtEnd() const { return at_ == end_; }
    void SkipSpace() {
        while (at_ < end_ && (*at_ == ' ' || *at_ == '\t' || *at_ == '\n' || *at_ == '\r')) ++at_;
    }
    // Skips white space, then the character when it is next.
    bool Take(char c) {
        SkipSpace();
        if (at_ == end_ || *at_ != c) return false;
        ++at_;
        return true;
    }

    // "x" or "y" and the colon after it; 0 for anything else.
    char Key() {
        SkipSpace();
        if (end_ - at_ < 3 || at_[0] != '"' || (at_[1] != 'x' && at_[1] != 'y') || at_[2] != '"') return 0;
        const char key = at_[1];
        at_ += 3;
        return Take(':') ? key : 0;
    }

    // Scans the JSON number grammar first and converts afterwards, moving the cursor only on
    // success. A leading zero ends the integer part, so "01" reads as 0 and the leftover "1" makes
    // the caller's next Take fail.
    bool Number(double& value) {
        SkipSpace();
        const char* start = at_;
        const char* p = at_;
        const bool negative = p < end_ && *p == '-';
        if (negative) ++p;
        const char* digits = p;
        if (p == end_ || !IsDigit(*p)) return false;
        if (*p == '0') {
            ++p;
        } else {
            while (p < end_ && IsDigit(*p)) ++p;
        }
        const std::size_t integer_digits = static_cast<std::size_t>(p - digits);
        bool integer = true;
        if (p < end_ && *p == '.') {
            integer = false;
            if (++p == end_ || !IsDigit(*p)) return false;
            while (p < end_ && IsDigit(*p)) ++p;
        }
        if (p < end_ && (*p == 'e' || *p == 'E')) {
            integer = false;
            if (++p < end_ && (*p == '+' || *p == '-')) ++p;
            if (p == end_ || !IsDigit(*p)) return false;
            while (p < end_ && IsDigit(*p)) ++p;
        }
        if (integer) {
            if (integer_digits > kMaxExactIntegerDigits) return false;
            std::int64_t magnitude = 0;
            for (const char* q = digits; q < p; ++q) magnitude = magnitude * 10 + (*q - '0');
            value = static_cast<double>(negative ? -magnitude : magnitude);
        } else {
            const char* stop = nullptr;
            value = ParseDouble(start, &stop);
            // The conversion must stop exactly where the scan did. Zero is let through explicitly,
            // since it too lies below DBL_MIN: "0.0" passes and "1e-310" is refused.
            if (stop != p || !std::isfinite(value) || (value != 0.0 && std::fabs(value) < DBL_MIN))
                return false;
        }
        at_ = p;
        return true;
    }

private:
    const char* at_;
    const char* end_;
};

bool ReadPoint(Cursor& c, ImageCirclePoint& point) {
    if (!c.Take('{')) return false;
    bool has_x = false;
    bool has_y = false;
    for (int member = 0; member < 2; ++member) {
        if (member == 1 && !c.Take(',')) return false;
        const char key = c.Key();
        // For key 0 this refers to has_y, which is harmless because the next line tests the key
        // first. The flag makes a repeated member fail: in {"x":1,"x":2} the second x finds has_x
        // set.
        bool& seen = key == 'x' ? has_x : has_y;
        if (key == 0 || seen || !c.Number(key == 'x' ? point.x : point.y)) return false;
        seen = true;
    }
    return c.Take('}');
}

}  // namespace

bool ParseImageCircleText(const std::string& text, std::vector<ImageCirclePoint>& points) {
    const std::size_t kept = points.size();
    // Cuts the list back to its length on entry, dropping points appended before the failure while
    // keeping the caller's earlier ones.
    auto refuse = [&] {
        points.resize(kept);
        return false;
    };
    Cursor c(text);
    if (!c.Take('[')) return false;
    if (!c.Take(']')) {
        do {
            ImageCirclePoint point;
            if (!ReadPoint(c, point)) return refuse();
            points.push_back(point);
        } while (c.Take(','));
        if (!c.Take(']')) return refuse();
    }
    c.SkipSpace();
    return c.AtEnd() || refuse();
}

bool SqliteImageCircleReader::Read(const std::string& text, std::vector<ImageCirclePoint>& points) {
    if (!prepared_) {
        statement_ = PrepareStatement(
            db_, "SELECT json_extract(value, '$.x'), json_extract(value, '$.y') FROM json_each(?)");
        // Set even when preparation failed, so it is tried once and later reads return false
        // straight away.
        prepared_ = true;
    }
    if (!statement_) return false;
    sqlite3_stmt* s = statement_.get();
    // SQLite refuses new bindings on a statement that has been stepped and not reset, so the reset
    // comes first.
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    sqlite3_bind_text(s, 1, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(s) == SQLITE_ROW) {
        if (sqlite3_column_type(s, 0) == SQLITE_NULL || sqlite3_column_type(s, 1) == SQLITE_NULL) continue;
        points.push_back({sqlite3_column_double(s, 0), sqlite3_column_double(s, 1)});
    }
    return true;
}

}  // namespace common_ketra
