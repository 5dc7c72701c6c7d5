// The configuration panel's frame: layout, events, which projector it edits, and its pending edits.
#include "ui/manager/config_dialog.h"

#include "host/attribute_manager.h"
#include "host/dialogs.h"
#include "host/document.h"
#include "host/output.h"
#include "projector/object/preset_files.h"
#include "projector/record/projector_functions.h"
#include "projector/record/projector_params.h"
#include "ui/manager/list_area.h"

namespace cinema {

// Both lists share the dialog's own menu_, so a choice in one is seen by the other. The baseline
// is copied right after loading, so the panel starts with no changes to count.
ProjectorConfigDialog::ProjectorConfigDialog() {
    show_all_.visibilityId = 0;
    sheet_.rowCount = 4;
    series_.menu = &menu_;
    models_.menu = &menu_;
    series_.gadgetId = kConfigSeriesList;
    models_.gadgetId = kConfigModelList;
    LoadConfigFromObject();
    TakeConfigBaseline();
}

ProjectorConfigDialog::~ProjectorConfigDialog() = default;

// The link is resolved at each call instead of keeping a pointer, so a projector deleted meanwhile
// reads as null. Callers must check for that and should not store the answer.
BaseObject* ProjectorConfigDialog::CurrentObject() const {
    return static_cast<BaseObject*>(current_.GetLink(GetActiveDocument(), kProjectorObjectId));
}

std::vector<BaseObject*> ProjectorConfigDialog::SelectedProjectors() {
    std::vector<BaseObject*> projectors;
    BaseDocument* document = GetActiveDocument();
    if (!document) return projectors;
    std::vector<BaseObject*> selected;
    document->GetActiveObjects(selected, 0);
    for (BaseObject* object : selected) {
        if (object && object->GetType() == kProjectorObjectId) projectors.push_back(object);
    }
    return projectors;
}

// The type is taken from pending_ before the body is built, because it decides which content is
// made. layout_built_ is set last: the methods that check it do nothing until the gadgets exist.
bool ProjectorConfigDialog::CreateLayout() {
    SetTitle("Projector Configuration");
    AddUserArea(kConfigSelectionStrip, BFH_SCALEFIT, 0, 40);
    AttachUserArea(strip_, kConfigSelectionStrip, USERAREAFLAGS_COREMESSAGE);

    GroupBegin(kConfigTypeGroup, BFH_SCALEFIT, 2, 0, String(), 0);
    AddStaticText(0, BFH_LEFT, 0, 0, "Type:", 0);
    AddComboBox(kConfigTypeCombo, BFH_SCALEFIT);
    AddChild(kConfigTypeCombo, kConfigTypeDatabase, "From database");
    AddChild(kConfigTypeCombo, kConfigTypeCustom, "Custom");
    AddStaticText(kConfigBrandLabel, BFH_LEFT, 0, 0, "Brand:", 0);
    AddComboBox(kConfigBrandCombo, BFH_SCALEFIT);
    FillConfigBrandCombo();
    GroupEnd();
    AddSeparatorH(0, BFH_FIT);

    custom_ = IntValue(pending_, kConfigTypeCombo) == kConfigTypeCustom;
    GroupBegin(kConfigBodyGroup, BFH_SCALEFIT | BFV_SCALEFIT, 1, 0, String(), 0);
    // The database group and the sheet group are both created, but just the one for the current
    // type gets content here.
    GroupBegin(kConfigDatabaseGroup, BFH_SCALEFIT | BFV_SCALEFIT, 1, 0, String(), 0);
    if (!custom_) BuildDatabaseContent();
    GroupEnd();
    ScrollGroupBegin(kConfigContentGroup, BFH_SCALEFIT | BFV_SCALEFIT,
                     SCROLLGROUP_VERT | SCROLLGROUP_AUTOVERT, 0, 300);
    GroupBegin(kConfigSheetGroup, BFH_SCALEFIT | BFV_TOP, 1, 0, String(), 0);
    if (custom_) BuildCustomSheet();
    GroupEnd();
    GroupEnd();
    GroupEnd();
    UpdateModeVisibility();
    AddSeparatorH(0, BFH_FIT);

    GroupBegin(0, BFH_RIGHT, 2, 0, String(), 0);
    AddButton(kConfigApplyButton, BFH_LEFT, 0, 0, "Apply");
    AddButton(kConfigCloseButton, BFH_LEFT, 0, 0, "Close");
    GroupEnd();
    layout_built_ = true;
    return true;
}

bool ProjectorConfigDialog::InitValues() {
    ShowLoadedValues();
    return true;
}

// Fills the gadgets while initialising_ is still set, so that commands arriving meanwhile are not
// taken for edits by Command. The flag is cleared before "Apply" is brought up to date; from then
// on commands count.
void ProjectorConfigDialog::ShowLoadedValues() {
    SetInt32(kConfigTypeCombo, IntValue(pending_, kConfigTypeCombo));
    PushValuesToGadgets(custom_);
    UpdateSelectionArea();
    initialising_ = false;
    UpdateSpecSheet();
    UpdateApplyButton();
}

// Cinema 4D sends EVMSG_CHANGE after changes in the document, a new selection among them, which is
// how the panel follows the selected projector.
bool ProjectorConfigDialog::CoreMessage(Int32 id, const BaseContainer&) {
    if (id == EVMSG_CHANGE) RefreshFromSelection();
    return true;
}

// While the panel fills its own gadgets, commands are swallowed and answered as handled.
bool ProjectorConfigDialog::Command(Int32 id, const BaseContainer& msg) {
    if (initialising_) return true;
    bool handled = true;
    switch (id) {
        case kConfigTypeCombo:
            OnTypeChanged();
            break;
        case kConfigModelList:
            OnModelAction(msg);
            break;
        case kConfigSeriesList:
            OnSeriesAction(msg);
            break;
        case kConfigBrandCombo:
            OnBrandChanged();
            break;
        case kConfigFrameCombo:
        case kConfigAccessoryCombo: {
            // Starts from the pending value, so a gadget that cannot be read leaves the edit as it
            // was.
            Int32 value = IntValue(pending_, id);
            GetInt32(id, value);
            pending_.ints[id] = value;
            if (id == kConfigFrameCombo) UpdateSpecSheet();
            break;
        }
        case kConfigLensTypeCombo:
            OnLensTypeChanged();
            break;
        case kConfigApplyButton:
            ApplyPendingEdits();
            break;
        case kConfigCloseButton:
            CloseAsking();
            break;
        default:
            handled = false;
            break;
    }
    // Runs for unhandled ids too: a number field of the custom sheet has no case above, yet its
    // new text must show in the count on "Apply".
    if (!initialising_) UpdateApplyButton();
    return handled;
}

// The order matters: loading reads through the link, and the baseline must be taken from the
// freshly loaded values, or the new projector would be compared with the previous one.
void ProjectorConfigDialog::PointAt(BaseObject* object) {
    current_.SetLink(object);
    LoadConfigFromObject();
    TakeConfigBaseline();
    RefreshForObject();
}

// Chooses the projector to edit: the active object if it is one, else the current projector while
// it is still selected, else the first selected one, else none. With A and B selected, B being
// edited and no active projector, the panel stays on B instead of jumping to A.
void ProjectorConfigDialog::RefreshFromSelection() {
    BaseObject* current = CurrentObject();
    BaseObject* candidate = nullptr;
    BaseDocument* document = GetActiveDocument();
    BaseObject* active = document ? document->GetActiveObject() : nullptr;
    if (active && active->GetType() == kProjectorObjectId) {
        candidate = active;
    } else {
        const std::vector<BaseObject*> selected = SelectedProjectors();
        for (BaseObject* each : selected) {
            if (each == current) candidate = current;
        }
        if (!candidate && !selected.empty()) candidate = selected.front();
    }
    // A projector that went (deleted, another document) reads as none, so pointing at none reloads too.
    if (candidate != current || (!candidate && !current_.IsEmpty())) PointAt(candidate);
    // Needed even when the projector stays the same, since its name or the number of selected
    // projectors may have changed.
    UpdateSelectionArea();
}

// initialising_ is raised before the rebuild and cleared by ShowLoadedValues, so Command ignores
// what happens in between. custom_ must be set first, as the new layout depends on it.
void ProjectorConfigDialog::RefreshForObject() {
    // A closed window builds its layout anew when it opens.
    if (!layout_built_ || !IsOpen()) return;
    initialising_ = true;
    custom_ = IntValue(pending_, kConfigTypeCombo) == kConfigTypeCustom;
    RebuildModeLayout();
    ShowLoadedValues();
}

void ProjectorConfigDialog::UpdateSelectionArea() {
    if (!layout_built_) return;
    if (BaseObject* object = CurrentObject()) {
        strip_.name = object->GetName().Utf8();
        // The badge follows the pending type, so it can differ from the projector until "Apply".
        strip_.badge = IntValue(pending_, kConfigTypeCombo) == kConfigTypeCustom ? "Custom" : "Database";
        strip_.selectedCount = static_cast<Int32>(SelectedProjectors().size());
        strip_.hasProjector = true;
    } else {
        strip_.name.clear();
        strip_.badge.clear();
        strip_.selectedCount = 0;
        strip_.hasProjector = false;
    }
    strip_.Redraw();
    // Without a projector there is nothing to edit: the gadgets show it, and the sheet says so.
    for (const Int32 id : {kConfigTypeCombo, kConfigBrandCombo, kConfigFrameCombo, kConfigAccessoryCombo})
        Enable(id, strip_.hasProjector);
    if (sheet_.hasProjector != strip_.hasProjector) {
        sheet_.hasProjector = strip_.hasProjector;
        sheet_.Redraw();
    }
}

void ProjectorConfigDialog::LoadConfigFromObject() {
    BaseObject* object = CurrentObject();
    LoadConfigValues(object ? object->GetDataInstance() : nullptr, pending_);
}

// Rows that do not apply to the lens type are left out: with type 0 the gadgets 1143, 1144 and
// 1145 get no entry. A closed window gives empty maps, so edits must be gathered before closing.
ConfigValueMaps ProjectorConfigDialog::ReadGadgets(bool custom) const {
    ConfigValueMaps shown;
    if (!IsOpen()) return shown;
    Int32 type = 0;
    if (GetInt32(kConfigTypeCombo, type)) shown.ints[kConfigTypeCombo] = type;
    if (custom) {
        for (const ConfigFieldSpec& row : CustomFieldTable()) {
            if (!RowApplies(row, lens_type_)) continue;
            switch (row.kind) {
                case ConfigFieldKind::Integer: {
                    Int32 v = 0;
                    if (GetInt32(row.gadget, v)) shown.ints[row.gadget] = v;
                    break;
                }
                case ConfigFieldKind::Float: {
                    Float v = 0.0;
                    if (GetFloat(row.gadget, v)) shown.floats[row.gadget] = v;
                    break;
                }
                case ConfigFieldKind::Bool: {
                    bool v = false;
                    if (GetBool(row.gadget, v)) shown.bools[row.gadget] = v;
                    break;
                }
                // No row of the custom table has this kind, so there is nothing to read.
                case ConfigFieldKind::Text:
                    break;
            }
        }
    } else {
        // The model is missing here because it is chosen in the model list and reaches pending_
        // without a combo box.
        for (const Int32 gadget : {kConfigBrandCombo, kConfigFrameCombo, kConfigAccessoryCombo}) {
            Int32 v = 0;
            if (GetInt32(gadget, v)) shown.ints[gadget] = v;
        }
    }
    return shown;
}

// Folds what the gadgets show into pending_; counting and dumping pass the same reading along
// without changing pending_.
void ProjectorConfigDialog::GatherConfigGadgets(bool custom) {
    GatherConfigValues(ReadGadgets(custom), custom, lens_type_, pending_);
}

// Compares the pending values and the gadgets' current content with the baseline. Without a layout
// or a projector there is nothing to apply, so the answer is 0.
Int32 ProjectorConfigDialog::CountPendingChanges() const {
    if (!layout_built_ || !CurrentObject()) return 0;
    return CountConfigChanges(pending_, ReadGadgets(custom_), baseline_, custom_, lens_type_);
}

// Takes the same inputs as CountPendingChanges, so the line describes the changes that were
// counted.
std::string ProjectorConfigDialog::DumpPendingChanges() const {
    if (!layout_built_ || !CurrentObject()) return {};
    const std::string line =
        DumpConfigChanges(pending_, ReadGadgets(custom_), baseline_, custom_, lens_type_);
    maxon::ApplicationOutput("@", line);
    return line;
}

// Three changes give "Apply (3)", none gives "Apply". Even with none the button is enabled when
// two or more projectors are selected, since applying then gives them all the panel's values.
void ProjectorConfigDialog::UpdateApplyButton() {
    if (!layout_built_ || !IsOpen()) return;
    std::string text = "Apply";
    bool enabled = false;
    if (CurrentObject()) {
        const Int32 count = CountPendingChanges();
        if (count >= 1) text += " (" + std::to_string(count) + ")";
        enabled = count >= 1 || SelectedProjectors().size() >= 2;
    }
    String shown;
    GetString(kConfigApplyButton, shown);
    // Done before the comparison of texts, because the state can change alone: selecting a second
    // projector without an edit keeps the text "Apply" but enables the button.
    Enable(kConfigApplyButton, enabled);
    if (shown.Utf8() == text) return;
    SetString(kConfigApplyButton, text);
    // The button takes the width of its new text.
    LayoutChanged(kConfigApplyButton);
}

// Close comes last, as the gadgets can be read only while the window is open. The new baseline
// makes the applied values the state that later edits are counted against.
void ProjectorConfigDialog::ApplyPendingEdits() {
    ApplyToTargets();
    GatherConfigGadgets(custom_);
    TakeConfigBaseline();
    Close();
}

// Writes to every selected projector, or to the edited one when none is selected, so the target
// need not be the projector the strip names.
void ProjectorConfigDialog::ApplyToTargets() {
    std::vector<BaseObject*> targets = SelectedProjectors();
    if (targets.empty()) {
        if (BaseObject* current = CurrentObject()) targets.push_back(current);
    }
    for (BaseObject* target : targets) {
        const BaseContainer* bc = target->GetDataInstance();
        // The old model and frame choice must be saved before the write, which replaces them; the
        // message carries them so the projector can tell what changed. The container is local and
        // lives just for this call.
        BaseContainer before;
        before.SetInt32(kProjectorModel, bc ? bc->GetInt32(kProjectorModel) : 0);
        before.SetInt32(kFrameChoice, bc ? EffectiveFrameChoice(bc) : 0);
        ApplyConfigToProjector(target);
        target->Message(kMsgProjectorConfigChanged, &before);
    }
}

void ProjectorConfigDialog::ApplyConfigToProjector(BaseObject* target) {
    BaseContainer* bc = target ? target->GetDataInstance() : nullptr;
    if (!bc) return;
    // The combo box overrules the pending type while the window is open; if it cannot be read, the
    // pending type stays. The gadgets are then gathered for that type, so typed values are part of
    // what is written.
    Int32 type = IntValue(pending_, kConfigTypeCombo);
    if (IsOpen()) GetInt32(kConfigTypeCombo, type);
    const bool custom = type == kConfigTypeCustom;
    GatherConfigGadgets(custom);
    ApplyConfigValues(pending_, custom, *bc);
}

// Closes at once when nothing is pending. Otherwise the changes go to the console first, and any
// answer but Yes keeps the panel open and returns false.
bool ProjectorConfigDialog::CloseAsking() {
    const Int32 n = CountPendingChanges();
    if (n > 0) {
        DumpPendingChanges();
        const std::string question =
            "Close without applying " + std::to_string(n) + (n == 1 ? " change?" : " changes?");
        if (QuestionDialog(DialogKind::YesNo, question) != DialogAnswer::Yes) return false;
    }
    Close();
    return true;
}

}  // namespace cinema
