// User areas: plugin-drawn regions of the host's windows. Headless, an area draws into a bitmap of its size
// (RedrawArea), which can be read back or saved as PNG; its timer is ticked by the host clock (the
// main-thread timers of jobs.h), and one area of the process holds the keyboard focus.
#pragma once

#include <memory>
#include <vector>

#include "host/bitmap.h"
#include "host/clip_map.h"
#include "host/container.h"
#include "host/mouse_drag.h"
#include "host/string.h"
#include "host/types.h"

namespace cinema {

class CDialog;
struct UserAreaTimer;

// The host's interface fonts by identifier, each a size of the bundled font's regular or bold face. An area
// starts with the default font.
inline constexpr Int32 FONT_DEFAULT = 0;   // 14 pixels
inline constexpr Int32 FONT_STANDARD = 1;  // 12 pixels
inline constexpr Int32 FONT_BOLD = 2;      // 12 pixels, the standard size, bold
inline constexpr Int32 FONT_LABEL = 4;     // 11 pixels
inline constexpr Int32 FONT_STRONG = 5;    // 14 pixels, bold
inline constexpr Int32 FONT_CAPTION = 7;   // 10 pixels

// The interface scale: every interface font, dialog gadget and asked window size is drawn this many times
// its standard size. It is read once from the environment variable HALYX_INTERFACE_SCALE (a number from 1
// to 4; 1 without it, and with a warning for a value that does not read).
Float InterfaceScale();
// A length of the dialogs' gadgets at the interface scale (rounded; at least 1 for a positive length).
Int32 InterfaceLength(Int32 pixels);
// The pixel height of the interface font (FONT_DEFAULT for an unknown identifier).
Float InterfaceFontHeight(Int32 font_id);

// Test hooks: the interface scale from now on (0 or less: the environment's again); the pixel height of a
// font from now on (0 or less: its standard height again); ResetFontPixelHeightsForTest restores every
// standard height.
void SetInterfaceScaleForTest(Float scale);
void SetFontPixelHeightForTest(Int32 font_id, Float pixels);
void ResetFontPixelHeightsForTest();

// A text an area drew, as the host recorded it: where it starts, its extent (its width and the font's
// height), and the box it was drawn into (the clipping region named for it, else the whole area), all in
// the area's pixels. A text that a later fill or text covers whole is no longer shown.
struct DrawnText {
    String text;
    Int32 x = 0;
    Int32 y = 0;
    Int32 font = 0;
    Vector colour;
    Vector background;
    bool transparent = false;
    Int32 width = 0;
    Int32 height = 0;
    Int32 box_x = 0;
    Int32 box_y = 0;
    Int32 box_width = 0;
    Int32 box_height = 0;
    bool covered = false;
};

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
    virtual bool InitValues() { return true; }
    // Called every period set by SetTimer.
    virtual void Timer(const BaseContainer& msg) {}
    // Messages of the area's window (the cursor request among them); the default handling takes none and
    // answers 0.
    virtual Int32 Message(const BaseContainer& msg, BaseContainer& result) { return 0; }
    // Core messages, for areas attached with USERAREAFLAGS_COREMESSAGE.
    virtual bool CoreMessage(Int32 id, const BaseContainer& msg) { return true; }

    // Host side: the area's size, and a full redraw into its bitmap (false when the surface can't be made).
    bool SetSize(Int32 width, Int32 height);
    Int32 GetWidth() const { return width_; }
    Int32 GetHeight() const { return height_; }
    bool RedrawArea();
    // The last drawing (empty before the first RedrawArea).
    const BaseBitmap& GetBitmap() const;
    // The texts of the last drawing, in the order they were drawn.
    const std::vector<DrawnText>& DrawnTexts() const { return drawn_texts_; }

    // Drawing calls, effective inside DrawMsg. Colours are 0 to 1 per channel.
    void SetPen(const Vector& colour);
    void FillRectangle(Int32 x1, Int32 y1, Int32 x2, Int32 y2);
    void DrawLine(Int32 x1, Int32 y1, Int32 x2, Int32 y2);
    // Ellipses in the pen colour by centre pixel and radii: the pixels (x, y) with
    // ((x - cx) / rx)^2 + ((y - cy) / ry)^2 <= 1, all of them or only those on the edge (line width 1).
    // Nothing for a radius of 0 or less.
    void FillEllipseAt(Float cx, Float cy, Float rx, Float ry);
    void StrokeEllipseAt(Float cx, Float cy, Float rx, Float ry);
    // The text is drawn on a box of the background colour, as wide as the text and one font height tall.
    void SetTextColours(const Vector& text, const Vector& background);
    // The background as an interface colour; kColourTransparent draws the text without a box.
    void SetTextColours(const Vector& text, Int32 background_colour_id);
    // The font for texts drawn and measured from now on (FONT_DEFAULT for an unknown identifier).
    void DrawSetFont(Int32 font_id);
    // Asks for the drawing to be shown only once it is complete; headless, every drawing is, and the
    // request is recorded for the drawing under way.
    bool OffScreenOn();
    bool IsOffScreenOn() const { return off_screen_; }
    void DrawText(const String& text, Int32 x, Int32 y, Int32 flags = 0);
    // Draws the bitmap scaled into the box; a clip map's bitmap brings the texts the map drew (those no
    // later fill covered), placed as the bitmap is, each in the box of the clip it was drawn in. Where that
    // clip reaches the map's edge, the area's box bounds it instead: the clipping region set while the
    // bitmap is drawn (the whole document of a view that scrolls), else the area.
    void DrawBitmap(const BaseBitmap& bitmap, Int32 x, Int32 y, Int32 width, Int32 height);
    // Limits fills, lines, ellipses, texts and bitmaps to the rectangle of the size at (x, y), within the
    // area (a size of 0 or less draws nothing); a new one replaces the last. Every drawing starts unclipped.
    // The rectangle, as named, is the box of the texts drawn in it.
    void SetClippingRegion(Int32 x, Int32 y, Int32 width, Int32 height);
    void ClearClippingRegion();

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

    // An interface colour of the host (0 to 255 per channel); false when the host has none of that id.
    bool GetColorRGB(Int32 colour_id, Int32& r, Int32& g, Int32& b) const;

    // Calls Timer every `milliseconds` of host clock time from now; 0 or less stops the timer.
    void SetTimer(Int32 milliseconds);

    // The pointer state (see GetInputState of input_events.h); positions in window pixels.
    bool GetInputState(Int32 device, Int32 channel, BaseContainer& result) const;
    // Window pixels to the area's own pixels.
    void Global2Local(Int32* x, Int32* y) const;
    void Screen2Local(Int32* x, Int32* y) const { Global2Local(x, y); }
    // The area's own pixels to window pixels (the screen's, headless).
    void Local2Global(Int32* x, Int32* y) const;

    // A drag loop of a mouse button from the area position: each step polls the pointer (GetInputState,
    // walking the scripted pointer path) and answers CONTINUE with the movement since the previous step
    // (the keyboard qualifier in `channels`, BFM_INPUT_QUALIFIER, when given), ESCAPE when Escape is down,
    // or FINISHED once the button is released or the pointer cannot be read. A drag that ended answers
    // FINISHED to further steps. MouseDragEnd answers ESCAPE after an escaped drag, else FINISHED.
    void MouseDragStart(Int32 button, Float x, Float y, Int32 flags);
    MOUSEDRAGRESULT MouseDrag(Float* dx, Float* dy, BaseContainer* channels);
    MOUSEDRAGRESULT MouseDragEnd();
    // Host side: where the area's top-left pixel sits in its window.
    void SetScreenPosition(Int32 x, Int32 y);

    // Whether the area holds the keyboard focus.
    bool HasFocus() const;
    // Host side: gives the focus to the area (null: to none).
    static void SetKeyboardFocus(GeUserArea* area);
    static GeUserArea* KeyboardFocus();

private:
    void UsePen(const Vector& colour);
    void ApplyFont() const;

    Int32 width_ = 0;
    Int32 height_ = 0;
    std::unique_ptr<GeClipMap> canvas_;
    Vector pen_;
    Vector text_colour_{1.0, 1.0, 1.0};
    Vector text_background_;
    CDialog* dialog_ = nullptr;
    Int32 redraw_requests_ = 0;
    bool text_transparent_ = false;
    Int32 font_ = FONT_DEFAULT;
    std::vector<DrawnText> drawn_texts_;
    bool boxed_ = false;  // a clipping region is set: the box of the texts drawn now
    Int32 box_x_ = 0, box_y_ = 0, box_width_ = 0, box_height_ = 0;
    bool off_screen_ = false;
    bool drawing_ = false;
    Int32 screen_x_ = 0;
    Int32 screen_y_ = 0;
    std::shared_ptr<UserAreaTimer> timer_;
    Int32 drag_button_ = 0;
    bool drag_escaped_ = false;
    Float drag_x_ = 0.0;
    Float drag_y_ = 0.0;
};

}  // namespace cinema
