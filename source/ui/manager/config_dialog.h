// The floating "Projector Configuration" panel: one instance for the process, editing one projector at a
// time (the catalogue choice of a database projector, the hand-typed values of a custom one, and which
// attribute-manager tabs and fields it shows). Every edit stays pending until "Apply" writes it into the
// selected projectors; closing with edits pending asks first.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/dialog.h"
#include "host/link.h"
#include "host/object.h"
#include "host/user_area.h"
#include "ui/manager/brand_catalogue_menu.h"
#include "ui/manager/catalogue_lists.h"
#include "ui/manager/config_values.h"

namespace cinema {

class ProjectorConfigDialog;

inline constexpr Int32 kProjectorConfigCommandId = 1069549;
inline constexpr Int32 kProjectorConfigWidth = 380;
inline constexpr Int32 kProjectorConfigHeight = 360;

// The strip at the top: the edited projector's name, its type badge and how many are selected.
class ConfigSelectionArea : public GeUserArea {
public:
    bool GetMinSize(Int32& width, Int32& height) override;
    void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;

    std::string name;
    std::string badge;
    Int32 selectedCount = 0;
    bool hasProjector = false;
};

// One eye toggle: shown or hidden in the attribute manager, for one visibility id, a field group or all.
class VisibilityEyeArea : public GeUserArea {
public:
    bool GetMinSize(Int32& width, Int32& height) override;
    void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
    bool InputEvent(const BaseContainer& msg) override;

    ProjectorConfigDialog* owner = nullptr;
    Int32 visibilityId = 0;
    bool lastDrawnState = true;
};

// A rounded badge ending at `right`, centred on `cy`; answers its left edge.
Int32 DrawBadge(GeUserArea* area, Int32 right, Int32 cy, const std::string& text, const Vector& badge,
                const Vector& bg, const Vector& fg);

class ProjectorConfigDialog : public GeDialog {
public:
    ProjectorConfigDialog();
    ~ProjectorConfigDialog() override;

    bool CreateLayout() override;
    bool InitValues() override;
    bool CoreMessage(Int32 id, const BaseContainer& msg) override;
    bool Command(Int32 id, const BaseContainer& msg) override;
    bool AskClose() override { return false; }

    // Which projector the panel edits.
    void PointAt(BaseObject* object);
    void RefreshFromSelection();
    void RefreshForObject();
    void UpdateSelectionArea();
    // The projector being edited, resolved in the active document; null when it went.
    BaseObject* CurrentObject() const;
    // The active document's selected projectors, in the host's order.
    static std::vector<BaseObject*> SelectedProjectors();

    // Eyes.
    bool EyeState(Int32 visibility_id) const;
    void ToggleEye(Int32 visibility_id);

    // Pending edits.
    void LoadConfigFromObject();
    void TakeConfigBaseline() { baseline_ = pending_; }
    void GatherConfigGadgets(bool custom);
    Int32 CountPendingChanges() const;
    void UpdateApplyButton();
    void ApplyPendingEdits();
    void ApplyToTargets();
    void ApplyConfigToProjector(BaseObject* target);
    std::string DumpPendingChanges() const;
    // The close button: asks when edits are pending; answers whether the panel closed.
    bool CloseAsking();
    // Text typed into a number field of the custom sheet: read when it is a number in the field's range,
    // else refused with a message naming the field (the field then shows its last value again).
    bool ReadNumberText(Int32 id, const String& text, Float& value) override;

    // The content of the two types.
    void FillConfigBrandCombo();
    void BuildDatabaseContent();
    void BuildCustomSheet();
    void UpdateModeVisibility();
    void RebuildModeLayout();
    void FillFrameAccessoryCombos();
    void RefreshFrameAccessory();
    void PushValuesToGadgets(bool custom);
    void UpdateSpecSheet();
    void RedrawCatalogueLists();

    const ConfigValueMaps& Pending() const { return pending_; }
    const ConfigValueMaps& Baseline() const { return baseline_; }
    bool IsCustom() const { return custom_; }
    Int32 LensType() const { return lens_type_; }
    bool LayoutBuilt() const { return layout_built_; }
    const ConfigSelectionArea& SelectionStrip() const { return strip_; }
    const SpecSheetArea& SpecSheet() const { return sheet_; }
    const BrandCatalogueMenu& Menu() const { return menu_; }

private:
    // The loaded values into the gadgets, the strip, the sheet and "Apply"; ends the initialising state.
    void ShowLoadedValues();
    void AddShowAllRow();
    void AddEyeRow(Int32 visibility_id, const std::string& label);
    void AddSectionShowAllRow(Int32 group_id);
    void AddFieldRow(Int32 visibility_id, const std::string& label, Int32 row_kind, Int32 gadget);
    VisibilityEyeArea* NewEyeArea(Int32 visibility_id);
    void DiscardEyeAreas();
    void RedrawEyes();
    // What the gadgets show now, for gathering and counting: a gadget that cannot be read has no entry.
    ConfigValueMaps ReadGadgets(bool custom) const;

    void OnTypeChanged();
    void OnLensTypeChanged();
    void OnBrandChanged();
    void OnSeriesAction(const BaseContainer& msg);
    void OnModelAction(const BaseContainer& msg);

    BaseLink current_;
    bool layout_built_ = false;
    bool initialising_ = true;
    bool custom_ = false;
    Int32 lens_type_ = 0;
    ConfigSelectionArea strip_;
    std::vector<std::unique_ptr<VisibilityEyeArea>> eyes_;
    VisibilityEyeArea show_all_;
    Int32 next_eye_gadget_ = kConfigFirstEyeGadget;
    SpecSheetArea sheet_;
    BrandCatalogueMenu menu_;
    SeriesListArea series_;
    ModelListArea models_;
    ConfigValueMaps pending_;
    ConfigValueMaps baseline_;
};

// The single panel, made on first use.
ProjectorConfigDialog& TheProjectorConfigDialog();
// The panel when it was made, else null (tests).
ProjectorConfigDialog* FindProjectorConfigDialog();
// Closes and destroys the panel (the module's end; tests).
void DestroyProjectorConfigDialog();
bool RestoreProjectorConfigLayout(void* layout_data);
bool RegisterProjectorConfigCommand();

}  // namespace cinema
