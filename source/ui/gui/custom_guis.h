// The custom GUIs of the three attribute-manager data types: the GUI-data classes the host registers, the GUI
// sub-dialogs that receive a value over the selected objects, and the user area each GUI hosts with its copy
// of the datum and the several flag.
#pragma once

#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/custom_gui.h"
#include "host/user_area.h"
#include "resources/gui_data_types.h"
#include "ui/gui/gadget_drawing.h"
#include "ui/gui/gadget_input.h"
#include "ui/gui/info_sheet_model.h"
#include "ui/gui/inline_text_edit.h"

namespace cinema {

inline constexpr Int32 kGadgetUserAreaId = 1000;
inline constexpr Int32 kInfoSheetGuiWidth = 380;
inline constexpr Int32 kCalcBlockGuiWidth = 150;
inline constexpr Int32 kCalcBlockGuiHeight = 192;
inline constexpr Int32 kTrScaleGuiWidth = 150;
inline constexpr Int32 kTrScaleGuiHeight = 72;

class CalcBlockCustomGui;
class TrScaleCustomGui;

// Holds the info-sheet model, rebuilds it from its inputs, the preferences, the selected projectors and the
// catalogue, and draws it. It takes no input.
class InfoSheetUserArea : public GeUserArea {
public:
    bool Init() override { return true; }
    bool InitValues() override { return true; }
    // 320 x the content height.
    bool GetMinSize(Int32& width, Int32& height) override;
    void Sized(Int32 width, Int32 height) override {}
    void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
    bool InputEvent(const BaseContainer& msg) override { return false; }
    bool CoreMessage(Int32 id, const BaseContainer& msg) override { return true; }
    void Timer(const BaseContainer& msg) override {}

    // Stores the inputs, rebuilds and redraws; when the content height changed, tells the parent (fLAY) and
    // answers true.
    bool SetValues(Int32 projector_id, Int32 lens_id, Int32 frame_choice, bool several);
    // Rebuilds the content from the inputs, the lens-loss preference, the selection and the current
    // catalogue.
    void Rebuild();
    // The throw ratio of the last selected projector of the sheet's model and lens, and whether those
    // projectors' throw ratios differ by more than 1e-6.
    std::pair<Float, bool> SelectedThrowRatio() const;
    // True when every selected projector of the sheet's model and lens (at least one) has quad-pixel drive
    // on.
    bool SelectedQuadPixel() const;
    // The panel height the content needs.
    Int32 ContentHeight() const;
    // Whether the loss preference, the live throw ratio, live several or quad pixel differ from the inputs
    // of the last rebuild.
    bool SignatureChanged() const;

    const InfoSheetModel& Model() const { return model_; }

private:
    InfoSheetModel model_;
};

// Holds the value of a calculation block or throw-ratio scale and the several flag; the area reports edits
// through `gui` and the gadget id. Both areas have a self-drawn text field, whose caret and focus state live
// here, and a 60 ms timer.
template <typename Record, typename Gui, Int32 MinWidth, Int32 MinHeight>
class RecordUserArea : public GeUserArea {
public:
    // Starts the field's timer.
    bool Init() override {
        SetTimer(kGadgetTimerMs);
        return true;
    }
    bool GetMinSize(Int32& width, Int32& height) override {
        width = MinWidth;
        height = MinHeight;
        return true;
    }

    Record value;
    bool several = false;
    Gui* gui = nullptr;
    Int32 gadget_id = 0;
    bool caretVisible = false;
    bool hadFocus = false;
    Int32 blinkCount = 0;

protected:
    // A timer tick while the field is edited: notes the keyboard focus, commits through `commit` when the
    // focus was lost after having been had, and otherwise blinks the caret.
    template <typename Commit>
    void TickOpenEdit(Commit commit) {
        if (HasFocus()) {
            hadFocus = true;
        } else if (hadFocus) {
            commit();
            return;
        }
        if (AdvanceCaretBlink(blinkCount, caretVisible)) Redraw();
    }
};

// The calculation block: tabs for the quantity to honour, the input field (arrows, drag, typed value) and the
// table of the scene's values beside the honoured ones. Edits go through the GUI's SetMode and SetValue.
class CalcBlockUserArea
    : public RecordUserArea<CalcBlockData, CalcBlockCustomGui, kCalcBlockGuiWidth, kCalcBlockGuiHeight> {
public:
    void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
    bool InputEvent(const BaseContainer& msg) override;
    // Caret blink and commit on focus loss while editing; hover tracking otherwise.
    void Timer(const BaseContainer& msg) override;
    // The horizontal-arrows cursor over the idle input field.
    Int32 Message(const BaseContainer& msg, BaseContainer& result) override;

    // Edits the input value of the mode index (0 to 3): the whole formatted value selected.
    void BeginEdit(Int32 mode_index);
    // Parses the text (a comma taken as a point) and sets the value when it holds a digit; ends the edit.
    void CommitEdit();
    void CancelEdit();

    Int32 labelWidth = 0;
    bool hover = false;
    bool editing = false;
    Int32 editColumn = -1;
    Int32 caret = 0;
    Int32 anchor = 0;
    std::string editText;
    std::vector<Int32> caretX;

private:
    bool KeyInput(Int32 key, Int32 qualifiers, const std::string& typed);
    bool MouseInput(Int32 x, Int32 y, bool double_click);
    void TypeCharacter(char c);
    void EndEdit();
    void DrawField(Int32 field_x, Int32 field_w, const Vector& ink);
    void DrawTable(Int32 field_x, const Vector& background, const Vector& text);
    // The mode index the drawing and input use (the datum's mode, kept within 1 to 4).
    Int32 ModeIndex() const;
};

// The throw-ratio scale: the lens windows on a logarithmic throw-ratio axis, the marker at the current
// ratio, the graduation, the label and the ratio field. An editable scale takes drags and typed ratios
// through the GUI's SetValue.
class TrScaleUserArea
    : public RecordUserArea<TrScaleData, TrScaleCustomGui, kTrScaleGuiWidth, kTrScaleGuiHeight> {
public:
    void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
    bool InputEvent(const BaseContainer& msg) override;
    // Caret blink and commit on focus loss while editing.
    void Timer(const BaseContainer& msg) override;
    // The horizontal-arrows cursor over the band of an editable, idle scale.
    Int32 Message(const BaseContainer& msg, BaseContainer& result) override;

    void BeginEdit();
    // Sets the typed ratio when the text changed, holds a digit and parses above 0; ends the edit.
    void CommitEdit();
    void CancelEdit();

    // The x of the ratio on the scale, and the ratio of an x.
    Int32 RatioToX(Float ratio) const;
    Float XToRatio(Int32 x) const;

    InlineTextEdit edit;
    std::string editStartText;
    std::vector<Int32> caretX;
    Int32 pendingClickX = -1;

private:
    bool KeyInput(Int32 key, Int32 qualifiers, const std::string& typed);
    bool MouseInput(Int32 x, Int32 y, bool double_click, Int32 qualifiers);
    void PlaceCaret(Int32 x, bool extend);
    void EndEdit();
    // Whether a decimal separator may go in: the text outside the selection holds none.
    bool SeparatorAllowed() const;
    void DrawNumberField(const GadgetPalette& p, bool editable);
    void DrawEditContent(const Vector& field, const Vector& bright);
    void DrawScale(const GadgetPalette& p, bool editable);
    void DrawGraduation(const GadgetPalette& p);
};

class InfoSheetCustomGui : public iCustomGui {
public:
    using iCustomGui::iCustomGui;
    bool CreateLayout() override;
    bool InitValues() override;
    // On EVMSG_CHANGE: rebuilds and relays out when the selection's signature changed.
    bool CoreMessage(Int32 id, const BaseContainer& msg) override;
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
    // The action message to the parent: the GUI's id, the whole datum and, when given, the in-drag flag.
    void SendAction(std::optional<bool> in_drag) {
        BaseContainer msg(BFM_ACTION);
        msg.SetInt32(BFM_ACTION_ID, GetId());
        msg.SetData(BFM_ACTION_VALUE, GeData(TypeId, datum_));
        if (in_drag) msg.SetInt32(BFM_ACTION_INDRAG, *in_drag ? 1 : 0);
        SendParentMessage(msg);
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
    // Switches the input mode (1 to 4) unless several values are shown or it is the current one.
    void SetMode(Int32 mode);
    // Floors the value and stores it as the input value of the mode index; ignored while several values
    // are shown.
    void SetValue(Int32 mode_index, Float value, bool in_drag);
};

class TrScaleCustomGui final
    : public RecordCustomGui<TrScaleCustomGui, TrScaleData, TrScaleUserArea, kTrScaleDataTypeId,
                             kTrScaleGuiWidth, kTrScaleGuiHeight> {
public:
    using RecordCustomGui::RecordCustomGui;
    // Sets the ratio (0.001 at least) and leaves the several state; a drag update is ignored while several
    // values are shown.
    void SetValue(Float ratio, bool in_drag);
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
