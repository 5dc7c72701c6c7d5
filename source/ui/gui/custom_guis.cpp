#include "ui/gui/custom_guis.h"

#include <memory>

#include "database_access.h"
#include "preferences.h"

namespace cinema {

namespace {

constexpr Int32 kSeveralHeight = 90;

}  // namespace

void LayOutGadgetUserArea(iCustomGui& gui, GeUserArea& area) {
    gui.GroupBorderSpace(0, 0, 0, 0);
    gui.AddUserArea(kGadgetUserAreaId, BFH_SCALEFIT | BFV_SCALEFIT);
    gui.AttachUserArea(area, kGadgetUserAreaId, USERAREAFLAGS_COREMESSAGE);
}

bool InfoSheetUserArea::SetValues(Int32 projector_id, Int32 lens_id, Int32 frame_choice, bool several) {
    const Int32 before = ContentHeight();
    model_.id_projector = projector_id;
    model_.id_lens = lens_id;
    model_.frame_id = frame_choice;
    model_.different_models = several;
    Rebuild();
    const bool changed = ContentHeight() != before;
    if (changed) SendParentMessage(BaseContainer(BFM_LAYOUT_CHANGED));
    Redraw();
    return changed;
}

void InfoSheetUserArea::Rebuild() {
    model_.ClearContent();
    model_.loss_shown = ProjectorPreferences::LensLossPreference();
    if (model_.different_models) return;
    if (model_.id_projector < 1) {
        model_.empty_reason = String("No model selected -- this projector is not from the database.");
        return;
    }
    const std::shared_ptr<common_ketra::ProjectorDatabase> catalogue = AcquireProjectorDatabase();
    if (catalogue) {
        BuildInfoSheetModel(model_, *catalogue);
    } else {
        model_.empty_reason = String("The projector database is not loaded.");
    }
}

Int32 InfoSheetUserArea::ContentHeight() const {
    if (model_.different_models || model_.sections.empty()) return kSeveralHeight;
    Int32 height = 44;
    for (const InfoSheetSection& section : model_.sections) {
        const Int32 rows = static_cast<Int32>((section.cells.size() + 1) / 2);
        height += 19 + 38 * rows;
    }
    return height + 6;
}

bool InfoSheetCustomGui::CreateLayout() {
    LayOutGadgetUserArea(*this, area_);
    return true;
}

bool InfoSheetCustomGui::InitValues() {
    area_.SetValues(datum_.projector_id, datum_.lens_id, datum_.frame_choice, several_);
    return true;
}

bool InfoSheetCustomGui::SetData(const TriState<GeData>& value) {
    if (const auto* record = GetCustomRecord<InfoSheetData>(value.GetValue(), kInfoSheetDataTypeId)) {
        datum_ = *record;
    }
    several_ = value.GetState() == 1;
    if (area_.SetValues(datum_.projector_id, datum_.lens_id, datum_.frame_choice, several_)) {
        SendParentMessage(BaseContainer(BFM_LAYOUT_CHANGED));
    }
    return true;
}

TriState<GeData> InfoSheetCustomGui::GetData() {
    TriState<GeData> value;
    value.Add(GeData(kInfoSheetDataTypeId, datum_));
    if (several_) value.SetSeveral(true);
    return value;
}

}  // namespace cinema
