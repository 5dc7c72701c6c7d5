/*
 * Checks the names proposed for a projector with its lens: composing them from the catalogue,
 * splitting them again, and renewing them after a user's edits. The renaming cases compare the
 * current name with the remembered automatic one, and expect both a new name and the text to
 * remember for the next round.
 */
#include "math/auto_names.h"

#include <gtest/gtest.h>

#include "engine_catalogue.h"

namespace common_ketra {
namespace {

const std::string kDash = "\xE2\x80\x93";  // en dash U+2013

// Lets the tables below stay plain ASCII: '~' stands for the en dash, and the spaces around it
// must be written out.
std::string Dashed(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '~') {
            out += kDash;
        } else {
            out += c;
        }
    }
    return out;
}

AutoNameParts Fresh(const std::string& head, const std::string& lens) {
    return {head, "", lens};
}

TEST(ComposeAutoName, FromTheCatalogue) {
    testing::EngineCatalogue catalogue(R"SQL(
INSERT INTO Brands VALUES (1, 'B');
INSERT INTO Projectors (IdProjector, IdBrand, Label, Ref) VALUES (1, 1, 'M1', 'R1'), (2, 7, '', ''),
    (3, 1, '', 'R3');
INSERT INTO Lenses (IdLens, Ref, Label) VALUES (10, 'LR', 'L2'), (11, '', ''), (12, 'R12', '');
)SQL");
    ASSERT_TRUE(catalogue.loaded());
    // The head is the brand and the model label, with the ref in place of an empty label. An
    // absent brand row is left out, and "Projector" or "Lens" serves when a row has neither text.
    // A lens id without a row gives no lens part at all.
    const AutoNameParts p = ComposeAutoName(catalogue.db(), 1, 10);
    EXPECT_EQ(p.head, "B M1");
    EXPECT_EQ(p.model, "M1");
    EXPECT_EQ(p.lens, "L2");
    EXPECT_EQ(JoinAutoNameParts(p), Dashed("B M1 ~ L2"));
    EXPECT_EQ(JoinAutoNameParts(ComposeAutoName(catalogue.db(), 1, 0)), "B M1");
    EXPECT_EQ(JoinAutoNameParts(ComposeAutoName(catalogue.db(), 1, 55)), "B M1");  // unknown lens
    // No label, no ref, no brand row, a lens with neither label nor ref.
    EXPECT_EQ(JoinAutoNameParts(ComposeAutoName(catalogue.db(), 2, 11)), Dashed("Projector ~ Lens"));
    EXPECT_EQ(JoinAutoNameParts(ComposeAutoName(catalogue.db(), 3, 12)), Dashed("B R3 ~ R12"));
    for (const int32_t id : {0, -1, 99}) {
        const AutoNameParts none = ComposeAutoName(catalogue.db(), id, 10);
        EXPECT_TRUE(none.head.empty() && none.model.empty() && none.lens.empty()) << id;
    }
}

TEST(SplitAutoName, LastSeparatorEnDashFirst) {
    struct Case {
        std::string name, head, lens;
    };
    // A separator needs its spaces, so a bare dash between A and B does not split. Of several, the
    // last one counts: "X - Y - Z" gives "X - Y" and "Z".
    for (const Case& c : {Case{Dashed("A ~ B ~ C"), Dashed("A ~ B"), "C"}, Case{"A - B", "A", "B"},
                          Case{Dashed("A~B"), Dashed("A~B"), ""}, Case{Dashed(" ~ "), "", ""},
                          Case{Dashed("A - B ~ C"), "A - B", "C"}, Case{"X - Y - Z", "X - Y", "Z"},
                          Case{" - ", "", ""}, Case{"Plain", "Plain", ""}, Case{"", "", ""}}) {
        const AutoNameParts p = SplitAutoName(c.name);
        EXPECT_EQ(p.head, c.head) << c.name;
        EXPECT_EQ(p.lens, c.lens) << c.name;
        EXPECT_TRUE(p.model.empty());
    }
}

TEST(RenameWithAutoName, FollowsTheCatalogueThroughEdits) {
    struct Case {
        const char* what;
        std::string current, remembered;
        AutoNameParts fresh;
        std::string name, remember;
    };
    // Head and lens are replaced separately inside an edited name, so the user's additions
    // survive. With no lens remembered there is nothing to replace by L3: the name stays, yet the
    // fresh name is remembered. When the fresh lens is empty, the old lens stays in the name and
    // the remembered text does not change.
    const Case cases[] = {
        {"unedited: the fresh name", "P", "", Fresh("B M1", "L2"), Dashed("B M1 ~ L2"), Dashed("B M1 ~ L2")},
        {"same as remembered", Dashed("B M1 ~ L2"), Dashed("B M1 ~ L2"), Fresh("B M2", "L3"),
         Dashed("B M2 ~ L3"), Dashed("B M2 ~ L3")},
        {"edited, new lens", Dashed("P B M1 ~ L2 C"), Dashed("B M1 ~ L2"), Fresh("B M1", "L3"),
         Dashed("P B M1 ~ L3 C"), Dashed("B M1 ~ L3")},
        {"edited, a lens where there was none", "B M1 P", "B M1", Fresh("B M2", "L3"), "B M1 P",
         Dashed("B M2 ~ L3")},
        {"edited, lens dropped", Dashed("B M1 ~ L2 P"), Dashed("B M1 ~ L2"), Fresh("B M2", ""),
         Dashed("B M2 ~ L2 P"), Dashed("B M1 ~ L2")},
        {"edited, new model and lens", Dashed("B M1 ~ L2 (left)"), Dashed("B M1 ~ L2"), Fresh("B M2", "L3"),
         Dashed("B M2 ~ L3 (left)"), Dashed("B M2 ~ L3")},
        {"edited, hyphen form remembered", "Stage B M1 - L2", "B M1 - L2", Fresh("B M1", "L3"),
         "Stage B M1 - L3", Dashed("B M1 ~ L3")},
    };
    for (const Case& c : cases) {
        const AutoRenameResult r = RenameWithAutoName(c.current, c.remembered, c.fresh);
        EXPECT_TRUE(r.valid) << c.what;
        EXPECT_EQ(r.name, c.name) << c.what;
        EXPECT_EQ(r.remember, c.remember) << c.what;
    }
    // Every occurrence is replaced, left to right, and inserted text is not searched again.
    EXPECT_EQ(RenameWithAutoName("M1 M1", "M1", Fresh("M1 M1", "")).name, "M1 M1 M1 M1");
    // An empty fresh head makes the result invalid, even when a lens is given.
    EXPECT_FALSE(RenameWithAutoName("P", "Q", Fresh("", "L")).valid);
    EXPECT_FALSE(RenameWithAutoName("", "", Fresh("", "")).valid);
}

}  // namespace
}  // namespace common_ketra
