// The README's table of the parameters a scene gives a "Custom Projector" against the object's own
// description (res/description/projector.json) and a new projector: each row's id, scene-file entry kind,
// name, unit and range as the description holds them, and its default as a new object writes it.
#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "halyx_build_paths.h"
#include "projector_object_fixture.h"

namespace cinema {
namespace {

using Json = nlohmann::json;
using testing::ProjectorObjectTest;

// A file that cannot be opened gives an empty string rather than an error. The test notices later:
// an empty README yields no table rows and fails the row count, and empty JSON text makes the
// parser throw.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Strips spaces only, so a tab stays part of the cell. The early return handles a cell of nothing
// but spaces, for which there is no first character to cut from.
std::string Trim(const std::string& s) {
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The cells of each body row of the first table under `heading`.
std::vector<std::vector<std::string>> TableRows(const std::string& text, const std::string& heading) {
    std::vector<std::vector<std::string>> rows;
    const std::size_t at = text.find(heading);
    if (at == std::string::npos) return rows;
    std::istringstream in(text.substr(at));
    bool table = false;
    int line_no = 0;
    for (std::string line; std::getline(in, line);) {
        // With position 0, rfind matches only at the start of the line. Lines before the table are
        // skipped, and the first line that is not a table line ends it, so later tables are not
        // read.
        if (line.rfind("| ", 0) != 0 && line.rfind("|-", 0) != 0) {
            if (table) break;
            continue;
        }
        table = true;
        if (++line_no <= 2) continue;  // the header and the delimiter row
        std::vector<std::string> cells;
        // Starting at 1 skips the leading bar, and text after the last bar is dropped: "| 7 | real
        // |" gives "7" and "real". A bar inside a cell would split it in two.
        std::size_t from = 1;
        for (std::size_t bar = line.find('|', from); bar != std::string::npos; bar = line.find('|', from)) {
            cells.push_back(Trim(line.substr(from, bar - from)));
            from = bar + 1;
        }
        rows.push_back(cells);
    }
    return rows;
}

// A number as the table writes it: the shortest decimal text that reads back.
std::string NumberText(double value) {
    // Fixed format never writes an exponent, and without a precision it gives the shortest text:
    // 100.0 becomes "100" and 0.5 stays "0.5". The value has to fit 64 characters in that form.
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    return std::string(text, written.ptr);
}

// A cycle is stored as its integer value, hence int32. An unlisted type returns a text no proper
// cell holds, so the failed comparison shows which type it was.
std::string EntryKind(const std::string& type) {
    if (type == "integer" || type == "cycle") return "int32";
    if (type == "real" || type == "bool" || type == "filename") return type;
    return "(not a scene entry: " + type + ")";
}

// The pair of bounds is tested before the lone minimum, or "0 to 1" would come out as "at least
// 0".
std::string RangeText(const Json& p) {
    const std::string type = p["type"];
    if (type == "bool") return "off or on";
    if (p.contains("min") && p.contains("max"))
        return NumberText(p["min"].get<double>()) + " to " + NumberText(p["max"].get<double>());
    if (p.contains("min")) return "at least " + NumberText(p["min"].get<double>());
    return {};  // the description sets none: the table says in words what the object takes
}

// Flags and file names are answered before the Contains test, so an absent one reads as "off" or
// "empty" and not as "none". Only the numeric types tell a missing entry from a stored one.
std::string DefaultText(const BaseContainer& bc, Int32 id, const std::string& type) {
    if (type == "bool") return bc.GetBool(id) ? "on" : "off";
    if (type == "filename") return bc.GetFilename(id).Utf8().empty() ? "empty" : bc.GetFilename(id).Utf8();
    if (!bc.Contains(id)) return "none";
    if (type == "real") return NumberText(bc.GetFloat(id));
    return std::to_string(bc.GetInt32(id));
}

TEST_F(ProjectorObjectTest, TheReadmeParametersAreTheDescriptionsAndANewProjectorsDefaults) {
    // The newline belongs to the search text, so a longer heading that begins with the same words
    // is not taken.
    const std::vector<std::vector<std::string>> rows =
        TableRows(ReadText(std::filesystem::path(HALYX_SOURCE_DIR) / "README.md"), "## Projector parameters\n");
    // Without a lower bound, a renamed heading or a changed table layout would leave the loop
    // below with nothing to compare, and the test would pass.
    ASSERT_GE(rows.size(), 30u);
    std::map<Int32, Json> described;
    const Json description =
        Json::parse(ReadText(std::filesystem::path(HALYX_SOURCE_DIR) / "res" / "description" / "projector.json"));
    for (const Json& p : description["parameters"]) described[p["id"].get<Int32>()] = p;
    BaseObject* op = NewProjector();
    ASSERT_NE(op, nullptr);
    // Refers to the projector's own container, so the object has to live until the last row is
    // compared.
    const BaseContainer& bc = *op->GetDataInstance();
    std::set<Int32> seen;
    for (const std::vector<std::string>& row : rows) {
        // The cells are id, kind, name, unit, default and range, in that order. Stopping here
        // keeps the fixed indexes below within the row.
        ASSERT_EQ(row.size(), 6u) << row.front();
        const Int32 id = std::stoi(row[0]);
        EXPECT_TRUE(seen.insert(id).second) << id << " is listed twice";
        ASSERT_TRUE(described.count(id)) << id << " is not a parameter of the description";
        const Json& p = described[id];
        const std::string type = p["type"];
        EXPECT_EQ(row[1], EntryKind(type)) << id;
        // The quoted name has to open the cell, but remarks may follow it. The closing quote keeps
        // a longer name with the same beginning from matching.
        EXPECT_EQ(row[2].rfind("\"" + p["name"].get<std::string>() + "\"", 0), 0u) << id << ": " << row[2];
        if (p.contains("unit")) {
            EXPECT_EQ(row[3], p["unit"].get<std::string>()) << id;
        }
        if (const std::string range = RangeText(p); !range.empty()) {
            EXPECT_EQ(row[5], range) << id;
        }
        // Choices may stand anywhere in the range cell, each as its value and quoted text: value 2
        // with text "Front" is looked for as 2 "Front".
        if (p.contains("cycle")) {
            for (const Json& entry : p["cycle"]) {
                const std::string choice =
                    std::to_string(entry["value"].get<int>()) + " \"" + entry["text"].get<std::string>() + "\"";
                EXPECT_NE(row[5].find(choice), std::string::npos) << id << ": " << choice;
            }
        }
        EXPECT_EQ(row[4], DefaultText(bc, id, type)) << id;
    }
    BaseObject::Free(op);
}

}  // namespace
}  // namespace cinema
