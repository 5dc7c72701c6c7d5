// "Lux Meter": a viewport tool. Hovering a surface picks the point under the cursor, measures the lux each
// projector casts there and shows the marker cross and the lux panel; a left click on a surface adds a
// selected "Sonde" at that point, as one undo step.
#pragma once

#include "host/plugins.h"
#include "host/tools.h"
#include "projector/illumination/lux_measure.h"

namespace cinema {

inline constexpr Int32 kLuxMeterToolId = 1069640;
inline constexpr const char* kLuxMeterHelp =
    "Hover a surface to list the projectors lighting that point; left-click to add a Sonde there";

// Tool settings, all bools; an absent entry counts as on.
enum LuxMeterSetting : Int32 {
    kLuxMeterShowLux = 1002,
    kLuxMeterShowDistance = 1003,
    kLuxMeterShowPixelSize = 1004,
};

class LuxMeterTool : public ToolData {
public:
    bool MouseInput(BaseDocument* doc, BaseContainer& data, BaseDraw* view, EditorWindow* window,
                    const BaseContainer& msg) override;
    TOOLDRAW Draw(BaseDocument* doc, BaseContainer& data, BaseDraw* view, BaseDrawHelp* help,
                  BaseThread* thread, TOOLDRAWFLAGS flags) override;
    bool GetCursorInfo(BaseDocument* doc, BaseContainer& data, BaseDraw* view, Float x, Float y,
                       BaseContainer& result) override;
    String GetResourceSymbol() const override { return String("toolluxmeter"); }
    Int32 GetState(BaseDocument* doc) override { return CMD_ENABLED; }
    void InitDefaultSettings(BaseDocument* doc, BaseContainer& data) override;
    Int32 GetToolPluginId() const override { return kLuxMeterToolId; }

    LuxSceneMeasure measure;
    bool has_point = false;
    Vector point;
};

bool RegisterLuxMeterTool();

}  // namespace cinema
