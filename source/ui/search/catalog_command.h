// The "Projector Catalog" command: a small modal dialog with a filter field, the flat list of every catalogue
// model with its default lens, and a status line. Typing filters the list word by word, the cursor keys move
// the selection while the focus stays in the field, and Enter, OK or a left press on a row picks the model;
// the command then adds it with its default lens and throw ratio (add_projector.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/projector_database.h"
#include "host/dialog.h"
#include "host/tree_view.h"
#include "host/types.h"

namespace cinema {

inline constexpr Int32 kCatalogCommandId = 1068745;
// The dialog's gadgets.
inline constexpr Int32 kCatalogFilterField = 1000;
inline constexpr Int32 kCatalogList = 1001;
inline constexpr Int32 kCatalogStatus = 1002;
inline constexpr Int32 kCatalogWidth = 380;
inline constexpr Int32 kCatalogHeight = 460;

// One model of the list, with its default lens.
struct CatalogEntry {
    Int32 brandId = 0;
    Int32 projectorId = 0;
    Int32 lensId = 0;         // 0: the model has no lens
    double throwRatio = 0.0;  // the commercial minimum of that relation (of the default one without a lens)
    std::string label;        // "Brand Model", or the model's display name alone
    std::string searchKey;    // label, Ref, 3D model name and series label, ASCII lower-cased
};

// One shown row, linked to its neighbours among the shown rows.
struct CatalogRow {
    CatalogRow* next = nullptr;
    CatalogRow* previous = nullptr;
    bool selected = false;
    Int32 entryIndex = 0;
    Int32 position = 0;
    std::string label;
};

// Every model of the catalogue in catalogue order, then sorted by label (bytes; equal labels by projector
// id, so that the list never reshuffles); empty without a catalogue.
std::vector<CatalogEntry> LoadCatalogEntries(const common_ketra::ProjectorDatabase* database);

// The filter's words: ASCII lower-cased, cut at blanks and tabs, empty pieces dropped.
std::vector<std::string> SplitFilterWords(std::string_view text);

// The list's state: what the dialog shows and what it picked.
struct CatalogList {
    std::vector<CatalogEntry> entries;
    std::vector<CatalogRow> rows;  // the shown rows, in entry order
    CatalogRow* firstRow = nullptr;
    std::string filterText;
    Int32 selectedRow = -1;  // position of the selected row; -1 none
    Int32 pickedEntry = -1;  // the entry to add; set once, when the dialog is about to close
};

// Shows the entries whose search key holds every word of the text (all without words), links the rows and
// selects the first shown row.
void FilterCatalogRows(CatalogList& list, std::string_view text);
// "No projector database available" without entries; "N projectors" without words; else "N of M projectors".
std::string CatalogStatusText(const CatalogList& list, bool noWords);
// One row down (+1) or up (-1), clamped to the list; without a selection down selects the first row and up
// the last. Answers whether the selection moved.
bool MoveCatalogSelectionIndex(CatalogList& list, Int32 delta);
// The selected row's entry becomes the pick unless one was picked; answers whether it did.
bool PickCatalogRow(CatalogList& list);

// The dialog: the list's state, its gadgets and the tree view's callbacks.
class CatalogDialog : public GeDialog, public TreeViewFunctions {
public:
    bool CreateLayout() override;
    bool InitValues() override;
    bool Command(Int32 id, const BaseContainer& msg) override;
    Int32 Message(const BaseContainer& msg, BaseContainer& result) override;

    void ApplyCatalogFilter(std::string_view text);
    void UpdateCatalogStatus(bool noWords);
    void MoveCatalogSelection(Int32 delta);
    void PickSelectedRow();

    const CatalogList& List() const { return list_; }
    // The entry picked, or none.
    const CatalogEntry* PickedEntry() const;

    // The tree view's callbacks (the dialog is their user data).
    void* GetFirst(void* root, void* user_data) override;
    void* GetNext(void* root, void* user_data, void* row) override;
    void* GetPred(void* root, void* user_data, void* row) override;
    Int32 GetLineHeight(void* root, void* user_data, void* row, Int32 column, GeUserArea* area) override;
    bool IsSelected(void* root, void* user_data, void* row) override;
    void Select(void* root, void* user_data, void* row, Int32 mode) override;
    String GetName(void* root, void* user_data, void* row) override;
    bool MouseDown(void* root, void* user_data, void* row, Int32 column, const BaseContainer& mouse,
                   bool right_button) override;

private:
    void RefreshList();

    TreeViewCustomGui* tree_ = nullptr;
    CatalogList list_;
};

}  // namespace cinema
