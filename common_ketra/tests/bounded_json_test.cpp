/*
 * Checks that JSON text is parsed only within a nesting bound and without a key repeated in one
 * object, and that the readers built on that parser pass the refusal on. The parser is first tried
 * alone, both throwing and returning a discarded value with an error text. Then the same kinds of
 * fault go through presets, models, change lists, network settings and database import, where a
 * refusal shows as false, null or an invalid record. The last test covers reading a file up to a
 * byte limit.
 */
#include "util/bounded_json.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "db/catalogue_builder.h"
#include "db/json_import.h"
#include "db/model_loader.h"
#include "db/projector_database.h"
#include "model/custom_projector_preset.h"
#include "model/preset_json.h"
#include "model/procedural_preset.h"
#include "net/change_list.h"
#include "net/network_config.h"
#include "scratch_folder.h"
#include "util/bounded_file.h"

namespace common_ketra {
namespace {

using nlohmann::json;

std::string Arrays(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// An object member "a" holding `depth` - 1 nested arrays: `depth` levels in all.
std::string InObject(std::size_t depth) {
    // The depth must be at least 1: the type is unsigned, and 0 - 1 would ask for a string of
    // enormous length.
    return R"({"a": )" + Arrays(depth - 1) + "}";
}

TEST(BoundedJson, DepthUpToTheBoundParsesAndBeyondIsRefused) {
    struct Row {
        std::string text;
        bool accepted;
    };
    // The bound is inclusive: 256 levels pass and 257 are refused, whether the outermost level is
    // an array or an object.
    const Row rows[] = {
        {"1", true},
        {Arrays(kMaxJsonDepth), true},
        {InObject(kMaxJsonDepth), true},
        {Arrays(kMaxJsonDepth + 1), false},
        {InObject(kMaxJsonDepth + 1), false},
        {Arrays(100000), false},
        // Depth counts nesting, not the number of containers side by side.
        {"[" + std::string(5000, '[') + "]" + std::string(4999, ']') + "]", false},
        {"[" +
             [] {
                 std::string s;
                 // 5000 empty arrays joined by commas; with the brackets around them the text is
                 // only 2 levels deep.
                 for (int i = 0; i < 5000; ++i) s += (i ? ",[]" : "[]");
                 return s;
             }() +
             "]",
         true},
    };
    for (const Row& row : rows) {
        // The preset text shows that a successful parse leaves the caller's error string as it
        // was.
        std::string error = "untouched";
        const json value = ParseJsonBounded(row.text, false, false, &error);
        EXPECT_EQ(!value.is_discarded(), row.accepted) << row.text.size();
        if (row.accepted) {
            EXPECT_EQ(value, json::parse(row.text));
            EXPECT_EQ(error, "untouched");
        } else {
            EXPECT_EQ(error, "JSON nested deeper than 256 levels");
            EXPECT_THROW(ParseJsonBounded(row.text, true), JsonDepthError);
        }
    }
    // A smaller bound of the caller's own.
    std::string error;
    EXPECT_TRUE(ParseJsonBounded(Arrays(4), false, false, &error, 3).is_discarded());
    EXPECT_EQ(error, "JSON nested deeper than 3 levels");
    // The ordered type keeps b before a, where plain json would sort the keys.
    EXPECT_EQ(ParseJsonBounded<nlohmann::ordered_json>(std::string(R"({"b": 1, "a": [2]})"), true).dump(),
              R"({"b":1,"a":[2]})");
}

TEST(BoundedJson, SyntaxErrorsAreTheLibrarysOwn) {
    for (const std::string text : {"", "{} x", "{/* c */}", "[1,]", "\"open"}) {
        std::string error;
        EXPECT_TRUE(ParseJsonBounded(text, false, false, &error).is_discarded()) << text;
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_THROW(ParseJsonBounded(text, true), json::parse_error) << text;
    }
    EXPECT_EQ(ParseJsonBounded(std::string("{/* c */}"), true, true), json::object());
}

TEST(BoundedJson, PrefixOfACompactDump) {
    EXPECT_EQ(JsonTextPrefix(json{{"a", {1, 2}}}), R"({"a":[1,2]})");
    // The limit counts the quotes too: "abc" takes exactly 5 bytes and stays whole, while "abcd"
    // takes 6 and is cut to 5, with the three dots on top.
    EXPECT_EQ(JsonTextPrefix(json("abc"), 5), "\"abc\"");
    EXPECT_EQ(JsonTextPrefix(json("abcd"), 5), "\"abcd...");
    EXPECT_EQ(JsonTextPrefix(json::array({1, 2, 3}), 4), "[1,2...");
    // A cut never splits a character: "é" is two bytes.
    EXPECT_EQ(JsonTextPrefix(json("a\xC3\xA9"), 3), "\"a...");
    // The quote, the a and both bytes of the character make 4, so it just fits; at 3 it is left
    // out whole.
    EXPECT_EQ(JsonTextPrefix(json("a\xC3\xA9"), 4), "\"a\xC3\xA9...");
    json big = json::array();
    for (int i = 0; i < 100000; ++i) big.push_back(i);
    EXPECT_EQ(JsonTextPrefix(big).size(), kJsonTextPrefixChars + 3);
    // A lone lead byte is not valid UTF-8: the default dump throws, and the replace handler writes
    // U+FFFD, the bytes EF BF BD, in its place.
    EXPECT_THROW(JsonTextPrefix(json("caf\xC3")), json::type_error);
    EXPECT_EQ(JsonTextPrefix(json("caf\xC3"), 20, json::error_handler_t::replace), "\"caf\xEF\xBF\xBD\"");
}

// Every reader of JSON from files and servers refuses a text nested too deep, with an answer of its own.
TEST(BoundedJson, EveryFileReaderRefusesDeepNesting) {
    const std::string deep = InObject(5000);
    EXPECT_TRUE(ParsePresetJson(deep).is_discarded());
    ProceduralPreset procedural;
    EXPECT_FALSE(ParseProceduralPreset(R"({"format": "halyx.procedural3d", "x": )" + deep + "}", procedural));
    CustomProjectorPreset custom;
    EXPECT_FALSE(
        ParseCustomProjectorPreset(R"({"format": "halyx.customprojector", "x": )" + deep + "}", custom));
    EXPECT_EQ(ParseModel3DDocument(R"({"meshes": [{"vertices": [[0, 0, 0]]}], "x": )" + deep + "}"), nullptr);
    // The same model with a plain number under x loads, so the refusal above comes from the
    // nesting and not from the extra key.
    EXPECT_NE(ParseModel3DDocument(R"({"meshes": [{"vertices": [[0, 0, 0]]}], "x": 1})"), nullptr);

    ChangeList list;
    std::string message;
    EXPECT_FALSE(ParseChangeList(R"({"format": "halyx.catalogue-changes", "from_version": "1",
        "to_version": "2", "changes": [], "x": )" +
                                     deep + "}",
                                 list, &message));
    EXPECT_EQ(message, "the change list is refused: JSON nested deeper than 256 levels");

    const NetworkConfig config = ParseNetworkConfig(R"({"server": "https://a.example", "x": )" + deep + "}");
    EXPECT_FALSE(config.valid);
    EXPECT_EQ(config.error, "JSON nested deeper than 256 levels");
    EXPECT_TRUE(ParseNetworkConfig(R"({"server": "https://a.example", "x": [[1]]})").valid);

    ProjectorDatabase database{std::filesystem::path()};
    EXPECT_FALSE(ImportDatabaseJson(database, R"({"brands": [], "x": )" + deep + "}"));
}

// A key given twice in one object would be taken silently, the last one winning: refused with the key's path
// and line. The same key in objects side by side is no fault.
TEST(BoundedJson, AKeyGivenTwiceIsRefusedWithItsPathAndLine) {
    const struct {
        std::string text;
        std::string error;
    } rows[] = {
        {R"({"a": 1, "a": 2})", "the key a is given twice (line 1)"},
        {"{\"brands\": [\n  {\"id\": 1},\n  {\"id\": 2,\n   \"name\": \"x\", \"id\": 3}]}",
         "the key brands[1].id is given twice (line 4)"},
        {R"([[], [{"b": {"c": 1, "c": 1}}]])", "the key [1][0].b.c is given twice (line 1)"},
        {R"({"": 1, "": 2})", "the key  is given twice (line 1)"},
        {"{\"" + std::string(100, 'k') + "\": 1, \"" + std::string(100, 'k') + "\": 2}",
         "the key " + std::string(60, 'k') + "... is given twice (line 1)"},
    };
    for (const auto& row : rows) {
        std::string error;
        EXPECT_TRUE(ParseJsonBounded(row.text, false, false, &error).is_discarded()) << row.text;
        EXPECT_EQ(error, row.error);
        EXPECT_TRUE(IsJsonRefusal(error));
        EXPECT_TRUE(ParseJsonBounded<nlohmann::ordered_json>(row.text, false).is_discarded()) << row.text;
        // Caught by hand because the exception's text is compared and not just its type.
        try {
            ParseJsonBounded(row.text, true);
            ADD_FAILURE() << row.text;
        } catch (const JsonKeyGivenTwiceError& e) {
            EXPECT_EQ(e.what(), row.error);
        }
    }
    // The key v occurs four times but once per object, so the keys already seen must be tracked
    // for each object apart.
    const std::string side_by_side = R"({"a": {"v": 1}, "b": {"v": 2}, "c": [{"v": 3}, {"v": 4}]})";
    EXPECT_EQ(ParseJsonBounded(side_by_side, true), json::parse(side_by_side));
    // The bounded parser's own refusals, for depth and for a repeated key, are recognised by their
    // text; a syntax error in the library's words is not.
    EXPECT_FALSE(IsJsonRefusal("[json.exception.parse_error.101] parse error"));
    EXPECT_TRUE(IsJsonRefusal(JsonDepthErrorText()));
}

// The JSON library's text of a number too large for a double names only the number: its path and line follow.
TEST(BoundedJson, ANumberTooLargeIsNamedWithItsPathAndLine) {
    const std::string overflow = "[json.exception.out_of_range.406] number overflow parsing ";
    // The largest double is near 1.8e308. A number at the top level has no path, so the last row
    // gives the line alone, worded differently.
    const std::pair<std::string, std::string> rows[] = {
        {"{\"a\": {\"b\": [0,\n 1e400]}}", overflow + "'1e400' at a.b[1] (line 2)"},
        {R"([{"x": -1e999}])", overflow + "'-1e999' at [0].x (line 1)"},
        {"\n\n1e400", overflow + "'1e400' at line 3"},
    };
    for (const auto& [text, error] : rows) {
        std::string why;
        EXPECT_TRUE(ParseJsonBounded(text, false, false, &why).is_discarded()) << text;
        EXPECT_EQ(why, error);
        EXPECT_FALSE(IsJsonRefusal(why));
        try {
            ParseJsonBounded(text, true);
            ADD_FAILURE() << text;
        } catch (const json::out_of_range& e) {
            // The type and the id 406 stay the library's, so a handler written for
            // json::out_of_range still catches the longer text.
            EXPECT_EQ(e.what(), error);
            EXPECT_EQ(e.id, 406);
        }
    }
}

// Every reader of JSON files refuses a key given twice, naming it where it gives its reasons.
TEST(BoundedJson, EveryFileReaderRefusesAKeyGivenTwice) {
    std::string error;
    ProceduralPreset procedural;
    EXPECT_FALSE(ParseProceduralPreset(R"({"format": "halyx.procedural3d", "kind": "lens",
        "lens": {"type": "straight", "type": "bent90"}})",
                                       procedural, &error));
    EXPECT_EQ(error, "the key lens.type is given twice (line 2)");
    CustomProjectorPreset custom;
    EXPECT_FALSE(ParseCustomProjectorPreset(
        R"({"format": "halyx.customprojector", "name": "a", "name": "b"})", custom, &error));
    EXPECT_EQ(error, "the key name is given twice (line 1)");
    EXPECT_EQ(ParseModel3DDocument(R"({"meshes": [{"vertices": [[0, 0, 0]], "vertices": []}]})"), nullptr);

    ChangeList list;
    EXPECT_FALSE(ParseChangeList(R"({"format": "halyx.catalogue-changes", "format": "x"})", list, &error));
    EXPECT_EQ(error, "the change list is refused: the key format is given twice (line 1)");
    const NetworkConfig config = ParseNetworkConfig(R"({"server": "https://a.example", "server": "b"})");
    EXPECT_FALSE(config.valid);
    EXPECT_EQ(config.error, "the key server is given twice (line 1)");

    ProjectorDatabase database{std::filesystem::path()};
    EXPECT_FALSE(ImportDatabaseJson(database, "{\"brands\": [],\n\"brands\": []}", &error));
    EXPECT_EQ(error, "the key brands is given twice (line 2)");
    testing::ScratchFolder folder;
    EXPECT_FALSE(
        BuildCatalogueFile(R"({"brands": [{"IdBrand": 1, "IdBrand": 2}]})", folder / "c.db", &error));
    EXPECT_EQ(error, "the key brands[0].IdBrand is given twice (line 1)");
}

TEST(BoundedFile, ReadsUpToTheLimitAndRefusesLargerFiles) {
    testing::ScratchFolder folder;
    // The temporary streams close at the end of their statements, so the text is written out
    // before the first read.
    std::ofstream(folder / "ten.txt", std::ios::binary) << "0123456789";
    std::ofstream(folder / "empty.txt", std::ios::binary);
    struct Row {
        std::string name;
        std::uint64_t limit;
        FileReadStatus status;
        std::string text;
    };
    // The limit is inclusive: 10 bytes pass at 10 and fail at 9, and an empty file passes at 0. An
    // empty name joined to the folder gives the folder itself, which is Unreadable.
    const Row rows[] = {
        {"ten.txt", 10, FileReadStatus::Ok, "0123456789"},
        {"ten.txt", 1000, FileReadStatus::Ok, "0123456789"},
        {"ten.txt", 9, FileReadStatus::TooLarge, ""},
        {"empty.txt", 0, FileReadStatus::Ok, ""},
        {"missing.txt", 10, FileReadStatus::Unreadable, ""},
        {"", 10, FileReadStatus::Unreadable, ""},
    };
    for (const Row& row : rows) {
        // Starts filled, so that a refusal must also clear the string and not just report a
        // status.
        std::string text = "old";
        EXPECT_EQ(ReadFileBounded(folder / row.name, row.limit, text), row.status) << row.name << row.limit;
        EXPECT_EQ(text, row.text) << row.name << row.limit;
    }
    std::string text;
    EXPECT_EQ(ReadFileBounded(folder.path(), 10, text), FileReadStatus::Unreadable);
    // A file without a size (a device) is cut off once the limit is passed.
    EXPECT_EQ(ReadFileBounded("/dev/zero", 100000, text), FileReadStatus::TooLarge);
    EXPECT_TRUE(text.empty());
}

}  // namespace
}  // namespace common_ketra
