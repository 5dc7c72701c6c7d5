/*
 * Shows the illuminance under the mouse cursor and places a probe object on a left click.
 * GetCursorInfo picks the surface, measures there and asks for a redraw; Draw then paints the
 * cross and panel from the stored point and result without measuring again. A click picks afresh
 * and inserts the object as one undo step.
 */
#include "projector/illumination/lux_meter_tool.h"

#include <new>

#include "host/description.h"
#include "host/document.h"
#include "host/draw_pass.h"
#include "host/events.h"
#include "host/input_events.h"
#include "projector/illumination/sonde_object.h"
#include "resources/command_icons.h"

namespace cinema {

bool LuxMeterTool::GetCursorInfo(BaseDocument* doc, BaseContainer& data, BaseDraw* view, Float x, Float y,
                                 BaseContainer& result) {
    result.SetInt32(RESULT_CURSOR, MOUSE_CROSS);
    if (!doc || !view) return true;
    // Remembered so that leaving a surface causes one last redraw, which removes the old cross and
    // panel. Further moves over empty space redraw nothing.
    const bool had_point = has_point;
    has_point = false;
    const OcclusionHit hit = measure.PickSurface(doc, view, x, y);
    if (hit.valid) {
        has_point = true;
        point = hit.point;
        measure.MeasureAt(doc, point, true, nullptr);
    }
    if (has_point || had_point) {
        DrawViews(DRAWFLAGS_ONLY_ACTIVE_VIEW | DRAWFLAGS_NO_THREAD | DRAWFLAGS_NO_ANIMATION);
    }
    return true;
}

TOOLDRAW LuxMeterTool::Draw(BaseDocument* doc, BaseContainer& data, BaseDraw* view, BaseDrawHelp*,
                            BaseThread*, TOOLDRAWFLAGS flags) {
    if (flags != TOOLDRAWFLAGS::NONE || !view || !doc || !has_point) return TOOLDRAW::NONE;
    // Must come before DrawHud, since a changed flag marks the panel for the layout that DrawHud
    // performs.
    measure.SetShowFlags(data.GetBool(kLuxMeterShowLux, true), data.GetBool(kLuxMeterShowDistance, true),
                         data.GetBool(kLuxMeterShowPixelSize, true));
    measure.DrawProbeCross(view, point);
    measure.DrawHud(view, point, nullptr);
    return TOOLDRAW::NONE;
}

bool LuxMeterTool::MouseInput(BaseDocument* doc, BaseContainer&, BaseDraw* view, EditorWindow*,
                              const BaseContainer& msg) {
    if (!doc || !view) return true;
    if (msg.GetInt32(BFM_INPUT_CHANNEL) != BFM_INPUT_MOUSELEFT) return true;
    const Float x = msg.GetInt32(BFM_INPUT_X);
    const Float y = msg.GetInt32(BFM_INPUT_Y);
    const OcclusionHit hit = measure.PickSurface(doc, view, x, y);
    if (!hit.valid) return true;
    BaseObject* sonde = BaseObject::Alloc(kSondeObjectId);
    // Leaves before StartUndo, so a failed allocation opens no undo step.
    if (!sonde) return false;
    doc->StartUndo();
    doc->InsertObject(sonde, nullptr, nullptr);
    doc->AddUndo(UNDOTYPE::NEWOBJ, sonde);
    // The object is inserted at the top level without a parent, so its relative position equals
    // the picked world position.
    sonde->SetRelPos(hit.point);
    doc->SetActiveObject(sonde, SELECTION_NEW);
    doc->EndUndo();
    EventAdd();
    return true;
}

void LuxMeterTool::InitDefaultSettings(BaseDocument* doc, BaseContainer& data) {
    data.SetBool(kLuxMeterShowLux, true);
    data.SetBool(kLuxMeterShowDistance, true);
    data.SetBool(kLuxMeterShowPixelSize, true);
    ToolData::InitDefaultSettings(doc, data);
}

bool RegisterLuxMeterTool() {
    auto* tool = new (std::nothrow) LuxMeterTool();
    if (!tool) return false;
    if (!RegisterDescription(kLuxMeterToolId, "toolluxmeter")) {
        // The tool has not yet been handed to the host here, so it must be deleted on this path.
        delete tool;
        return false;
    }
    BaseBitmap* icon = GetCommandIcon(kIconLuxMeter);
    const bool registered = RegisterToolPlugin(kLuxMeterToolId, "Lux Meter", 0, icon, kLuxMeterHelp, tool);
    BaseBitmap::Free(icon);
    return registered;
}

}  // namespace cinema
