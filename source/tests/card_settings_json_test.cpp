/*
 * Feeds card settings as JSON to ApplyCardSettingsJson and checks the container ids, error texts
 * and picture files that come out. The cases build fresh Apply objects, so a container holds just
 * what its own settings wrote and Size() can be compared exactly. Two things outlive an Apply: the
 * running picture counter, which the cases compare with a value read beforehand, and the failures
 * armed in the host, which the next matching operation uses up. Exception types matter as much as
 * messages, since wrong JSON shapes surface as the JSON library's own errors while faults in the
 * settings themselves carry a readable text.
 */
#include "json/card_settings_json.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>

#include "error_text.h"
#include "host/file_io.h"

namespace cinema {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Applies settings to a fresh container with a scratch folder of its own.
struct Apply {
    BaseContainer bc;
    // The folder is made on disk when the first picture needs it, not on construction: an entry
    // that fails early leaves Made() false, and a bad TMPDIR raises its error from the call below,
    // not from here.
    ScratchFolder pictures{"halyx_card_settings_test_"};
    void operator()(const json& settings) { ApplyCardSettingsJson(bc, settings, pictures); }
    // Text that is not JSON would raise json::parse_error here, before the settings code runs, so
    // the bad inputs below are well-formed JSON of the wrong shape.
    void operator()(const char* text) { (*this)(json::parse(text)); }
};

using common_ketra::testing::ErrorOf;

// Sets drop duplicates, so 60 entries in the table and 60 in each set prove that no key and no id
// is used twice.
TEST(CardSettingTable, SixtyUniqueSettings) {
    const auto table = CardSettingTable();
    // Stops the case on a wrong size, so that front() and back() are not called on an empty table.
    ASSERT_EQ(table.size(), 60u);
    std::set<std::string> keys;
    std::set<Int32> ids;
    for (const CardSetting& s : table) {
        keys.insert(s.key);
        ids.insert(s.id);
    }
    EXPECT_EQ(keys.size(), 60u);
    EXPECT_EQ(ids.size(), 60u);
    EXPECT_EQ(table.front().id, 1077);
    EXPECT_STREQ(table.back().key, "ratio_size");
}

TEST(ApplyCardSettingsJson, EmptySettingsChangeNothingAndOtherShapesFail) {
    // Iterating null, {} or [] visits no member, so there is nothing to apply and nothing to
    // refuse.
    for (const char* nothing : {"{}", "null", "[]"}) {
        Apply apply;
        apply(nothing);
        EXPECT_EQ(apply.bc.Size(), 0u) << nothing;
    }
    // These do yield an element, but an iterator over anything other than an object has no key,
    // and the library answers the request for one with invalid_iterator.
    for (const char* bad : {"[1]", "\"disp_w\"", "3"}) {
        Apply apply;
        EXPECT_THROW(apply(bad), json::invalid_iterator) << bad;
    }
}

TEST(ApplyCardSettingsJson, ValuesConvertByKind) {
    Apply apply;
    // Fractions are cut towards zero, 1280.9 to 1280 and -2.7 to -2, and true counts as 1. The
    // whole number 4294967297 is 2^32 + 1, so keeping its low 32 bits leaves 1.
    apply(R"({"disp_w": 1280.9, "disp_h": true, "ratio_w": 4294967297, "line_width": 2, "show_grid": false,
              "bg": [1, 0.5, 0], "name": "Stage left", "circle_skip": -2.7})");
    EXPECT_EQ(apply.bc.GetData(1077), GeData(Int32(1280)));
    EXPECT_EQ(apply.bc.GetData(1078), GeData(Int32(1)));
    EXPECT_EQ(apply.bc.GetData(1085), GeData(Int32(1)));  // the low 32 bits
    EXPECT_EQ(apply.bc.GetData(1107), GeData(Int32(-2)));
    EXPECT_EQ(apply.bc.GetData(1021), GeData(2.0));
    EXPECT_EQ(apply.bc.GetData(1020), GeData(false));
    EXPECT_EQ(apply.bc.GetData(1012), GeData(Vector(1, 0.5, 0)));
    EXPECT_EQ(apply.bc.GetString(1073).Utf8(), "Stage left");
    // A floating-point number beyond the Int32 range is held at the nearest limit, unlike the
    // whole number above, which wraps.
    Apply huge;
    huge(R"({"disp_w": 1e300, "disp_h": -1e300})");
    EXPECT_EQ(huge.bc.GetInt32(1077), 2147483647);
    // Written as a subtraction because 2147483648 does not fit an Int32, so the lowest value
    // cannot be spelled as one negated Int32 literal.
    EXPECT_EQ(huge.bc.GetInt32(1078), -2147483647 - 1);

    // The kinds do not convert both ways: a whole-number setting takes true as 1, but a
    // floating-point setting refuses true and a boolean setting refuses 1.
    for (const char* bad :
         {R"({"line_width": true})", R"({"show_grid": 1})", R"({"name": 5})", R"({"disp_w": "x"})"}) {
        Apply a;
        EXPECT_THROW(a(bad), json::type_error) << bad;
    }
    Apply colour;
    // A colour of the wrong length is reported with the expected shape and the offending JSON, not
    // as a library exception.
    EXPECT_EQ(ErrorOf([&] { colour(R"({"bg": [0, 0]})"); }), "[r, g, b] expected, got [0,0]");
}

// The JSON library keeps object members sorted by key, not in the order written, so yy is met
// before zz although it comes second in the text.
TEST(ApplyCardSettingsJson, MembersApplyInKeyOrderUpToTheFirstFault) {
    Apply apply;
    EXPECT_EQ(ErrorOf([&] { apply(R"({"zz": 1, "yy": 2})"); }), "unknown card setting yy");
    Apply partly;
    EXPECT_EQ(ErrorOf([&] { partly(R"({"zz": 1, "bg": [0, 0, 1], "show_grid": false})"); }),
              "unknown card setting zz");
    // Sorted, the members run bg, show_grid, zz. The first two are already in the container when
    // zz fails, and nothing is rolled back.
    EXPECT_EQ(partly.bc.GetVector(1012), Vector(0, 0, 1));
    EXPECT_EQ(partly.bc.GetData(1020), GeData(false));
    // Keys are compared with their case, so a capital D makes an unknown setting.
    Apply cased;
    EXPECT_EQ(ErrorOf([&] { cased(R"({"Disp_w": 1})"); }), "unknown card setting Disp_w");
}

// Colours go to consecutive ids from 1116, at most three of them. In the last case the fourth
// entry, [9], is no valid colour, yet it raises no error because it is never reached.
TEST(ApplyCardSettingsJson, CircleColours) {
    struct Case {
        const char* settings;
        std::size_t written;
    };
    for (const Case& c :
         {Case{R"({"circle": [[1, 0, 0]]})", 1}, Case{R"({"circle": []})", 0}, Case{R"({"circle": {}})", 0},
          Case{R"({"circle": null})", 0}, Case{R"({"circle": [[1,0,0],[0,1,0],[0,0,1],[9]]})", 3}}) {
        Apply apply;
        apply(c.settings);
        EXPECT_EQ(apply.bc.Size(), c.written) << c.settings;
        // Size() alone would not show where the colours went; three colours must sit at 1116, 1117
        // and 1118.
        for (std::size_t i = 0; i < c.written; ++i) EXPECT_TRUE(apply.bc.Contains(1116 + Int32(i)));
    }
    // An empty object passes above as a list without colours, but one with a member cannot be read
    // by position and raises a type error.
    for (const char* bad : {R"({"circle": {"a": [1, 0, 0]}})", R"({"circle": 3})"}) {
        Apply apply;
        EXPECT_THROW(apply(bad), json::type_error) << bad;
    }
}

TEST(ApplyCardSettingsJson, TextBlocks) {
    Apply apply;
    // An entry's place in the array chooses its block of ids, so null writes nothing but still
    // takes up the second block and the third entry's show lands at 1220. The fourth entry lies
    // past the last block and is not read, so its unknown field goes unreported.
    apply(R"({"custom_texts": [{"text": "Left", "x": 0.1}, null, {"show": false}, {"nonsense": 1}]})");
    EXPECT_EQ(apply.bc.Size(), 3u);
    EXPECT_EQ(apply.bc.GetString(1201).Utf8(), "Left");
    EXPECT_EQ(apply.bc.GetData(1202), GeData(0.1));
    EXPECT_EQ(apply.bc.GetData(1220), GeData(false));
    Apply all;
    all(R"({"custom_texts": [{"show": true, "text": "a", "x": 1, "y": 2, "size": 3, "alpha": 4}]})");
    EXPECT_EQ(all.bc.Size(), 6u);
    // The whole number 4 is stored as a floating-point value, as alpha is that kind of setting.
    EXPECT_EQ(all.bc.GetData(1205), GeData(4.0));

    struct Bad {
        const char* settings;
        const char* error;
    };
    // Both block lists share one reader's wording but not one set of fields: text is refused in
    // images, and picture in custom_texts.
    for (const Bad& b :
         {Bad{R"({"images": [{"text": "x"}]})", "unknown images field text"},
          Bad{R"({"custom_texts": [{"picture": {"w": 1, "h": 1}}]})", "unknown custom_texts field picture"},
          Bad{R"({"custom_texts": [{"colour": 1}]})", "unknown custom_texts field colour"}}) {
        Apply a;
        EXPECT_EQ(ErrorOf([&] { a(b.settings); }), b.error);
    }
    // Covers two levels: the list itself being an object or a number, and a field inside an entry
    // holding the wrong type.
    for (const char* bad : {R"({"custom_texts": {"text": "x"}})", R"({"custom_texts": 1})",
                            R"({"custom_texts": [{"show": 1}]})", R"({"images": [{"x": "1"}]})"}) {
        Apply a;
        EXPECT_THROW(a(bad), json::type_error) << bad;
    }
    // A non-empty array or a number in place of an entry has elements without keys, which is the
    // same failure as at the top level.
    for (const char* bad : {R"({"custom_texts": [[1]]})", R"({"custom_texts": [5]})"}) {
        Apply a;
        EXPECT_THROW(a(bad), json::invalid_iterator) << bad;
    }
    Apply emptyEntry;
    // Emptiness is accepted in either form: an empty array as an entry, and an empty object as the
    // whole list.
    emptyEntry(R"({"custom_texts": [[], {}], "images": {}})");
    EXPECT_EQ(emptyEntry.bc.Size(), 0u);
}

// Decodes a saved picture through the host.
BaseBitmap Load(const Filename& path) {
    BaseBitmap b;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns a bitmap. After a failure the caller goes on with an unloaded bitmap.
    EXPECT_EQ(b.Init(path), ImageResult::Ok) << path.Utf8();
    return b;
}

TEST(ApplyCardSettingsJson, ImageBlocksReferenceSynthesisedPictures) {
    Apply apply;
    // The counter runs on across cases, so file names are worked out from its value here and not
    // from a fixed number.
    const Int32 before = PictureFileCounter();
    apply(
        R"({"images": [null, {"picture": {"w": 64, "h": 32}}, {"picture": {"w": 4, "h": 4}, "size": 0.2}]})");
    // Two pictures take two numbers; the null entry takes none.
    EXPECT_EQ(PictureFileCounter(), before + 2);
    // The picture id is 1251 in the first block and ten more in each following one, so the second
    // and third entries give 1261 and 1271.
    const Filename first = apply.bc.GetFilename(1261);
    const Filename second = apply.bc.GetFilename(1271);
    EXPECT_EQ(first.ToPath(),
              apply.pictures.Path() / ("halyx_parity_l11_picture_" + std::to_string(before + 1) + ".png"));
    EXPECT_EQ(second.ToPath().filename(), "halyx_parity_l11_picture_" + std::to_string(before + 2) + ".png");
    EXPECT_EQ(apply.bc.GetData(1274), GeData(0.2));
    EXPECT_FALSE(apply.bc.Contains(1251));
    const BaseBitmap wide = Load(first);
    EXPECT_EQ(wide.GetBw(), 64);
    EXPECT_EQ(wide.GetBh(), 32);
    EXPECT_TRUE(wide.HasAlphaChannel());

    // The 4 x 4 picture: alpha 0 at the corners, 214 on the rest of the border, 255 inside; its top row reads
    // red 0, 85, 170, 255, green 0 and blue 0, 37, 74, 111.
    const BaseBitmap small = Load(second);
    // Indexed row first, as alpha[y][x], while GetAlphaPixel takes x first.
    const Int32 alpha[4][4] = {
        {0, 214, 214, 0}, {214, 255, 255, 214}, {214, 255, 255, 214}, {0, 214, 214, 0}};
    for (Int32 y = 0; y < 4; ++y)
        for (Int32 x = 0; x < 4; ++x) EXPECT_EQ(small.GetAlphaPixel(x, y), alpha[y][x]) << x << "," << y;
    // Red runs evenly from 0 to 255 across the width: 255 / (4 - 1) = 85 a step.
    const Int32 red[4] = {0, 85, 170, 255}, blue[4] = {0, 37, 74, 111};
    for (Int32 x = 0; x < 4; ++x) {
        Int32 r = 0, g = 0, b = 0;
        small.GetPixel(x, 0, r, g, b);
        EXPECT_EQ(r, red[x]);
        EXPECT_EQ(g, 0);
        EXPECT_EQ(b, blue[x]);
    }
    Int32 r = 0, g = 0, b = 0;
    // Green grows downwards: 0 along the top row, 255 in the bottom one.
    small.GetPixel(0, 3, r, g, b);
    EXPECT_EQ(g, 255);

    // The folder is private to this user and goes away with the case.
    struct stat info {};
    ASSERT_EQ(::stat(apply.pictures.Path().c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries, leaving the permissions to
    // compare.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    const fs::path folder = apply.pictures.Path();
    // Held by pointer so that it can be destroyed within the case and its folder looked for
    // afterwards.
    auto other = std::make_unique<Apply>();
    (*other)(R"({"images": [{"picture": {"w": 1, "h": 1}}]})");
    EXPECT_NE(other->pictures.Path(), folder);
    const BaseBitmap dot = Load(other->bc.GetFilename(1251));
    // Started at 9 so that zeros can only have come from GetPixel.
    Int32 dr = 9, dg = 9, db = 9;
    dot.GetPixel(0, 0, dr, dg, db);
    EXPECT_EQ(dr + dg + db, 0);
    // A single pixel is at once corner, border and inside; it comes out opaque, not transparent
    // like the corners of the 4 x 4 picture.
    EXPECT_EQ(dot.GetAlphaPixel(0, 0), 255);
    // A copy, because the object that answers the path is gone after the reset.
    const fs::path otherFolder = other->pictures.Path();
    ASSERT_TRUE(fs::exists(otherFolder));
    other.reset();
    EXPECT_FALSE(fs::exists(otherFolder));
}

TEST(ApplyCardSettingsJson, PictureWithoutAlphaAndPictureFailures) {
    Apply apply;
    apply(R"({"images": [{"picture": {"w": 3, "h": 2, "alpha": false}}]})");
    EXPECT_FALSE(Load(apply.bc.GetFilename(1251)).HasAlphaChannel());

    // Read after the one picture that succeeds; the failures that follow are measured against this
    // value.
    Int32 counter = PictureFileCounter();
    Apply noHeight;
    // The missing height is found before a number is taken or the folder is made, so a faulty
    // entry leaves no trace.
    EXPECT_THROW(noHeight(R"({"images": [{"picture": {"w": 3}}]})"), json::out_of_range);
    EXPECT_EQ(PictureFileCounter(), counter);
    EXPECT_FALSE(noHeight.pictures.Made());
    for (const char* bad :
         {R"({"images": [{"picture": 3}]})", R"({"images": [{"picture": {"w": 3, "h": 2, "alpha": 1}}]})"}) {
        Apply a;
        EXPECT_THROW(a(bad), json::type_error) << bad;
    }

    // A width of 0 and a size far too large end in the same message: either way no bitmap comes
    // about.
    for (const char* empty : {R"({"images": [{"picture": {"w": 0, "h": 2}}]})",
                              R"({"images": [{"picture": {"w": 100000, "h": 100000}}]})"}) {
        Apply a;
        EXPECT_EQ(ErrorOf([&] { a(empty); }), "no picture bitmap");
    }
    FailNextBitmapAllocations(1);
    Apply refused;
    EXPECT_EQ(ErrorOf([&] { refused(R"({"images": [{"picture": {"w": 2, "h": 2}}]})"); }),
              "no picture bitmap");
    // None of the bitmap failures so far has used up a number.
    EXPECT_EQ(PictureFileCounter(), counter);

    // A save that fails still takes a number.
    maxon::FailNextFileWrites(1);
    Apply unsaved;
    const std::string error = ErrorOf([&] { unsaved(R"({"images": [{"picture": {"w": 2, "h": 2}}]})"); });
    EXPECT_EQ(PictureFileCounter(), counter + 1);
    EXPECT_EQ(error,
              "picture not saved: " + (unsaved.pictures.Path() /
                                       ("halyx_parity_l11_picture_" + std::to_string(counter + 1) + ".png"))
                                          .string());
    // The file name is stored only after the picture is saved, so the container cannot point at a
    // file that was never written.
    EXPECT_FALSE(unsaved.bc.Contains(1251));
}

TEST(ScratchFolder, UnusableTemporaryFolderRaisesAFileSystemError) {
    const char* old = std::getenv("TMPDIR");
    // Copied into a string because the pointer from getenv may no longer be valid once setenv has
    // changed the variable.
    const std::string saved = old ? old : "";
    ::setenv("TMPDIR", "/nonexistent/halyx-tmp", 1);
    Apply apply;
    EXPECT_THROW(apply(R"({"images": [{"picture": {"w": 2, "h": 2}}]})"), fs::filesystem_error);
    // An unset variable and an empty one are different states, so the old state is restored by its
    // own call. Without this, later cases in the process would fail to make their folders.
    if (old) {
        ::setenv("TMPDIR", saved.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
}

}  // namespace
}  // namespace cinema
