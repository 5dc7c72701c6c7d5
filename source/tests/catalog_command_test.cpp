// The "Projector Catalog": its list of the sample catalogue, the word filter, the selection keys, picking a
// row and adding it, as a user drives the dialog through a dialog script; and the picture of the dialog.
#include "ui/search/catalog_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "catalog_fixture.h"
#include "database_access.h"
#include "host/interface_colours.h"
#include "host/plugins.h"
#include "host/user_area.h"
#include "registration.h"

namespace cinema {
namespace {

using testing::kOrvel8;
using testing::kOrvel8Name;
using testing::kStandardZoom;

// Two models of one label, listed by the catalogue (by Ref) in the other order than their ids, and one
// whose only relation names a lens the catalogue lacks (added in SQL: the builder refuses it).
const char* const kTwinsCatalogue = R"JSON({
"version": "twins-1",
"brands": [{"id_brand": 1, "label": "Aldrion"}],
"series": [{"id_serie": 1, "id_brand": 1, "label": "Nordwind"}],
"projectors": [
  {"id_projector": 6, "id_brand": 1, "label": "Twin", "ref": "B-6"},
  {"id_projector": 7, "id_brand": 1, "label": "Twin", "ref": "A-7", "id_serie": 1},
  {"id_projector": 8, "id_brand": 1, "label": "Lensless", "ref": "C-8"}
]
})JSON";
// Entered directly as a row, with 2.5 as the lower ratio. That is the value the listing must show
// for the model, although lens 199 itself does not exist.
const char* const kTwinsExtraRows =
    "INSERT INTO Relations (IdProjector, IdLens, CommercialRatioMin, CommercialRatioMax, IsDefault) VALUES "
    "(8, 199, "
    "2.5, 3.0, 1);";

// This and the helpers after it build one step of a dialog script, filling in the fields their
// kind uses and leaving the others at their defaults.
DialogStep Type(std::string text) {
    DialogStep s;
    s.kind = DialogStepKind::Type;
    s.text = std::move(text);
    return s;
}
DialogStep Key(DialogStepKey key) {
    DialogStep s;
    s.kind = DialogStepKind::Key;
    s.key = key;
    return s;
}
// Rows count from 0 in the filtered list, not in the catalogue: after typing orvel, row 2 is
// Aldrion Orvel 8.
DialogStep Press(Int32 row, bool right = false) {
    DialogStep s;
    s.kind = DialogStepKind::Press;
    s.row = row;
    s.right = right;
    return s;
}
DialogStep Snapshot(const std::filesystem::path& file) {
    DialogStep s;
    s.kind = DialogStepKind::Snapshot;
    // The snapshot step has no field of its own for the target file; the path travels in the text
    // field.
    s.text = file.string();
    return s;
}
// Presses the OK button by its gadget id, which is another way into the dialog than the Enter key.
DialogStep Ok() {
    DialogStep s;
    s.kind = DialogStepKind::Command;
    s.gadget = IDC_OK;
    return s;
}

// Keeps the order of the rows, so comparing the result checks the sorting as well as the filter.
std::vector<std::string> Labels(const CatalogList& list) {
    std::vector<std::string> labels;
    for (const CatalogRow& row : list.rows) labels.push_back(row.label);
    return labels;
}

// Offers two ways to drive the dialog: RunDialog opens it alone and hands it back for inspection,
// while RunCommand goes through the registered command and changes the document. The second needs
// RegisterCatalogCommand to have been called in the case.
class CatalogCommandTest : public testing::SampleCatalogueTest {
protected:
    // Runs the dialog with the steps; answers the dialog for what it showed and picked.
    std::unique_ptr<CatalogDialog> RunDialog(std::vector<DialogStep> steps) {
        // The script has to be in place first, because a modal dialog runs its steps inside Open
        // and returns when it has closed.
        ScriptDialog(kCatalogCommandId, std::move(steps));
        auto dialog = std::make_unique<CatalogDialog>();
        // The size is also what the picture case expects its snapshot to measure, 380 by 460.
        EXPECT_TRUE(dialog->Open(DLG_TYPE::MODAL_RESIZEABLE, kCatalogCommandId, -1, -1, 380, 460));
        // A step that could not be carried out is reported as a text here; an empty one means that
        // the script ran through.
        EXPECT_EQ(DialogScriptFailure(), "");
        return dialog;
    }
    // The registered command, run on the document with the steps.
    void RunCommand(std::vector<DialogStep> steps) {
        ScriptDialog(kCatalogCommandId, std::move(steps));
        const auto plugin = PluginRegistry::Instance().Find(PluginKind::Command, kCatalogCommandId);
        // ASSERT leaves this helper but not the case that called it, so the checks after the call
        // still run.
        ASSERT_TRUE(plugin && plugin->command);
        EXPECT_TRUE(plugin->command->Execute(document_));
        EXPECT_EQ(DialogScriptFailure(), "");
    }
    static std::string Status(const CatalogDialog& dialog) {
        String text;
        // Reads the text back from the gadget and does not compute it again, so it also shows
        // whether the dialog refreshed its status line.
        dialog.GetString(kCatalogStatus, text);
        return text.Utf8();
    }
};

TEST_F(CatalogCommandTest, RegistersTheCommandWithItsIconAndHelp) {
    ASSERT_TRUE(RegisterCatalogCommand());
    const auto plugin = PluginRegistry::Instance().Find(PluginKind::Command, kCatalogCommandId);
    ASSERT_TRUE(plugin.has_value());
    EXPECT_EQ(plugin->name.Utf8(), "Projector Catalog");
    EXPECT_EQ(plugin->flags, 0);
    EXPECT_TRUE(plugin->has_icon);
    EXPECT_EQ(plugin->help.Utf8(), "Search the catalog and add a projector with its default lens");
    EXPECT_EQ(plugin->command->GetState(document_), CMD_ENABLED);
    // Makes the next registration fail, to see the refusal passed on as false.
    PluginRegistry::Instance().FailNthRegistration(1);
    EXPECT_FALSE(RegisterCatalogCommand());
}

TEST_F(CatalogCommandTest, ListsEveryModelByLabelWithItsDefaultLens) {
    // The handle is kept in a variable because the loader is given just the plain pointer behind
    // it.
    const auto database = AcquireProjectorDatabase();
    const std::vector<CatalogEntry> entries = LoadCatalogEntries(database.get());
    ASSERT_EQ(entries.size(), 41u);
    // Strictly ascending, so no two sample labels are equal. What happens with equal labels needs
    // the twins catalogue below.
    for (std::size_t i = 1; i < entries.size(); ++i) EXPECT_LT(entries[i - 1].label, entries[i].label);
    const auto orvel = std::find_if(entries.begin(), entries.end(),
                                    [](const CatalogEntry& e) { return e.projectorId == kOrvel8; });
    ASSERT_NE(orvel, entries.end());
    EXPECT_EQ(orvel->label, "Aldrion Orvel 8");
    EXPECT_EQ(orvel->brandId, 1);
    EXPECT_EQ(orvel->lensId, kStandardZoom);
    EXPECT_DOUBLE_EQ(orvel->throwRatio, 1.2);
    // rfind with position 0 can match only at the very start, which makes this a prefix test. The
    // key is lower case and begins with the label and the Ref.
    EXPECT_EQ(orvel->searchKey.rfind("aldrion orvel 8 al-a8 ", 0), 0u) << orvel->searchKey;
    EXPECT_TRUE(LoadCatalogEntries(nullptr).empty());

    // Equal labels by projector id; a model without a lens is listed without one, with the ratio of its
    // default relation; the series label is searched but not shown.
    testing::ProjectorTestCatalogue twins(kTwinsCatalogue, kTwinsExtraRows);
    ASSERT_TRUE(twins.loaded());
    // Checks the premise of the case: the catalogue lists 7 before 6, because A-7 sorts before
    // B-6. The order 6, 7 further down can then only come from the rule for equal labels.
    ASSERT_EQ(twins.db().Projectors().front().IdProjector, 7);
    const std::vector<CatalogEntry> listed = LoadCatalogEntries(twins.get());
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].label, "Aldrion Lensless");
    // An id of 0 stands for no lens, yet the ratio is still filled in from the relation.
    EXPECT_EQ(listed[0].lensId, 0);
    EXPECT_DOUBLE_EQ(listed[0].throwRatio, 2.5);
    EXPECT_EQ(listed[1].projectorId, 6);
    EXPECT_EQ(listed[2].projectorId, 7);
    // The two spaces are no slip: parts are joined by a space even when one is empty, and here the
    // part between the Ref and the series is empty.
    EXPECT_EQ(listed[2].searchKey, "aldrion twin a-7  nordwind");
}

TEST_F(CatalogCommandTest, FiltersWordByWordAnywhereInTheKey) {
    CatalogList list;
    list.entries = LoadCatalogEntries(AcquireProjectorDatabase().get());
    const std::vector<std::string> orvels = {"Aldrion Orvel 10", "Aldrion Orvel 12 UHD", "Aldrion Orvel 8"};
    // In the expected labels an empty list stands for the full catalogue, so a filter that matches
    // nothing is marked by a single dash.
    const struct {
        std::string filter;
        std::vector<std::string> labels;  // empty: every entry
        std::string status;
    } rows[] = {
        {"orvel", orvels, "3 of 41 projectors"},
        {"ORVEL", orvels, "3 of 41 projectors"},
        {"orvel 8", {"Aldrion Orvel 8"}, "1 of 41 projectors"},
        {"8 orvel", {"Aldrion Orvel 8"}, "1 of 41 projectors"},
        {"al-a8", {"Aldrion Orvel 8"}, "1 of 41 projectors"},  // the Ref, which the row does not show
        {" \t  ", {}, "41 projectors"},
        {"", {}, "41 projectors"},
        {"orvel nothing", {"-"}, "0 of 41 projectors"},
    };
    for (const auto& row : rows) {
        FilterCatalogRows(list, row.filter);
        // The filter is kept as typed, capitals and blanks included; folding and splitting affect
        // the comparison alone.
        EXPECT_EQ(list.filterText, row.filter);
        if (row.labels.empty()) {
            EXPECT_EQ(list.rows.size(), 41u) << row.filter;
        } else if (row.labels[0] == "-") {
            EXPECT_TRUE(list.rows.empty()) << row.filter;
        } else {
            EXPECT_EQ(Labels(list), row.labels) << row.filter;
        }
        // The second argument says that the filter has no words. Blanks and tabs have none, which
        // gives 41 projectors instead of 41 of 41.
        EXPECT_EQ(CatalogStatusText(list, SplitFilterWords(row.filter).empty()), row.status) << row.filter;
        // A new filter selects the first shown row again.
        EXPECT_EQ(list.selectedRow, list.rows.empty() ? -1 : 0);
        // With no rows there is no first row to point to, and the selected index is -1.
        EXPECT_EQ(list.firstRow, list.rows.empty() ? nullptr : &list.rows[0]);
        for (std::size_t i = 0; i < list.rows.size(); ++i) {
            EXPECT_EQ(list.rows[i].position, static_cast<Int32>(i));
            EXPECT_EQ(list.rows[i].selected, i == 0);
            // The links are addresses inside the rows vector. Adding to or reallocating that
            // vector invalidates them, so they have to be set again whenever the rows change.
            EXPECT_EQ(list.rows[i].previous, i > 0 ? &list.rows[i - 1] : nullptr);
            EXPECT_EQ(list.rows[i].next, i + 1 < list.rows.size() ? &list.rows[i + 1] : nullptr);
        }
    }
    EXPECT_EQ(SplitFilterWords("  AB\tCd "), (std::vector<std::string>{"ab", "cd"}));
    // Only ASCII letters fold; other bytes compare as they are.
    CatalogList accents;
    // The capital letter is the byte pair C3 89 and the small one C3 A9. They stay different,
    // while TOILE still folds to toile and matches.
    accents.entries = {CatalogEntry{1, 1, 0, 0.0, "\xC3\x89toile", "\xC3\x89toile"}};
    FilterCatalogRows(accents, "\xC3\xA9toile");
    EXPECT_TRUE(accents.rows.empty());
    FilterCatalogRows(accents, "\xC3\x89TOILE");
    EXPECT_EQ(accents.rows.size(), 1u);
    // A list without any entries is reported as a missing database, not as 0 projectors.
    EXPECT_EQ(CatalogStatusText(CatalogList(), true), "No projector database available");
}

TEST_F(CatalogCommandTest, TheCursorKeysMoveTheSelectionWithoutWrapping) {
    CatalogList list;
    list.entries = LoadCatalogEntries(AcquireProjectorDatabase().get());
    FilterCatalogRows(list, "orvel");
    // Filtering has already selected row 0; this takes the selection away to try the keys from a
    // state without one.
    for (CatalogRow& row : list.rows) row.selected = false;
    list.selectedRow = -1;
    // With nothing selected, down starts at the first row and up, just below, at the last of the
    // three.
    EXPECT_TRUE(MoveCatalogSelectionIndex(list, +1));
    EXPECT_EQ(list.selectedRow, 0);
    list.selectedRow = -1;
    EXPECT_TRUE(MoveCatalogSelectionIndex(list, -1));
    EXPECT_EQ(list.selectedRow, 2);
    EXPECT_TRUE(list.rows[2].selected);
    // At either end the move is refused with false and the selection stays where it is.
    EXPECT_FALSE(MoveCatalogSelectionIndex(list, +1));
    EXPECT_TRUE(MoveCatalogSelectionIndex(list, -1));
    EXPECT_TRUE(MoveCatalogSelectionIndex(list, -1));
    EXPECT_FALSE(MoveCatalogSelectionIndex(list, -1));
    EXPECT_EQ(list.selectedRow, 0);
    EXPECT_EQ(
        std::count_if(list.rows.begin(), list.rows.end(), [](const CatalogRow& r) { return r.selected; }), 1);
    CatalogList empty;
    EXPECT_FALSE(MoveCatalogSelectionIndex(empty, +1));
    // A pick is made once.
    EXPECT_TRUE(PickCatalogRow(list));
    // The pick is stored as an index into the entries and not into the rows, so it keeps its
    // meaning when another filter rebuilds the rows.
    EXPECT_EQ(list.pickedEntry, list.rows[0].entryIndex);
    // Moves on to another row first, so that a second pick, if it were accepted, would change
    // pickedEntry.
    MoveCatalogSelectionIndex(list, +1);
    EXPECT_FALSE(PickCatalogRow(list));
    EXPECT_EQ(list.pickedEntry, list.rows[0].entryIndex);
    EXPECT_FALSE(PickCatalogRow(empty));
}

TEST_F(CatalogCommandTest, TheDialogFollowsTheFieldAndTheKeys) {
    // Typing selects row 0. Down leads to 1 and then 2, the third Down has no further row to go
    // to, Up returns to 1, and Enter picks that row, Aldrion Orvel 12 UHD.
    const auto dialog =
        RunDialog({Type("orvel"), Key(DialogStepKey::Down), Key(DialogStepKey::Down),
                   Key(DialogStepKey::Down), Key(DialogStepKey::Up), Key(DialogStepKey::Enter)});
    EXPECT_EQ(dialog->GetTitle().Utf8(), "Projector Catalog");
    EXPECT_EQ(Labels(dialog->List()),
              (std::vector<std::string>{"Aldrion Orvel 10", "Aldrion Orvel 12 UHD", "Aldrion Orvel 8"}));
    EXPECT_EQ(Status(*dialog), "3 of 41 projectors");
    EXPECT_EQ(dialog->List().filterText, "orvel");
    ASSERT_NE(dialog->PickedEntry(), nullptr);
    EXPECT_EQ(dialog->PickedEntry()->label, "Aldrion Orvel 12 UHD");
    // The cursor keys move the list while the focus stays in the filter field, so the user can go
    // on typing.
    EXPECT_EQ(dialog->FocusedGadget(), kCatalogFilterField);

    // OK picks the selected row; a right press picks nothing and the close box closes without a pick.
    EXPECT_EQ(RunDialog({Type("kestra"), Ok()})->PickedEntry()->label, "Aldrion Kestra 3");
    EXPECT_EQ(RunDialog({Type("orvel"), Press(1, true)})->PickedEntry(), nullptr);
    EXPECT_EQ(RunDialog({Type("orvel"), Press(2)})->PickedEntry()->projectorId, kOrvel8);
    const auto closed = RunDialog({Type(" \t ")});
    EXPECT_EQ(closed->PickedEntry(), nullptr);
    EXPECT_EQ(Status(*closed), "41 projectors");
}

TEST_F(CatalogCommandTest, EnterAddsThePickedModelWithItsDefaultLens) {
    ASSERT_TRUE(RegisterCatalogCommand());
    // Enter without a cursor key takes the first shown row, and this filter leaves just one.
    RunCommand({Type("orvel 8"), Key(DialogStepKey::Enter)});
    ASSERT_EQ(TopObjects().size(), 1u);
    ExpectOrvel8Added(TopObjects()[0]);
    // Closed without a pick: nothing changes.
    RunCommand({Type("orvel")});
    EXPECT_EQ(TopObjects().size(), 1u);
    // One undo removes only the projector.
    ASSERT_TRUE(document_->DoUndo());
    EXPECT_TRUE(TopObjects().empty());
    // A second undo finds nothing, so adding the projector was a single step and the run closed
    // without a pick left no step of its own.
    EXPECT_FALSE(document_->DoUndo());
}

TEST_F(CatalogCommandTest, WithoutCatalogueOrTreeViewTheDialogStillWorks) {
    ASSERT_TRUE(RegisterCatalogCommand());
    UseCatalogue(testing::SampleCatalogueFile().parent_path() / "missing.db");
    // With no database there are no rows, so Enter has nothing to pick and the dialog opens and
    // closes without harm.
    const auto bare = RunDialog({Key(DialogStepKey::Enter)});
    EXPECT_EQ(Status(*bare), "No projector database available");
    EXPECT_EQ(bare->PickedEntry(), nullptr);
    RunCommand({Type("orvel"), Key(DialogStepKey::Enter)});
    EXPECT_TRUE(TopObjects().empty());

    // The host refuses the tree view: the filter and Enter still pick the first shown row.
    UseCatalogue(testing::SampleCatalogueFile());
    // Armed right before the command, so that the refusal meets the tree view of this dialog and
    // not one opened earlier.
    FailNextTreeViewCreations(1);
    RunCommand({Type("orvel 8"), Key(DialogStepKey::Enter)});
    ASSERT_EQ(TopObjects().size(), 1u);
    EXPECT_EQ(TopObjects()[0]->GetName().Utf8(), kOrvel8Name);
}

TEST_F(CatalogCommandTest, APictureOfTheDialogForAPersonToRead) {
    const std::filesystem::path folder = HALYX_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "catalog_dialog.png";
    // Removes the picture of an earlier run; otherwise a snapshot that was not written would go
    // unnoticed.
    std::filesystem::remove(file);
    const auto dialog = RunDialog({Type("orvel"), Snapshot(file)});
    BaseBitmap picture;
    ASSERT_EQ(picture.Init(Filename::FromPath(file)), ImageResult::Ok);
    EXPECT_EQ(picture.GetBw(), 380);
    EXPECT_EQ(picture.GetBh(), 460);
    // The first row is highlighted in the selection colour.
    const LayoutRect list = dialog->GadgetRect(kCatalogList);
    const auto* tree =
        static_cast<TreeViewCustomGui*>(dialog->FindCustomGui(kCatalogList, CUSTOMGUI_TREEVIEW));
    ASSERT_NE(tree, nullptr);
    // Works out the height of one row from the font, so that the sample points below fall on the
    // right rows with any font size.
    const Int32 line = tree->Area().FontHeight() + 4;
    Int32 r = 0, g = 0, b = 0, er = 0, eg = 0, eb = 0;
    // Samples 8 pixels in from the right edge, clear of the short labels, and half a row down
    // after a border of 1 pixel.
    picture.GetPixel(list.x + list.width - 8, list.y + 1 + line / 2, r, g, b);
    // The expected colour is asked from the host and not written as a number, so the case follows
    // the interface colours in use.
    ASSERT_TRUE(GetInterfaceColour(kInterfaceColourSelection, er, eg, eb));
    EXPECT_EQ((std::vector<Int32>{r, g, b}), (std::vector<Int32>{er, eg, eb}));
    // One row height further down lies the second row, which is not selected and must look
    // different.
    picture.GetPixel(list.x + list.width - 8, list.y + 1 + line + line / 2, r, g, b);
    EXPECT_NE((std::vector<Int32>{r, g, b}), (std::vector<Int32>{er, eg, eb}));
    // The texts it shows: three rows and the status.
    std::vector<std::string> texts;
    // Takes the texts the area really painted, which shows more than the list data does: a row
    // that was filtered correctly but never drawn would be missing here.
    for (const DrawnText& t : tree->Area().DrawnTexts()) texts.push_back(t.text.Utf8());
    EXPECT_EQ(texts,
              (std::vector<std::string>{"Aldrion Orvel 10", "Aldrion Orvel 12 UHD", "Aldrion Orvel 8"}));
    EXPECT_EQ(Status(*dialog), "3 of 41 projectors");
    String typed;
    dialog->GetString(kCatalogFilterField, typed);
    EXPECT_EQ(typed.Utf8(), "orvel");
}

}  // namespace
}  // namespace cinema
