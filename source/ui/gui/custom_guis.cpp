/*
 * Moves the info sheet's datum and several flag between the host's tri-state value and the user
 * area that shows them, and lays out the single gadget filling a custom GUI.
 */
#include "ui/gui/custom_guis.h"

namespace cinema {

void LayOutGadgetUserArea(iCustomGui& gui, GeUserArea& area) {
    gui.GroupBorderSpace(0, 0, 0, 0);
    gui.AddUserArea(kGadgetUserAreaId, BFH_SCALEFIT | BFV_SCALEFIT);
    gui.AttachUserArea(area, kGadgetUserAreaId, USERAREAFLAGS_COREMESSAGE);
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
    // When no record comes back, the previous datum stays, yet the several flag is still
    // refreshed.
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
    // The datum is added only once, so the several state has to be set explicitly.
    if (several_) value.SetSeveral(true);
    return value;
}

}  // namespace cinema
