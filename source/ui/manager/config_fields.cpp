// The configuration panel's two contents: the catalogue picker of a database projector and the sheet of a
// custom one, how pending values reach their gadgets, and the handlers of the contents' gadgets.
#include <algorithm>
#include <limits>

#include "database_access.h"
#include "db/catalogue_queries.h"
#include "host/description.h"
#include "host/dialogs.h"
#include "math/frame_choice.h"
#include "projector/object/frame_accessory_entries.h"
#include "projector/record/projector_functions.h"
#include "projector/record/projector_params.h"
#include "projector/record/spec_texts.h"
#include "ui/manager/config_dialog.h"
#include "ui/manager/list_area.h"

namespace cinema {

namespace {

constexpr Int32 kRowGroupFlags = BFH_SCALEFIT;
// Bound passed to SetFloat in both directions for the float fields of the custom sheet.
// ReadConfigFieldText takes typed values within the same +-1e18, so the two limits have to change
// together.
constexpr Float kFloatFieldLimit = 1e18;
// The fields of the custom sheet, in one column (interface units).
constexpr Int32 kConfigFieldWidth = 110;

// Leaves its group open so that the caller can add rows to it; the caller has to close it with one
// GroupEnd.
void TitledSection(GeDialog& dialog, const std::string& title) {
    dialog.GroupBegin(0, kRowGroupFlags, 1, 0, title, 0);
    dialog.GroupBorder(BORDER_GROUP_FRAME);
    dialog.GroupBorderSpace(20, 0, 0, 10);
}

}  // namespace

// The fallback covers three cases: the description does not load, it has no such element, or the
// element's name is empty.
std::string TabLabelFromDescription(Int32 element, const char* fallback) {
    Description description;
    if (!description.LoadDescription(kProjectorObjectId)) return fallback;
    const DescParameter* parameter = description.FindParameter(element);
    if (!parameter || parameter->name.Utf8().empty()) return fallback;
    return parameter->name.Utf8();
}

// The area is owned by eyes_ and the returned pointer is only borrowed. It stays valid while the
// vector grows, because just the unique_ptrs move, and ends with DiscardEyeAreas. Gadget ids count
// up from kConfigFirstEyeGadget, so the third eye of a content gets 6002.
VisibilityEyeArea* ProjectorConfigDialog::NewEyeArea(Int32 visibility_id) {
    auto eye = std::make_unique<VisibilityEyeArea>();
    eye->owner = this;
    eye->visibilityId = visibility_id;
    const Int32 gadget = next_eye_gadget_++;
    AddUserArea(gadget, BFH_LEFT, 20, 16);
    AttachUserArea(*eye, gadget, USERAREAFLAGS_COREMESSAGE);
    eyes_.push_back(std::move(eye));
    return eyes_.back().get();
}

// RebuildModeLayout and OnLensTypeChanged flush the content's group before this runs, so the eye
// gadgets are gone before the areas attached to them are destroyed. Resetting the counter lets the
// next content number its eyes from 6000 again.
void ProjectorConfigDialog::DiscardEyeAreas() {
    eyes_.clear();
    next_eye_gadget_ = kConfigFirstEyeGadget;
}

// show_all_ is a member with a fixed gadget id, not an entry of eyes_, so it outlives
// DiscardEyeAreas and is attached again by each build. The fixed id can serve one content at a
// time, which holds because RebuildModeLayout empties both groups before it builds one.
void ProjectorConfigDialog::AddShowAllRow() {
    GroupBegin(0, kRowGroupFlags, 2, 0, String(), 0);
    show_all_.owner = this;
    show_all_.visibilityId = kVisibilityShowAll;
    AddUserArea(kConfigShowAllArea, BFH_LEFT, 20, 16);
    AttachUserArea(show_all_, kConfigShowAllArea, USERAREAFLAGS_COREMESSAGE);
    AddStaticText(0, BFH_LEFT, 0, 0, "Show all", 0);
    GroupEnd();
}

void ProjectorConfigDialog::AddEyeRow(Int32 visibility_id, const std::string& label) {
    GroupBegin(0, kRowGroupFlags, 2, 0, String(), 0);
    NewEyeArea(visibility_id);
    AddStaticText(0, BFH_LEFT, 0, 0, label, 0);
    GroupEnd();
}

// A section's eye carries the field group's id (2001-2004) where a row's eye carries a single
// visibility id. The eye stores nothing but that number, so the two ranges must stay apart.
void ProjectorConfigDialog::AddSectionShowAllRow(Int32 group_id) {
    AddEyeRow(group_id, "Show all");
}

// The label takes the row's spare width, so that every field of the sheet starts at one x: the fields
// stand in one column at the rows' right, whatever their labels.
void ProjectorConfigDialog::AddFieldRow(Int32 visibility_id, const std::string& label, Int32 row_kind,
                                        Int32 gadget) {
    GroupBegin(0, kRowGroupFlags, 3, 0, String(), 0);
    NewEyeArea(visibility_id);
    AddStaticText(0, BFH_SCALEFIT, 0, 0, label, 0);
    // These numbers are ConfigSheetRow::rowKind. Integer and float fields share one gadget type
    // here and differ only in how PushValuesToGadgets fills them and how ReadNumberText checks
    // what is typed.
    switch (row_kind) {
        case 1:
        case 2:
            AddEditNumberArrows(gadget, BFH_LEFT, kConfigFieldWidth, 0);
            break;
        case 3:
            AddCheckbox(gadget, BFH_LEFT, 0, 0, String());
            break;
        case 0:
            AddEditText(gadget, BFH_SCALEFIT);
            break;
        default:
            AddStaticText(0, BFH_LEFT, 0, 0, "Not available yet", 0);
            break;
    }
    GroupEnd();
}

// Without a database the combo simply stays empty. The entry's value is the brand id, so the
// combo's Int32 can be stored as the pending brand without a lookup.
void ProjectorConfigDialog::FillConfigBrandCombo() {
    const auto database = AcquireProjectorDatabase();
    if (!database) return;
    for (const common_ketra::CatalogueEntry& brand : common_ketra::ListBrands(*database)) {
        AddChild(kConfigBrandCombo, brand.id, String(brand.label));
    }
}

void ProjectorConfigDialog::BuildDatabaseContent() {
    DiscardEyeAreas();
    // The menu has to be rebuilt before the lists are attached, since the series list is told to
    // scroll to the group the rebuild selects for the pending model.
    menu_.Rebuild(IntValue(pending_, kConfigBrandCombo), IntValue(pending_, kConfigModel));
    series_.pendingScrollGroup = menu_.current_group;
    GroupBegin(kConfigListsGroup, BFH_SCALEFIT | BFV_SCALEFIT, 2, 0, String(), 0);
    GroupSpace(0, 0);
    AddUserArea(kConfigSeriesList, BFH_LEFT | BFV_SCALEFIT);
    AttachUserArea(series_, kConfigSeriesList, USERAREAFLAGS_COREMESSAGE);
    AddUserArea(kConfigModelList, BFH_SCALEFIT | BFV_SCALEFIT);
    AttachUserArea(models_, kConfigModelList, USERAREAFLAGS_COREMESSAGE);
    GroupEnd();
    GroupBegin(kConfigFrameGroup, BFH_SCALEFIT, 2, 0, String(), 0);
    AddStaticText(0, BFH_LEFT, 0, 0, "Frame:", 0);
    AddComboBox(kConfigFrameCombo, BFH_SCALEFIT);
    AddStaticText(kConfigAccessoryLabel, BFH_LEFT, 0, 0, "Accessory:", 0);
    AddComboBox(kConfigAccessoryCombo, BFH_SCALEFIT);
    GroupEnd();
    // Fills the two combos created just above, so it cannot move before their AddComboBox calls.
    // It may also reset pending choices that the model does not offer.
    FillFrameAccessoryCombos();
    AddSeparatorH(0, BFH_FIT);
    AddUserArea(kConfigSpecSheet, BFH_SCALEFIT, 0, 158);
    AttachUserArea(sheet_, kConfigSpecSheet, USERAREAFLAGS_COREMESSAGE);
    AddSeparatorH(0, BFH_FIT);
    TitledSection(*this, "Tabs visible in AM");
    AddShowAllRow();
    AddEyeRow(1022, TabLabelFromDescription(4000, "Display"));
    AddEyeRow(1023, TabLabelFromDescription(6000, "Spec"));
    GroupEnd();
}

void ProjectorConfigDialog::BuildCustomSheet() {
    DiscardEyeAreas();
    AddShowAllRow();
    AddSeparatorH(0, BFH_FIT);
    // Remembers the lens type the rows are chosen for. ReadNumberText takes its labels from it,
    // and it must change only together with the sheet, otherwise labels and visible rows would
    // disagree.
    lens_type_ = IntValue(pending_, kConfigLensTypeCombo);
    Int32 section = 0;
    for (const ConfigSheetRow& row : ConfigSheetRows()) {
        // Rows are filtered before the section check below, so a section whose rows all drop out
        // for this lens type gets no empty frame. For the straight lens, for example, the L2, L3
        // and Rotation rows are skipped.
        if (const ConfigFieldSpec* spec = FindConfigField(row.gadget);
            !spec || !RowApplies(*spec, lens_type_)) {
            continue;
        }
        // A new section starts when the row's section differs from the open one, with 0 meaning
        // none is open. This relies on the table keeping the rows of a section together: a section
        // that came back later would be opened a second time.
        if (row.section != section) {
            if (section != 0) GroupEnd();
            section = row.section;
            TitledSection(*this, ConfigSectionTitle(section));
            AddSectionShowAllRow(section);
        }
        if (row.gadget == kConfigLensTypeCombo) {
            GroupBegin(0, kRowGroupFlags, 3, 0, String(), 0);
            NewEyeArea(row.eye);
            AddStaticText(0, BFH_SCALEFIT, 0, 0, "Type", 0);
            AddComboBox(kConfigLensTypeCombo, BFH_LEFT, kConfigFieldWidth, 0);
            AddChild(kConfigLensTypeCombo, 0, "Straight");
            AddChild(kConfigLensTypeCombo, 1, "90 degrees");
            AddChild(kConfigLensTypeCombo, 2, "180 degrees");
            GroupEnd();
            continue;
        }
        AddFieldRow(row.eye, ConfigFieldLabel(row.gadget, lens_type_), row.rowKind, row.gadget);
    }
    // Closes the last section, which has no following row to close it. With no section opened
    // there is no group to end.
    if (section != 0) GroupEnd();
}

// Database group, brand label and brand combo show in one mode, the custom sheet's scroll group in
// the other. The layout is refreshed only once it is built and the dialog is open, so the method
// can also run earlier to set the hidden states.
void ProjectorConfigDialog::UpdateModeVisibility() {
    HideElement(kConfigDatabaseGroup, custom_);
    HideElement(kConfigContentGroup, !custom_);
    HideElement(kConfigBrandLabel, custom_);
    HideElement(kConfigBrandCombo, custom_);
    if (layout_built_ && IsOpen()) {
        LayoutChanged(kConfigTypeGroup);
        LayoutChanged(kConfigBodyGroup);
    }
}

// Replaces the content for the mode in custom_, which the caller must have set already. The new
// gadgets do not hold the pending values yet; OnTypeChanged pushes them afterwards.
void ProjectorConfigDialog::RebuildModeLayout() {
    if (!custom_) {
        // AddChild appends, so without freeing the entries first each switch back to the database
        // type would list the brands again.
        FreeChildren(kConfigBrandCombo);
        FillConfigBrandCombo();
        LayoutChanged(kConfigBrandCombo);
    }
    LayoutFlushGroup(kConfigDatabaseGroup);
    LayoutChanged(kConfigDatabaseGroup);
    LayoutFlushGroup(kConfigSheetGroup);
    LayoutChanged(kConfigSheetGroup);
    // Both groups are empty by now. This flush makes the group of the current mode the one that
    // receives the gadgets added by the builder below.
    LayoutFlushGroup(custom_ ? kConfigSheetGroup : kConfigDatabaseGroup);
    if (custom_) {
        BuildCustomSheet();
    } else {
        BuildDatabaseContent();
    }
    LayoutChanged(custom_ ? kConfigSheetGroup : kConfigDatabaseGroup);
    LayoutChanged(kConfigContentGroup);
    UpdateModeVisibility();
}

void ProjectorConfigDialog::FillFrameAccessoryCombos() {
    const Int32 model = IntValue(pending_, kConfigModel);
    const BaseObject* object = CurrentObject();
    const BaseContainer* bc = object ? object->GetDataInstance() : nullptr;
    // The object's lens counts only while the pending model is still the object's own model. After
    // another model is picked, or with no object, the entries are listed for lens 0.
    const Int32 lens = bc && bc->GetInt32(kProjectorModel) == model ? bc->GetInt32(kProjectorLens) : 0;
    const auto database = AcquireProjectorDatabase();
    const FrameAccessoryEntries entries = ListFrameAccessoryEntries(database.get(), model, lens);
    for (const MenuEntry& e : entries.frames) AddChild(kConfigFrameCombo, e.value, String(e.text));
    const Int32 frame = IntValue(pending_, kConfigFrameCombo);
    const auto offers = [](const std::vector<MenuEntry>& list, Int32 value) {
        return std::any_of(list.begin(), list.end(),
                           [value](const MenuEntry& e) { return e.value == value; });
    };
    // Only a frame choice that stands for an accessory can be missing for a model, and it then
    // falls back to 0. Choices without an accessory id are kept even when the list lacks them.
    if (common_ketra::AccessoryIdFromFrameChoice(frame) > 0 && !offers(entries.frames, frame)) {
        pending_.ints[kConfigFrameCombo] = 0;
    }
    for (const MenuEntry& e : entries.accessories) AddChild(kConfigAccessoryCombo, e.value, String(e.text));
    if (!offers(entries.accessories, IntValue(pending_, kConfigAccessoryCombo))) {
        pending_.ints[kConfigAccessoryCombo] = 0;
    }
    // One entry or none leaves nothing to choose, so the label and the combo disappear together.
    const bool none = entries.accessories.size() <= 1;
    HideElement(kConfigAccessoryLabel, none);
    HideElement(kConfigAccessoryCombo, none);
}

// Frees the old entries before refilling, then selects the pending values. They are read after the
// fill because FillFrameAccessoryCombos may just have set them to 0.
void ProjectorConfigDialog::RefreshFrameAccessory() {
    if (!layout_built_ || custom_ || !IsOpen()) return;
    FreeChildren(kConfigFrameCombo);
    FreeChildren(kConfigAccessoryCombo);
    FillFrameAccessoryCombos();
    SetInt32(kConfigFrameCombo, IntValue(pending_, kConfigFrameCombo));
    SetInt32(kConfigAccessoryCombo, IntValue(pending_, kConfigAccessoryCombo));
    LayoutChanged(kConfigFrameGroup);
}

// The flag must match the content that is built, since the gadgets of the other one do not exist.
// Values missing from pending_ appear as their table defaults.
void ProjectorConfigDialog::PushValuesToGadgets(bool custom) {
    if (custom) {
        for (const ConfigFieldSpec& row : CustomFieldTable()) {
            switch (row.kind) {
                case ConfigFieldKind::Integer:
                    SetInt32(row.gadget, IntValue(pending_, row.gadget));
                    break;
                case ConfigFieldKind::Float:
                    SetFloat(row.gadget, FloatValue(pending_, row.gadget), -kFloatFieldLimit,
                             kFloatFieldLimit, 1.0);
                    break;
                case ConfigFieldKind::Bool:
                    SetBool(row.gadget, BoolValue(pending_, row.gadget));
                    break;
                case ConfigFieldKind::Text:
                    break;
            }
        }
    } else {
        SetInt32(kConfigBrandCombo, IntValue(pending_, kConfigBrandCombo));
        menu_.Rebuild(IntValue(pending_, kConfigBrandCombo), IntValue(pending_, kConfigModel));
        RedrawCatalogueLists();
        RefreshFrameAccessory();
    }
    RedrawEyes();
}

// Needs the pending model and frame to be final, so the handlers call it after
// RefreshFrameAccessory, which can reset the frame.
void ProjectorConfigDialog::UpdateSpecSheet() {
    if (!layout_built_ || custom_) return;
    std::vector<SpecCardLine> lines;
    const auto database = AcquireProjectorDatabase();
    sheet_.found = SpecCard(database.get(), IntValue(pending_, kConfigModel),
                            IntValue(pending_, kConfigFrameCombo), lines);
    sheet_.entries.clear();
    sheet_.missingCount = 0;
    for (const SpecCardLine& line : lines) {
        sheet_.entries.emplace_back(line.label.Utf8(), line.value.Utf8());
        if (line.value.Utf8().empty()) ++sheet_.missingCount;
    }
    // Three entries share a row, rounded up, with at least four rows: 12 lines give 14 / 3 = 4
    // rows, 13 lines give 15 / 3 = 5.
    sheet_.rowCount = std::max<Int32>(4, (static_cast<Int32>(lines.size()) + 2) / 3);
    // The sheet grows with its rows and with the values that go over more lines.
    const bool resized = sheet_.SheetHeight() != sheet_.GetHeight();
    sheet_.Redraw();
    if (resized && IsOpen()) LayoutChanged(kConfigDatabaseGroup);
}

void ProjectorConfigDialog::RedrawCatalogueLists() {
    series_.Redraw();
    models_.Redraw();
}

void ProjectorConfigDialog::OnTypeChanged() {
    // The gadgets on screen still belong to the old type, so they are gathered with the old
    // custom_ before it changes. RebuildModeLayout removes them, and typed values not gathered by
    // then would be lost.
    GatherConfigGadgets(custom_);
    Int32 type = 0;
    GetInt32(kConfigTypeCombo, type);
    custom_ = type == kConfigTypeCustom;
    RebuildModeLayout();
    PushValuesToGadgets(custom_);
    UpdateSelectionArea();
    UpdateSpecSheet();
}

// Rebuilds the sheet because the lens type decides which rows exist and how L1 is labelled. Typed
// values are gathered first, as the flush deletes their fields, and pushed back into the new ones
// at the end.
void ProjectorConfigDialog::OnLensTypeChanged() {
    GatherConfigGadgets(true);
    Int32 lens = 0;
    if (!GetInt32(kConfigLensTypeCombo, lens)) lens = 0;
    // Must be stored before BuildCustomSheet, which reads the lens type from pending_ and not from
    // the combo.
    pending_.ints[kConfigLensTypeCombo] = lens;
    LayoutFlushGroup(kConfigSheetGroup);
    BuildCustomSheet();
    LayoutChanged(kConfigSheetGroup);
    LayoutChanged(kConfigContentGroup);
    PushValuesToGadgets(true);
}

// A new brand makes the old model invalid, so the brand's first model becomes the pending one.
// Lists, frame and accessory combos and the spec sheet follow from that model and are refreshed
// after it is set.
void ProjectorConfigDialog::OnBrandChanged() {
    Int32 brand = 0;
    if (!GetInt32(kConfigBrandCombo, brand)) brand = 0;
    pending_.ints[kConfigBrandCombo] = brand;
    menu_.Rebuild(brand, 0);
    const Int32 model = menu_.Catalogue().FirstModel();
    pending_.ints[kConfigModel] = model;
    menu_.current_model_id = model;
    // A model without a group leaves the group that the rebuild chose.
    if (const Int32 group = menu_.Catalogue().GroupOf(model); group > 0) menu_.current_group = group;
    series_.pendingScrollGroup = menu_.current_group;
    LayoutChanged(kConfigDatabaseGroup);
    RedrawCatalogueLists();
    RefreshFrameAccessory();
    UpdateSpecSheet();
    UpdateApplyButton();
}

// Choosing a series only changes what the model list shows. The pending model stays, so neither
// the spec sheet nor the Apply button needs an update.
void ProjectorConfigDialog::OnSeriesAction(const BaseContainer& msg) {
    const ListAction action = ReadListAction(msg);
    if (action.kind != kListActionSeries) return;
    menu_.current_group = action.value;
    // The new group may have fewer models than the old one, so its list starts at the top.
    models_.scrollY = 0;
    RedrawCatalogueLists();
}

void ProjectorConfigDialog::OnModelAction(const BaseContainer& msg) {
    const ListAction action = ReadListAction(msg);
    if (action.kind != kListActionModel) return;
    pending_.ints[kConfigModel] = action.value;
    menu_.current_model_id = action.value;
    RedrawCatalogueLists();
    RefreshFrameAccessory();
    UpdateSpecSheet();
    UpdateApplyButton();
    // Applied last, when the model is pending and an unavailable frame or accessory choice has
    // been reset.
    if (action.doubleClick) ApplyPendingEdits();
}

bool ProjectorConfigDialog::ReadNumberText(Int32 id, const String& text, Float& value) {
    const ConfigFieldSpec* row = FindConfigField(id);
    // Only the custom sheet's number fields get the stricter reading with its own message; other
    // gadgets keep the dialog's standard one.
    if (!row || !custom_ || (row->kind != ConfigFieldKind::Integer && row->kind != ConfigFieldKind::Float))
        return GeDialog::ReadNumberText(id, text, value);
    std::string message;
    if (ReadConfigFieldText(*row, ConfigFieldLabel(id, lens_type_), text.Utf8(), value, message)) return true;
    MessageDialog(String(message));
    return false;
}

}  // namespace cinema
