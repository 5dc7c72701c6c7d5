/*
 * Holds a fast parser for outline text against SQLite's JSON reading of the same text. Where the
 * parser accepts a text, its points must match SQLite's to the bit; where it refuses, it returns
 * false and leaves the output vector untouched, so that the slower reader can take over. Fixed
 * cases cover both sides, and a random sweep covers number forms that nobody listed by hand.
 */
#include "db/image_circle_text.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "decimal_comma_locale.h"

namespace common_ketra {
namespace {

// The points SQLite's JSON functions give for the text: the catalogue reader's path for other texts.
std::vector<ImageCirclePoint> SqlitePoints(sqlite3* db, const std::string& text) {
    SqliteImageCircleReader reader(db);
    std::vector<ImageCirclePoint> points;
    // EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
    // returns one.
    EXPECT_TRUE(reader.Read(text, points));
    return points;
}

// Equal to the bit, so that a zero's sign counts.
bool SameBits(const std::vector<ImageCirclePoint>& a, const std::vector<ImageCirclePoint>& b) {
    // Comparing with == would treat 0.0 and -0.0 as equal. The check for empty keeps a possibly
    // null data pointer away from memcmp.
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

class ImageCircleText : public ::testing::Test {
protected:
    // The fixture is built anew for each test, so no test sees another's connection. TearDown runs
    // even if this assertion fails, and sqlite3_close accepts a null handle.
    void SetUp() override { ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK); }
    void TearDown() override { sqlite3_close(db_); }
    sqlite3* db_ = nullptr;
};

TEST_F(ImageCircleText, ReadsTheCommonFormAsSqliteDoes) {
    const struct {
        const char* text;
        std::vector<ImageCirclePoint> points;
    } cases[] = {
        {"[]", {}},
        {" [ ]\n", {}},
        {R"([{"x":-1,"y":-1},{"x":1,"y":-1},{"x":1,"y":1},{"x":-1,"y":1}])",
         {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}},
        {"\t[ {\r\n\"y\" : 0.25 , \"x\" : 0.5 } ] ", {{0.5, 0.25}}},
        {R"([{"x":-1.5e1,"y":2E-2},{"x":0.0,"y":123456789012345678}])",
         {{-15, 0.02}, {0, 123456789012345678.0}}},
        {R"([{"x":-0,"y":-0.0}])", {{0.0, -0.0}}},
    };
    // The signed zeros are the subtle row: -0 is an integer to SQLite and loses its sign, while
    // -0.0 is a real number and keeps it. The parser has to make the same distinction.
    for (const auto& c : cases) {
        std::vector<ImageCirclePoint> points;
        ASSERT_TRUE(ParseImageCircleText(c.text, points)) << c.text;
        EXPECT_TRUE(SameBits(points, c.points)) << c.text;
        EXPECT_TRUE(SameBits(points, SqlitePoints(db_, c.text))) << c.text;
    }
}

// Every other text is left to SQLite, and the points read so far stay as they were.
TEST_F(ImageCircleText, LeavesEveryOtherTextToSqlite) {
    // Some of these are valid JSON that the parser declines by design, such as an extra key or an
    // escaped key name. Among the numbers, 1e400 overflows a double, 5e-320 is below the normal
    // range, and a 19-digit integer is refused where the 18-digit one above is read.
    for (const char* text : {
             "",
             "[",
             "{\"x\":1,\"y\":2}",
             R"([{"x":1,"y":2})",
             R"([{"x":1,"y":2},])",
             R"([{"x":1,"y":2}] x)",
             R"([{"x":3}])",
             R"([{"x":1,"y":2,"z":3}])",
             R"([{"x":1,"x":2}])",
             R"([{"x":"1","y":2}])",
             R"([{"x":null,"y":2}])",
             R"([{"x":true,"y":2}])",
             R"([{"x":[1],"y":2}])",
             R"([{"\u0078":1,"y":2}])",
             R"([{"x":01,"y":2}])",
             R"([{"x":.5,"y":2}])",
             R"([{"x":1.,"y":2}])",
             R"([{"x":+1,"y":2}])",
             R"([{"x":1e,"y":2}])",
             R"([{"x":0x10,"y":2}])",
             R"([{"x":1e400,"y":2}])",
             R"([{"x":5e-320,"y":2}])",
             R"([{"x":1234567890123456789,"y":2}])",
             "[1,2]",
         }) {
        // The vector starts with a point of its own, so a parser that clears it or appends before
        // failing is caught.
        std::vector<ImageCirclePoint> points = {{7, 8}};
        EXPECT_FALSE(ParseImageCircleText(text, points)) << text;
        EXPECT_EQ(points, (std::vector<ImageCirclePoint>{{7, 8}})) << text;
    }
    std::vector<ImageCirclePoint> points;
    // The text is 15 characters long, so a length of 16 takes in the zero byte after the bracket.
    // The parser must go by the length and refuse it, not stop at the zero as a C string would.
    EXPECT_FALSE(ParseImageCircleText(std::string("[{\"x\":1,\"y\":2}]\0", 16), points));
}

std::string RandomNumber(std::mt19937& random) {
    std::uniform_int_distribution<int> digit(0, 9);
    const int count = 1 + static_cast<int>(random() % 22);
    std::string digits;
    for (int i = 0; i < count; ++i) digits.push_back(static_cast<char>('0' + digit(random)));
    // The point may fall before the first digit or after the last. JSON forbids leading zeros, so
    // they are dropped and an empty whole part becomes "0": digits 0075 with the point at 3 give
    // 7.5.
    const std::size_t point = random() % (digits.size() + 1);
    std::string number = digits.substr(0, point);
    number.erase(0, std::min(number.find_first_not_of('0'), number.size()));
    if (number.empty()) number = "0";
    if (point < digits.size()) number += "." + digits.substr(point);
    // Exponents run from -320 to 319, past both ends of a double's normal range, so some numbers
    // are bound to be refused.
    if (random() % 3 == 0)
        number += (random() % 2 ? "e" : "E") + std::to_string(static_cast<int>(random() % 640) - 320);
    if (random() % 2 == 0) number = "-" + number;
    return number;
}

// A seeded sweep of outlines with numbers of every length and exponent: whatever the fast path reads equals
// SQLite's answer to the bit, and the path reads nearly all of them.
TEST_F(ImageCircleText, AgreesWithSqliteOnRandomOutlines) {
    std::mt19937 random(2024);
    int read = 0;
    const int trials = 4000;
    for (int trial = 0; trial < trials; ++trial) {
        std::string text = "[";
        const int count = static_cast<int>(random() % 6);
        for (int i = 0; i < count; ++i) {
            if (i > 0) text += random() % 2 ? "," : " , ";
            // The two numbers are drawn in separate statements because the order of calls within
            // one expression is not fixed, and a changed order would change the texts.
            const std::string x = "\"x\":" + RandomNumber(random);
            const std::string y = "\"y\": " + RandomNumber(random);
            text += random() % 2 ? "{" + x + "," + y + "}" : "{ " + y + " ,\n" + x + " }";
        }
        text += "]";
        std::vector<ImageCirclePoint> points;
        if (!ParseImageCircleText(text, points)) continue;
        ++read;
        ASSERT_TRUE(SameBits(points, SqlitePoints(db_, text))) << text;
    }
    // Refusals are skipped above, so without this bound a parser that refused everything would
    // pass. More than 3000 of the 4000 texts must be read.
    EXPECT_GT(read, trials * 3 / 4);
}

TEST_F(ImageCircleText, DoesNotFollowTheProcessLocale) {
    // A reader built on strtod would stop at the point under such a locale and read 1.5 as 1.
    // Without one installed the test is skipped, since passing would prove nothing.
    const ScopedDecimalCommaLocale locale;
    if (!locale.active()) GTEST_SKIP() << "no decimal-comma locale";
    std::vector<ImageCirclePoint> points;
    ASSERT_TRUE(ParseImageCircleText(R"([{"x":1.5,"y":-0.25}])", points));
    EXPECT_EQ(points, (std::vector<ImageCirclePoint>{{1.5, -0.25}}));
}

}  // namespace
}  // namespace common_ketra
