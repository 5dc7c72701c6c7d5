/*
 * Builds a sorted list of models with their default lenses, filters it by typed words and hands
 * the picked entry to the scene. The dialog copies what it needs from the catalogue when it
 * initialises, and each new filter text rebuilds the shown rows, their links and the selection.
 * Rows refer to entries by index, and a pick stores such an entry index, so it does not depend on
 * the rows. The command reads the pick after the modal dialog has closed.
 */
#include "ui/search/catalog_command.h"

#include <algorithm>
#include <exception>
#include <new>
#include <unordered_map>

#include "database_access.h"
#include "host/bitmap.h"
#include "host/input_events.h"
#include "host/plugins.h"
#include "host/user_area.h"
#include "registration.h"
#include "resources/command_icons.h"
#include "ui/search/add_projector.h"
#include "ui/search/result_fields.h"
#include "util/text.h"

namespace cinema {

namespace {

bool IsEnterKey(const BaseContainer& msg) {
    return msg.GetId() == BFM_INPUT && msg.GetInt32(BFM_INPUT_DEVICE) == BFM_INPUT_KEYBOARD &&
           msg.GetInt32(BFM_INPUT_CHANNEL) == KEY_ENTER;
}

bool ValidEntry(const CatalogList& list, Int32 index) {
    return index >= 0 && static_cast<std::size_t>(index) < list.entries.size();
}

// Keeps the rows' flags and selectedRow in step, so selection changes should go through here. A
// position outside the rows clears the selection.
void SelectOnly(CatalogList& list, Int32 position) {
    for (CatalogRow& row : list.rows) row.selected = false;
    const bool inside = position >= 0 && static_cast<std::size_t>(position) < list.rows.size();
    if (inside) list.rows[position].selected = true;
    list.selectedRow = inside ? position : -1;
}

class CatalogCommand : public CommandData {
public:
    bool Execute(BaseDocument* doc) override {
        try {
            CatalogDialog dialog;
            dialog.Open(DLG_TYPE::MODAL_RESIZEABLE, kCatalogCommandId, -1, -1, kCatalogWidth, kCatalogHeight);
            // The entry points into the dialog's own list, so the dialog has to stay alive until
            // the projector is added. Closing without a pick gives null and adds nothing.
            if (const CatalogEntry* entry = dialog.PickedEntry())
                AddProjectorToScene(doc, entry->brandId, entry->projectorId, entry->lensId,
                                    entry->throwRatio);
        } catch (const std::exception&) {
            // Nothing is added; the host hears of success all the same.
        }
        return true;
    }
};

}  // namespace

std::vector<CatalogEntry> LoadCatalogEntries(const common_ketra::ProjectorDatabase* database) {
    std::vector<CatalogEntry> entries;
    if (!database) return entries;
    // The map borrows the labels from the database, which must outlive this call; the entries get
    // copies. For a repeated brand id the first label stays.
    std::unordered_map<Int32, const std::string*> brands;
    for (const common_ketra::LookupRow& brand : database->Brands()) brands.emplace(brand.Id, &brand.Label);
    entries.reserve(database->Projectors().size());
    for (const common_ketra::ProjectorRecord& model : database->Projectors()) {
        CatalogEntry e;
        e.brandId = model.IdBrand;
        e.projectorId = model.IdProjector;
        e.lensId = database->DefaultLensOfProjector(model.IdProjector);
        // A lens id below 1 falls back on the model's default relation, so a model without a lens
        // can still get a throw ratio. Without a relation the ratio is 0.
        const common_ketra::RelationRecord* relation =
            e.lensId < 1 ? database->DefaultRelation(model.IdProjector)
                         : database->FindRelation(model.IdProjector, e.lensId);
        e.throwRatio = relation ? relation->CommercialRatioMin : 0.0;
        const auto brand = brands.find(model.IdBrand);
        const std::string name = ProjectorDisplayName(model);
        e.label = brand != brands.end() && !brand->second->empty() ? *brand->second + " " + name : name;
        // The blanks between the parts keep a filter word from matching across two of them, since
        // a word never holds a blank.
        e.searchKey = e.label + " " + model.Ref + " " + model.Model3DName;
        if (const common_ketra::SeriesRow* series = database->FindSeries(model.IdSerie))
            e.searchKey += " " + series->Label;
        e.searchKey = common_ketra::AsciiLower(std::move(e.searchKey));
        entries.push_back(std::move(e));
    }
    std::stable_sort(entries.begin(), entries.end(), [](const CatalogEntry& a, const CatalogEntry& b) {
        return a.label != b.label ? a.label < b.label : a.projectorId < b.projectorId;
    });
    return entries;
}

std::vector<std::string> SplitFilterWords(std::string_view text) {
    std::vector<std::string> words;
    const std::string lowered = common_ketra::AsciiLower(std::string(text));
    std::size_t start = 0;
    // The index runs one past the end so that the last word is cut as well. For "A  b" the first
    // blank yields "a", the second finds an empty piece and only moves the start to 3, and the end
    // yields "b".
    for (std::size_t i = 0; i <= lowered.size(); ++i) {
        if (i < lowered.size() && lowered[i] != ' ' && lowered[i] != '\t') continue;
        if (i > start) words.push_back(lowered.substr(start, i - start));
        start = i + 1;
    }
    return words;
}

void FilterCatalogRows(CatalogList& list, std::string_view text) {
    list.filterText = std::string(text);
    const std::vector<std::string> words = SplitFilterWords(text);
    list.rows.clear();
    list.rows.reserve(list.entries.size());
    for (std::size_t i = 0; i < list.entries.size(); ++i) {
        const std::string& key = list.entries[i].searchKey;
        // Without words all_of is true, which shows the whole list.
        const bool shown = std::all_of(words.begin(), words.end(), [&key](const std::string& w) {
            return key.find(w) != std::string::npos;
        });
        if (!shown) continue;
        CatalogRow row;
        row.entryIndex = static_cast<Int32>(i);
        row.label = list.entries[i].label;
        list.rows.push_back(std::move(row));
    }
    // The links are set only once the vector has its final size, because growing it could move the
    // rows and leave the pointers dangling. Positions count shown rows, not entries.
    for (std::size_t i = 0; i < list.rows.size(); ++i) {
        list.rows[i].position = static_cast<Int32>(i);
        list.rows[i].previous = i > 0 ? &list.rows[i - 1] : nullptr;
        list.rows[i].next = i + 1 < list.rows.size() ? &list.rows[i + 1] : nullptr;
    }
    list.firstRow = list.rows.empty() ? nullptr : &list.rows[0];
    SelectOnly(list, list.rows.empty() ? -1 : 0);
}

std::string CatalogStatusText(const CatalogList& list, bool noWords) {
    if (list.entries.empty()) return "No projector database available";
    if (noWords) return std::to_string(list.entries.size()) + " projectors";
    return std::to_string(list.rows.size()) + " of " + std::to_string(list.entries.size()) + " projectors";
}

bool MoveCatalogSelectionIndex(CatalogList& list, Int32 delta) {
    if (list.rows.empty()) return false;
    const auto last = static_cast<Int32>(list.rows.size()) - 1;
    // With 10 rows and row 9 selected, +1 gives 10, which is clamped back to 9 and reported as no
    // move.
    Int32 target = list.selectedRow >= 0 ? list.selectedRow + delta : (delta < 1 ? last : 0);
    target = std::clamp(target, 0, last);
    if (target == list.selectedRow) return false;
    SelectOnly(list, target);
    return true;
}

bool PickCatalogRow(CatalogList& list) {
    if (list.pickedEntry != -1 || list.selectedRow < 0 ||
        static_cast<std::size_t>(list.selectedRow) >= list.rows.size()) {
        return false;
    }
    // The selection is a row position, and filtering makes it differ from the entry index, so it
    // is translated here.
    const Int32 entry = list.rows[list.selectedRow].entryIndex;
    if (!ValidEntry(list, entry)) return false;
    list.pickedEntry = entry;
    return true;
}

bool CatalogDialog::CreateLayout() {
    tree_ = nullptr;
    SetTitle("Projector Catalog");
    GroupBegin(0, BFH_SCALEFIT | BFV_SCALEFIT, 1, 0, String(), 0);
    GroupBorderSpace(6, 6, 6, 6);
    GroupSpace(0, 4);
    AddEditText(kCatalogFilterField, BFH_SCALEFIT, 0, 0, 16);
    BaseContainer settings;
    settings.SetBool(TREEVIEW_BORDER, true);
    settings.SetBool(TREEVIEW_HAS_HEADER, false);
    settings.SetBool(TREEVIEW_FIXED_LAYOUT, true);
    settings.SetBool(TREEVIEW_ALTERNATE_BG, true);
    settings.SetBool(TREEVIEW_NO_RENAME, true);
    // The cast gives null when the gadget is missing or of another type; the code that uses the
    // tree tests for that.
    tree_ = dynamic_cast<TreeViewCustomGui*>(AddCustomGui(kCatalogList, CUSTOMGUI_TREEVIEW, String(),
                                                          BFH_SCALEFIT | BFV_SCALEFIT, 0, 320, settings));
    AddStaticText(kCatalogStatus, BFH_SCALEFIT, 0, 0, String(), 0);
    GroupEnd();
    return true;
}

// Replacing the list drops an earlier pick, so a reopened dialog starts clean. The entries must be
// loaded before the empty filter is applied, as that builds the first rows from them.
bool CatalogDialog::InitValues() {
    if (!GeDialog::InitValues()) return false;
    list_ = CatalogList();
    {
        // The catalogue is held for this block only; the entries are copies and outlast it.
        const auto database = AcquireProjectorDatabase();
        list_.entries = LoadCatalogEntries(database.get());
    }
    if (tree_) {
        BaseContainer layout;
        layout.SetInt32(1, LV_TREE);
        tree_->SetLayout(1, layout);
        tree_->SetRoot(&list_.rows, this, this);
    }
    ApplyCatalogFilter("");
    Activate(kCatalogFilterField);
    return true;
}

bool CatalogDialog::Command(Int32 id, const BaseContainer& msg) {
    if (id == IDC_OK) {
        PickSelectedRow();
        return true;
    }
    if (id != kCatalogFilterField) return false;
    if (msg.GetBool(BFM_EDIT_KEYDOWN)) {
        MoveCatalogSelection(+1);
    } else if (msg.GetBool(BFM_EDIT_KEYUP)) {
        MoveCatalogSelection(-1);
    } else {
        String text;
        // Filtering again would put the selection back on the first row, so a command that leaves
        // the text unchanged is ignored.
        GetString(kCatalogFilterField, text);
        // The field's text is UTF-8; the filter folds its ASCII letters only.
        if (text.Utf8() != list_.filterText) ApplyCatalogFilter(text.Utf8());
    }
    return true;
}

// Enter is looked at before the base class sees it, and is consumed only if it led to a pick. With
// no row to pick it goes on to the normal handling.
Int32 CatalogDialog::Message(const BaseContainer& msg, BaseContainer& result) {
    if (IsEnterKey(msg) && list_.pickedEntry == -1) {
        PickSelectedRow();
        if (list_.pickedEntry != -1) return 1;
    }
    return GeDialog::Message(msg, result);
}

void CatalogDialog::RefreshList() {
    if (!tree_) return;
    tree_->Refresh();
    if (list_.selectedRow >= 0) tree_->MakeVisible(&list_.rows[list_.selectedRow]);
}

// The status comes last because it counts the rows the filter has just built.
void CatalogDialog::ApplyCatalogFilter(std::string_view text) {
    FilterCatalogRows(list_, text);
    RefreshList();
    UpdateCatalogStatus(SplitFilterWords(text).empty());
}

void CatalogDialog::UpdateCatalogStatus(bool noWords) {
    SetString(kCatalogStatus, String(CatalogStatusText(list_, noWords)));
}

void CatalogDialog::MoveCatalogSelection(Int32 delta) {
    if (MoveCatalogSelectionIndex(list_, delta)) RefreshList();
}

void CatalogDialog::PickSelectedRow() {
    if (PickCatalogRow(list_)) Close();
}

const CatalogEntry* CatalogDialog::PickedEntry() const {
    return ValidEntry(list_, list_.pickedEntry) ? &list_.entries[list_.pickedEntry] : nullptr;
}

// The rows themselves are the tree's items: the pointers given out here and by the links come back
// as the row argument of the other callbacks. They hold only until the next filtering.
void* CatalogDialog::GetFirst(void* root, void* user_data) {
    return list_.firstRow;
}

void* CatalogDialog::GetNext(void* root, void* user_data, void* row) {
    return row ? static_cast<CatalogRow*>(row)->next : nullptr;
}

void* CatalogDialog::GetPred(void* root, void* user_data, void* row) {
    return row ? static_cast<CatalogRow*>(row)->previous : nullptr;
}

Int32 CatalogDialog::GetLineHeight(void* root, void* user_data, void* row, Int32 column, GeUserArea* area) {
    return area ? area->FontHeight() + 4 : 16;
}

bool CatalogDialog::IsSelected(void* root, void* user_data, void* row) {
    return row && static_cast<CatalogRow*>(row)->selected;
}

void CatalogDialog::Select(void* root, void* user_data, void* row, Int32 mode) {
    // Single selection whatever the mode.
    SelectOnly(list_, row ? static_cast<CatalogRow*>(row)->position : -1);
}

String CatalogDialog::GetName(void* root, void* user_data, void* row) {
    return row ? String(static_cast<CatalogRow*>(row)->label) : String();
}

// A left press picks directly from the row pressed, without going through the selection. Once a
// pick exists, further presses are consumed but change nothing.
bool CatalogDialog::MouseDown(void* root, void* user_data, void* row, Int32 column,
                              const BaseContainer& mouse, bool right_button) {
    if (right_button || !row) return false;
    const Int32 entry = static_cast<CatalogRow*>(row)->entryIndex;
    if (list_.pickedEntry == -1 && ValidEntry(list_, entry)) {
        list_.pickedEntry = entry;
        Close();
    }
    return true;
}

bool RegisterCatalogCommand() {
    auto* command = new (std::nothrow) CatalogCommand();
    if (!command) return false;
    BaseBitmap* icon = GetCommandIcon(kIconCatalog);
    const bool registered =
        RegisterCommandPlugin(kCatalogCommandId, "Projector Catalog", 0, icon,
                              "Search the catalog and add a projector with its default lens", command);
    // The icon is released whether or not the registration succeeded.
    if (icon) BaseBitmap::Free(icon);
    return registered;
}

}  // namespace cinema
