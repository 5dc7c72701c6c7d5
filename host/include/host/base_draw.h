// The viewport: a view of a document through a camera onto a frame of pixels. Headless, it records every
// drawing call in order, with the drawing state it was made in, so that a test reads what was drawn and the
// painter (view_painter.h) turns it into a picture. A view looks through its scene camera when one is set
// and in the document, else through its own editor camera; tests script either.
//
// Coordinates of drawing calls: after SetMatrix_Matrix(op, m) points are in the frame of m (world for the
// identity); after SetMatrix_Screen they are screen pixels (x right, y down) with z as depth.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "host/camera.h"
#include "host/draw_pass.h"
#include "host/editor_window.h"
#include "host/list_node.h"
#include "host/types.h"

namespace cinema {

class BaseBitmap;
class BaseDocument;
class BaseObject;

// Node type of views.
inline constexpr Int32 kBaseDrawType = 110305;

// View parameters (the view's container): the view shows the plugins' overlays (on for a new view).
inline constexpr Int32 BASEDRAW_SHOW_OVERLAYS = 1072;
// The view's "High Quality Transparency" option (bool; off for a new view).
inline constexpr Int32 BASEDRAW_HQ_TRANSPARENCY = 1070;

// View colours of GetViewColor.
inline constexpr Int32 VIEWCOLOR_HANDLES = 12;
inline constexpr Int32 VIEWCOLOR_ACTIVEHANDLE = 47;

enum class DrawCallKind : Int32 {
    SetMatrixMatrix,
    SetMatrixScreen,
    SetPen,
    SetTransparency,
    SetLightList,
    FlushPolygons,
    LineZOffset,
    SetDepth,
    Line,
    Line2D,
    Polygon,
    Texture,
    HUDText,
};
const char* DrawCallKindName(DrawCallKind kind);

// The drawing state of a view.
struct DrawState {
    bool screen = false;       // screen matrix (else the matrix below)
    Matrix matrix;             // drawing frame to world
    UInt64 matrix_object = 0;  // GUID of the object given with the matrix, 0 for none
    Int32 z_offset = 0;        // depth offset of the matrix (positive: towards the viewer)
    Vector pen{1.0, 1.0, 1.0};
    Int32 transparency = 0;   // 0 opaque; -255..255, the magnitude over 255 is the transparency
    Int32 light_list = 0;     // -1: fills show their own colours unlit; 0: scene lights
    bool depth = true;        // depth test and write
    Int32 line_z_offset = 0;  // depth offset of lines (positive: towards the viewer)
};

// One recorded call. `state` is the state the call drew in (for a state call: the state it made).
struct DrawCall {
    DrawCallKind kind = DrawCallKind::Line;
    DrawState state;
    Int32 count = 0;  // points given (lines 2, polygons 3 or 4, textures up to 4)
    std::array<Vector, 4> points{};
    std::array<Vector, 4> colours{};
    std::array<Vector, 4> normals{};
    std::array<Vector, 4> uvs{};
    Int32 value = 0;  // SetTransparency, SetLightList, LineZOffset, SetDepth (0/1), polygon quad flag (0/1),
                      // line flags, texture alpha mode
    Int32 flags = 0;  // texture flags
    Int32 x = 0, y = 0;  // HUD text position
    String text;
    std::shared_ptr<const BaseBitmap> texture;  // a copy of the bitmap drawn
};

class BaseDraw : public BaseList2D {
public:
    BaseDraw();
    ~BaseDraw() override;

    // The frame in pixels, right and bottom included; (0, 0, 799, 599) for a new view.
    void GetFrame(Int32* left, Int32* top, Int32* right, Int32* bottom) const;
    void SetFrame(Int32 left, Int32 top, Int32 right, Int32 bottom);

    // The view's own camera (a camera object it owns, at the origin looking along +Z).
    BaseObject* GetEditorCamera() const { return editor_camera_.get(); }
    // The scene camera the view looks through when it is an object of `document`, else null.
    BaseObject* GetSceneCamera(const BaseDocument* document) const;
    // Host side: the scene camera (null: back to the editor camera); held by identity, never by address.
    void SetSceneCamera(const BaseObject* camera);
    // The camera the view looks through: the scene camera while it is in the view's document, else the
    // editor camera.
    const BaseObject* GetViewCamera() const;
    // The view camera's global matrix (camera to world) and its projection.
    Matrix GetMg() const;
    CameraProjection GetProjection() const;
    CameraProjectionFrame GetProjectionFrame() const;
    // World to screen (pixels, z = depth along the camera's axis) and back.
    Vector WS(const Vector& world) const;
    Vector SW(const Vector& screen) const;
    // The world size of one screen pixel at a camera depth.
    Float PixelWorldSize(Float depth) const;

    // Drawing state.
    void SetMatrix_Matrix(BaseObject* object, const Matrix& matrix, Int32 z_offset = 0);
    void SetMatrix_Screen(Int32 z_offset = 0);
    void SetPen(const Vector& colour, Int32 flags = 0);
    void SetTransparency(Int32 value);
    Int32 GetTransparency() const { return state_.transparency; }
    // -1: the fills that follow show their given colours unlit; 0: back to the scene's lights.
    void SetLightList(Int32 mode);
    // Ends a run of fills drawn with their own colours: what was queued is drawn before the state changes.
    void FlushPolygons();
    void LineZOffset(Int32 offset);
    void SetDepth(bool enabled);
    const DrawState& GetDrawState() const { return state_; }

    // Drawing. Colours are 0..1 per channel. A polygon is a triangle, or a quadrangle with `quad`; null
    // colours take the pen's. A texture is drawn on `count` points (3 or 4) with colours (null: white),
    // normals and texture coordinates (null: the corners of the picture in order); `alpha` DRAW_ALPHA::NORMAL
    // uses the bitmap's alpha channel; DRAW_TEXTUREFLAGS::INTERPOLATION_NEAREST samples without
    // filtering. HUD text is drawn at a screen position (its top-left corner).
    void DrawLine(const Vector& p1, const Vector& p2, Int32 flags = 0);
    void DrawLine2D(const Vector& p1, const Vector& p2);
    void DrawPolygon(const Vector* points, const Vector* colours, bool quad);
    void DrawTexture(const BaseBitmap* bitmap, const Vector* points, const Vector* colours,
                     const Vector* normals, const Vector* uvs, Int32 count, DRAW_ALPHA alpha,
                     DRAW_TEXTUREFLAGS flags);
    void DrawHUDText(Int32 x, Int32 y, const String& text);

    // Whether the screen point lies within `range` pixels of (x, y) on both axes.
    bool PointInRange(const Vector& screen, Int32 x, Int32 y, Int32 range = 10) const;

    // The host's colours of viewport elements; grey for an unknown identifier.
    Vector GetViewColor(Int32 id) const;
    EditorWindow* GetEditorWindow() { return &window_; }

    // The record. DrawViews clears it before it draws the view; a test may clear it itself.
    const std::vector<DrawCall>& GetDrawLog() const { return log_; }
    void ClearDrawLog();
    // Starts a new drawing: clears the log and resets the drawing state.
    void BeginDrawing();
    // Times the view was drawn by DrawViews.
    Int64 GetDrawCount() const { return draws_; }
    // The log as text, one call per line, to read when a test fails.
    std::string DumpDrawLog() const;

    BaseDocument* GetDocument() const { return document_; }

private:
    friend class BaseDocument;
    friend void DrawView(BaseDocument* document, BaseDraw* view);
    DrawCall& Record(DrawCallKind kind);

    BaseDocument* document_ = nullptr;
    Int32 left_ = 0, top_ = 0, right_ = 799, bottom_ = 599;
    std::unique_ptr<BaseObject> editor_camera_;
    UInt64 scene_camera_ = 0;
    DrawState state_;
    std::vector<DrawCall> log_;
    Int64 draws_ = 0;
    EditorWindow window_;
};

// What the host gives an object's draw call besides the view.
class BaseDrawHelp {
public:
    BaseDrawHelp(BaseDocument* document, BaseDraw* view, BaseObject* object)
        : document_(document), view_(view), object_(object) {}

    BaseDocument* GetDocument() const { return document_; }
    BaseDraw* GetBaseDraw() const { return view_; }
    // The drawn object's global matrix (the identity without an object).
    Matrix GetMg() const;
    // Whether the handle interaction is dragging the drawn object's handles.
    bool IsDraggingHandles() const;

private:
    BaseDocument* document_;
    BaseDraw* view_;
    BaseObject* object_;
};

// Host side: the object whose handles the handle interaction drags (null: none), held by identity.
void SetHandleDragObject(const BaseObject* object);
bool IsHandleDragObject(const BaseObject* object);

// Draws the document in the view: a new drawing (the log cleared), the object pass and the handles pass
// over every object the editor shows (its ObjectData's Draw; not an object with the editor hide bit, nor what
// lies below it), then the scene hooks' draw (the draw pass, in
// order of priority), then the active tool's draw. DrawViews (events.h) draws the views this way.
void DrawView(BaseDocument* document, BaseDraw* view);

}  // namespace cinema
