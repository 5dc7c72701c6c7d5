// The custom GUIs of the three attribute-manager data types: the GUI-data classes the host registers, the GUI
// sub-dialogs that receive a value over the selected objects, and the user area each GUI hosts with its copy
// of the datum and the several flag.
#pragma once

#include <new>

#include "host/custom_gui.h"
#include "host/user_area.h"
#include "ui/gui/gui_data_types.h"
#include "ui/gui/info_sheet_model.h"

namespace cinema {

inline constexpr Int32 kGadgetUserAreaId = 1000;
inline constexpr Int32 kInfoSheetGuiWidth = 380;
inline constexpr Int32 kCalcBlockGuiWidth = 150;
inline constexpr Int32 kCalcBlockGuiHeight = 192;
inline constexpr Int32 kTrScaleGuiWidth = 150;
inline constexpr Int32 kTrScaleGuiHeight = 72;

class CalcBlockCustomGui;
class TrScaleCustomGui;

// Holds the info-sheet model and rebuilds it from its inputs.
class InfoSheetUserArea : public GeUserArea {
public:
    // Stores the inputs, rebuilds and redraws; when the content height changed, tells the parent (fLAY) and
    // answers true.
    bool SetValues(Int32 projector_id, Int32 lens_id, Int32 frame_choice, bool several);
    // Rebuilds the content from the inputs, the lens-loss preference and the current catalogue.
    void Rebuild();
    // The panel height the content needs.
    Int32 ContentHeight() const;

    const InfoSheetModel& Model() const { return model_; }

private:
    InfoSheetModel model_;
};

// Holds the value of a calculation block or throw-ratio scale and the several flag; the area reports edits
// through `gui` and the gadget id.
template <typename Record, typename Gui>
class RecordUserArea : public GeUserArea {
public:
    Record value;
    bool several = false;
    Gui* gui = nullptr;
    Int32 gadget_id = 0;
};

class CalcBlockUserArea : public RecordUserArea<CalcBlockData, CalcBlockCustomGui> {};
class TrScaleUserArea : public RecordUserArea<TrScaleData, TrScaleCustomGui> {};

class InfoSheetCustomGui : public iCustomGui {
public:
    using iCustomGui::iCustomGui;
    bool CreateLayout() override;
    bool InitValues() override;
    Int32 CustomGuiWidth() override { return kInfoSheetGuiWidth; }
    Int32 CustomGuiHeight() override { return area_.ContentHeight(); }
    bool SetData(const TriState<GeData>& value) override;
    TriState<GeData> GetData() override;

    const InfoSheetData& Datum() const { return datum_; }
    bool Several() const { return several_; }
    InfoSheetUserArea& UserArea() { return area_; }

private:
    InfoSheetUserArea area_;
    InfoSheetData datum_;
    bool several_ = false;
};

// Border space 0, one user-area gadget (1000) scaled and fitted both ways, the area attached to it.
void LayOutGadgetUserArea(iCustomGui& gui, GeUserArea& area);

// The GUI of a data type whose user area takes the record and the several flag as they are (calculation
// block, throw-ratio scale); the area reports edits through its `gui` and `gadget_id`.
template <typename Self, typename Record, typename Area, Int32 TypeId, Int32 Width, Int32 Height>
class RecordCustomGui : public iCustomGui {
public:
    using iCustomGui::iCustomGui;
    bool CreateLayout() override {
        LayOutGadgetUserArea(*this, area_);
        area_.gui = static_cast<Self*>(this);
        area_.gadget_id = kGadgetUserAreaId;
        return true;
    }
    bool InitValues() override {
        PushToArea();
        return true;
    }
    Int32 CustomGuiWidth() override { return Width; }
    Int32 CustomGuiHeight() override { return Height; }
    bool SetData(const TriState<GeData>& value) override {
        if (const Record* record = GetCustomRecord<Record>(value.GetValue(), TypeId)) datum_ = *record;
        several_ = value.GetState() == 1;
        PushToArea();
        return true;
    }
    TriState<GeData> GetData() override {
        TriState<GeData> value;
        value.Add(GeData(TypeId, datum_));
        if (several_) value.SetSeveral(true);
        return value;
    }

    const Record& Datum() const { return datum_; }
    bool Several() const { return several_; }
    Area& UserArea() { return area_; }

protected:
    void PushToArea() {
        area_.value = datum_;
        area_.several = several_;
        area_.Redraw();
    }

    Area area_;
    Record datum_;
    bool several_ = false;
};

class CalcBlockCustomGui final
    : public RecordCustomGui<CalcBlockCustomGui, CalcBlockData, CalcBlockUserArea, kCalcBlockDataTypeId,
                             kCalcBlockGuiWidth, kCalcBlockGuiHeight> {
public:
    using RecordCustomGui::RecordCustomGui;
};

class TrScaleCustomGui final
    : public RecordCustomGui<TrScaleCustomGui, TrScaleData, TrScaleUserArea, kTrScaleDataTypeId,
                             kTrScaleGuiWidth, kTrScaleGuiHeight> {
public:
    using RecordCustomGui::RecordCustomGui;
};

// The operations shared by the three GUI-data classes: GUI objects of `Gui`, showing the data type `TypeId`.
template <typename Gui, Int32 TypeId>
class GadgetGuiData : public CustomGuiData {
public:
    CDialog* Alloc(const BaseContainer& settings) override { return new (std::nothrow) Gui(settings, this); }
    void Free(CDialog* dialog, void* user_data) override {
        if (dialog && user_data) delete static_cast<iCustomGui*>(user_data);
    }
    Int32 GetResourceDataType(const Int32*& table) const override {
        table = kTypes;
        return 1;
    }

private:
    static constexpr Int32 kTypes[1] = {TypeId};
};

class InfoSheetGuiData final : public GadgetGuiData<InfoSheetCustomGui, kInfoSheetDataTypeId> {
public:
    Int32 GetId() const override { return kInfoSheetGuiId; }
    const char* GetResourceSym() const override { return "QZINFOSHEETGUI"; }
};

class CalcBlockGuiData final : public GadgetGuiData<CalcBlockCustomGui, kCalcBlockDataTypeId> {
public:
    Int32 GetId() const override { return kCalcBlockGuiId; }
    const char* GetResourceSym() const override { return "QZCALCBLOCKGUI"; }
};

class TrScaleGuiData final : public GadgetGuiData<TrScaleCustomGui, kTrScaleDataTypeId> {
public:
    Int32 GetId() const override { return kTrScaleGuiId; }
    const char* GetResourceSym() const override { return "QZTRSCALEGUI"; }
};

}  // namespace cinema
