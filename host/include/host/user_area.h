// User areas: plugin-drawn regions of the host's windows. Headless, an area draws into a bitmap of its size
// (RedrawArea), which can be read back or saved as PNG.
#pragma once

#include <memory>

#include "host/bitmap.h"
#include "host/clip_map.h"
#include "host/container.h"
#include "host/string.h"
#include "host/types.h"

namespace cinema {

class CDialog;

class GeUserArea {
public:
    GeUserArea();
    virtual ~GeUserArea();
    GeUserArea(const GeUserArea&) = delete;
    GeUserArea& operator=(const GeUserArea&) = delete;

    // Plugin side.
    virtual bool Init() { return true; }
    virtual bool GetMinSize(Int32& width, Int32& height) { return false; }
    virtual void Sized(Int32 width, Int32 height) {}
    // Draws the region (x1, y1)-(x2, y2) of the area, both corners included.
    virtual void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) {}
    virtual bool InputEvent(const BaseContainer& msg) { return false; }

    // Host side: the area's size, and a full redraw into its bitmap (false when the surface can't be made).
    bool SetSize(Int32 width, Int32 height);
    Int32 GetWidth() const { return width_; }
    Int32 GetHeight() const { return height_; }
    bool RedrawArea();
    // The last drawing (empty before the first RedrawArea).
    const BaseBitmap& GetBitmap() const;

    // Drawing calls, effective inside DrawMsg. Colours are 0 to 1 per channel.
    void SetPen(const Vector& colour);
    void FillRectangle(Int32 x1, Int32 y1, Int32 x2, Int32 y2);
    void DrawLine(Int32 x1, Int32 y1, Int32 x2, Int32 y2);
    // The text is drawn on a box of the background colour, as wide as the text and one font height tall.
    void SetTextColours(const Vector& text, const Vector& background);
    void DrawText(const String& text, Int32 x, Int32 y, Int32 flags = 0);
    void DrawBitmap(const BaseBitmap& bitmap, Int32 x, Int32 y, Int32 width, Int32 height);

    // Hands a message to the dialog the area is attached to; false when it is attached to none.
    bool SendParentMessage(const BaseContainer& msg);
    // Asks for a redraw: counted, and drawn at once when the area has a size.
    void Redraw();
    Int32 RedrawRequests() const { return redraw_requests_; }
    // Host side: the dialog the area is attached to (set by CDialog::AttachUserArea).
    CDialog* GetDialog() const { return dialog_; }
    void SetDialog(CDialog* dialog) { dialog_ = dialog; }

    // Measurement in the area's current font; also outside DrawMsg.
    Int32 MeasureTextWidth(const String& text) const;
    Int32 FontHeight() const;

private:
    void UsePen(const Vector& colour);

    Int32 width_ = 0;
    Int32 height_ = 0;
    std::unique_ptr<GeClipMap> canvas_;
    Vector pen_;
    Vector text_colour_{1.0, 1.0, 1.0};
    Vector text_background_;
    CDialog* dialog_ = nullptr;
    Int32 redraw_requests_ = 0;
};

}  // namespace cinema
