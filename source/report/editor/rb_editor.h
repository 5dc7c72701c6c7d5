// The report editor: one immediate-mode editor painted whole into the report window's canvas. Every paint
// draws the top bar and one of two views (the Edit view: the report as one sheet edited in place; the Pages
// view: the printed A4 pages one under the other) from the model, and registers every clickable place as a
// hit area for the input side. The editor holds non-owning pointers to the window's model and reaches the
// window only through RbEditorHost. Main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "report/rb_canvas.h"
#include "report/rb_flow.h"
#include "report/rb_model.h"
#include "report/rb_page_items.h"
#include "report/rb_pagination.h"

namespace cinema {

class BaseBitmap;
class BaseContainer;
class RbRenderCache;

// The 19 colours of the editor's theme; the dark values stand unless the host's background is light.
struct RbPalette {
    std::array<RbColour, 19> colours{};

    // The dark values.
    void InitDark();
    // The dark values, or the light palette over the host's interface colours 1000 and 1003.
    void InitFromHost();
    const RbColour& operator[](std::size_t i) const { return colours[i]; }

    bool operator==(const RbPalette&) const = default;
};

// The palette over a background A and a text colour B (0..1): dark while A's channels sum below 1.5.
RbPalette RbPaletteFor(const RbColour& background, const RbColour& text);

// The on-page greys that stand outside the theme: the hover outline and the placeholders of on-page
// fields, and the fill of a field while it is edited. The sheet is kRbPageColour.
inline constexpr RbColour kRbHoverGrey = kRbRuleGrey;
inline constexpr RbColour kRbWhite{1.0, 1.0, 1.0};

// The window's side of the editor.
class RbEditorHost {
public:
    virtual ~RbEditorHost() = default;
    // The report changed: that block (-1: no single block) needs new pictures, a layout and a save.
    virtual void ReportChanged(Int32 block_id) = 0;
    // Host actions 0 to 4: demo content, capture again, queue all frames, export, queue one block.
    virtual void Action(Int32 kind, Int32 block_id) = 0;
    virtual void FocusEditor() = 0;
    // Shows a popup menu at the mouse; answers the chosen entry's id.
    virtual Int32 ShowPopupMenu(const BaseContainer& menu) = 0;
    // Tells the user why an input was refused.
    virtual void ShowMessage(const std::string& text) = 0;
};

// The look of the next text field or text area; its painter takes it and resets it.
struct RbFieldStyle {
    bool active = false;
    double size = 0.0;
    Int32 style = 0;
    double line_factor = 1.55;
    RbColour colour;
};

// Field kinds: 1 title, 2 venue, 3 client, 4 dates, 5 version, 6 summary, 7 section title, 8 block text,
// 9 block caption; 0 no field.
enum RbFieldKind : Int32 {
    kRbFieldNone = 0,
    kRbFieldTitle = 1,
    kRbFieldPlace = 2,
    kRbFieldClient = 3,
    kRbFieldDates = 4,
    kRbFieldVersion = 5,
    kRbFieldSummary = 6,
    kRbFieldSectionTitle = 7,
    kRbFieldBlockText = 8,
    kRbFieldBlockCaption = 9,
};

struct RbFieldRef {
    Int32 kind = kRbFieldNone;
    Int32 section_id = 0;
    Int32 block_id = 0;

    bool operator==(const RbFieldRef&) const = default;
};

enum RbHitKind : Int32 {
    kRbHitButton = 0,
    kRbHitTextField = 1,
    kRbHitDropdown = 2,
    kRbHitCheckbox = 3,
    kRbHitLayoutChoice = 4,
    kRbHitEditScroll = 5,
    kRbHitPagesScroll = 6,
};

// The editor's operations that its painters register, by the ids its hit areas carry.
enum RbEditorOp : Int32 {
    kRbOpNone = 0,
    kRbOpDemo = 1,
    kRbOpReload = 2,
    kRbOpRenderAll = 3,
    kRbOpExport = 4,
    kRbOpSectionUp = 5,
    kRbOpSectionDown = 6,
    kRbOpSectionRemove = 7,
    kRbOpBlockRemove = 8,
    kRbOpAddText = 9,
    kRbOpAddRender = 10,
    kRbOpAddTable = 11,
    kRbOpAddAllVps = 12,
    kRbOpRenderBlock = 13,
    kRbOpLayout = 14,
    kRbOpPattern = 15,
    kRbOpAllPattern = 16,
    kRbOpQuality = 17,  // 17 to 21: drop-downs, applied through their menus
    kRbOpRatio = 18,
    kRbOpCamera = 19,
    kRbOpVpCols = 20,
    kRbOpSource = 21,
    kRbOpSolo = 22,
    kRbOpAllSolo = 23,
    kRbOpModeEdit = 24,
    kRbOpModePages = 25,
    kRbOpSectionBreak = 26,
    kRbOpBlockSelect = 27,
    kRbOpBlockUp = 28,
    kRbOpBlockDown = 29,
    kRbOpHeaderAdd = 30,
    kRbOpHeaderRemove = 31,
    kRbOpAddSection = 32,  // arg 0 at the end, 1 at the top, 2 on a new page at the end, 3 at the top
    kRbOpExpandStacks = 33,
    kRbOpFlagRange = 34,
};

// The operation's name ("sec_up", "add_page_top", ...); op 32 is named by its arg. Empty for none or an
// unknown op.
std::string RbOpName(Int32 op, Int32 arg = 0);

// Host actions asked through RbEditorHost::Action.
enum RbEditorAction : Int32 {
    kRbActionDemo = 0,
    kRbActionReload = 1,
    kRbActionRenderAll = 2,
    kRbActionExport = 3,
    kRbActionRenderBlock = 4,
};

// The render panel of a block with frames: its button label and status line, from whether the block's
// frames are queued, the time its last render finished (empty: never), its frame count and quality name.
struct RbRenderPanelText {
    std::string label;
    std::string status;
};
RbRenderPanelText RbRenderPanelState(bool queued, const std::string& rendered_at, Int32 frames,
                                     const std::string& quality);

// A field holds at most this many bytes; a typed or pasted text that would pass it is refused whole.
inline constexpr std::size_t kRbFieldMaxBytes = 64 * 1024;
// The message for a refused text: "The text is too long for this field (10.0 MB; at most 64 KB)."
std::string RbTooLongMessage(std::size_t bytes);
// The first entry id of the editor's popup menus; entry i has id kRbMenuFirstId + i.
inline constexpr Int32 kRbMenuFirstId = 900000;

struct RbHitArea {
    double x = 0.0, y = 0.0, w = 0.0, h = 0.0;
    double clip_left = 0.0, clip_top = 0.0, clip_right = 0.0, clip_bottom = 0.0;
    Int32 kind = kRbHitButton;
    Int32 op = kRbOpNone;
    Int32 section_id = 0;
    Int32 block_id = 0;
    Int32 frame = 0;
    Int32 arg = 0;
    bool disabled = false;
    RbFieldRef field;
    bool multi_line = false;
    std::string tip_title;
    std::string tip_text;

    // Inside the rectangle and inside the clip.
    bool Contains(double px, double py) const;
    bool operator==(const RbHitArea&) const = default;
};

// One wrapped line: bytes [begin, end) of the text.
struct RbLineSpan {
    std::size_t begin = 0;
    std::size_t end = 0;

    bool operator==(const RbLineSpan&) const = default;
};

// A greedy wrap at spaces measured on the canvas; a word wider than the width breaks between UTF-8
// characters, at least one per line. Never empty.
std::vector<RbLineSpan> WrapLines(RbCanvas& canvas, const std::string& text, double max_width, Int32 style,
                                  double size);

struct RbCaretPlace {
    std::size_t line = 0;
    double x = 0.0;  // pixels from the line's start
};
RbCaretPlace CaretOffset(RbCanvas& canvas, const std::string& text, const std::vector<RbLineSpan>& lines,
                         std::size_t caret, Int32 style, double size);

// The texts of the top bar and the section heads: "Pages · N", "N SECTIONS", the upper-cased document
// name and database version, and the section's number "01", "02", ... of its 0-based index.
std::string RbPagesTabLabel(std::size_t page_count);
std::string RbSectionBadge(std::size_t section_count);
std::string RbSubtitle(const RbSceneData& scene);
std::string RbSectionNumber(Int32 index);

// ⌊p × 1.55 × s + 0.5⌋: the line box of text of size p at scale s, pixels.
double RbLineBox(double size, double scale);

// A page bar's height and the width of the page column it marks, editor units.
inline constexpr double kRbPageBarHeight = 42.0;
inline constexpr double kRbPageColumn = 472.0;

// A page bar inside a text area: above its line `line`, marking where page `page` begins.
struct RbTextPageBar {
    std::size_t line = 0;
    Int32 page = 0;

    bool operator==(const RbTextPageBar&) const = default;
};

class RbEditor {
public:
    RbEditor();
    ~RbEditor();
    RbEditor(const RbEditor&) = delete;
    RbEditor& operator=(const RbEditor&) = delete;

    // ---- state ----
    RbFieldStyle field_style;
    RbReport* report = nullptr;
    RbSceneData* scene = nullptr;
    RbRenderCache* render_cache = nullptr;
    RbEditorHost* host = nullptr;
    const RbPageList* pages = nullptr;
    const RbPageMap* page_map = nullptr;
    RbPalette palette;
    Int32 view = 0;  // 0 Edit view, 1 Pages view
    Int32 selected_block = 0;
    double inspector_top = 0.0;
    RbCanvas* canvas = nullptr;
    double scale = 1.0;
    double view_width = 0.0;
    double view_height = 0.0;
    bool measure_only = false;
    std::vector<RbHitArea> hits;
    std::array<double, 4> hit_clip{0.0, 0.0, 1e9, 1e9};
    std::array<double, 2> scroll{0.0, 0.0};
    std::array<double, 2> content_height{0.0, 0.0};
    double body_top = 0.0;
    double body_height = 0.0;
    RbFieldRef edit_field;
    std::string edit_original;
    std::size_t caret = 0;
    std::size_t anchor = 0;
    bool edit_multi_line = false;
    double edit_x = 0.0, edit_y = 0.0, edit_width = 0.0;
    double edit_scroll_x = 0.0;
    double edit_scroll_y = 0.0;
    bool caret_on = true;
    Int32 hover_index = -1;
    std::array<Int32, 5> hover_key{0, 0, 0, -1, 0};
    double mouse_x = -1.0, mouse_y = -1.0;
    Int32 drag_mode = 0;
    double drag_offset = 0.0;
    std::vector<BaseBitmap*> page_bitmaps;  // owned
    std::unique_ptr<RbCanvas> page_canvas;
    bool flush_image_cache = false;
    // The frame pictures of the render cache, by (block id, frame index); set by the window beside the
    // cache. Empty: no pictures.
    RbImageSource frame_images;

    // ---- model ----
    void SetModel(RbReport* report, RbSceneData* scene, RbRenderCache* render_cache, RbEditorHost* host);
    // A new layout: the window hands over its pages and page map; the page pictures are dropped.
    void SetLayout(const RbPageList* pages, const RbPageMap* page_map);
    void FreePageBitmaps();
    RbHitArea& AddHit(Int32 kind, double x, double y, double w, double h);
    void SetTooltip(const char* title, const char* text);
    // The report string the reference addresses, or null.
    std::string* FieldText(const RbFieldRef& field);
    // The first block with the id, sections and blocks in order, with its section and index; or null.
    const RbBlock* FindBlock(Int32 block_id, const RbSection** section = nullptr,
                             std::size_t* index = nullptr) const;
    RbBlock* FindBlock(Int32 block_id, RbSection** section, std::size_t* index = nullptr);

    // ---- paint kit (pixels; sizes in editor units) ----
    void PaintButton(double x, double y, double w, double h, const std::string& label, double size,
                     bool active, bool disabled, Int32 op, Int32 section_id, Int32 block_id, bool no_outline,
                     bool dimmed);
    double PaintLabel(double x, double y, const std::string& text, const RbColour& colour);
    double PaintParagraph(double x, double y, double width, const std::string& text, double size,
                          const RbColour& colour);
    void PaintTextField(double x, double y, double w, const RbFieldRef& field, const char* placeholder);
    double PaintTextArea(double x, double y, double w, const RbFieldRef& field, const char* placeholder);
    void PaintDropdown(double x, double y, double w, const std::string& label, Int32 op, const RbBlock* block,
                       Int32 frame);
    double PaintCheckbox(double x, double y, const std::string& label, bool ticked, Int32 op,
                         const RbBlock* block, Int32 frame);
    void PaintLayoutChoice(double x, double y, const RbFrameLayout& layout, bool selected,
                           const RbBlock* block);
    void PaintTooltip();

    // ---- views ----
    void Paint(RbCanvas& canvas, Int32 width, Int32 height, double scale);
    void PaintSheet(double x, double y, double w, double h);
    void PaintPages(double x, double y, double w, double h);
    double PaintPageBar(double x, double y, double w, Int32 page, Int32 section_id);
    // Where the text of the field, wrapped into `lines`, continues on a new printed page: a bar above the
    // area's line that holds the first character of the page's first printed line. None for a field that
    // is not a block's text, or without a page map.
    std::vector<RbTextPageBar> TextPageBars(const RbFieldRef& field, const std::string& text,
                                            const std::vector<RbLineSpan>& lines) const;
    double PaintSectionBar(double x, double y, double w, bool at_top);

    // ---- top bar, header, cover, sections ----
    void PaintTopBar(double width);
    double PaintHeader(double x, double y, double w);
    double PaintCover(double x, double y, double w);
    double PaintSection(double x, double y, double w, Int32 section_index);
    double PaintAddBlockBar(double x, double y, double w, Int32 section_id, Int32 block_id);

    // ---- blocks, inspector and render panel ----
    double PaintBlock(double x, double y, double w, const RbSection& section, const RbBlock& block);
    double PaintBlockContent(double x, double y, double w, const RbSection& section, const RbBlock& block);
    // The laid-out items of a block (block id 0: of the section's head) from the page map.
    double PaintSheetOps(double x, double y, Int32 block_id, Int32 section_id);
    void PaintInspectorPanel(double x, double y, const RbSection& section, const RbBlock& block);
    double PaintInspector(double x, double y, double w, const RbSection& section, const RbBlock& block);

    // ---- pointer input and operations ----
    // The index of the last hit area of the last paint that holds the point, or -1.
    Int32 HitTest(double x, double y) const;
    // A press of the left button; true when a drag begins (text selection or a scroll-bar thumb).
    bool OnMouse(double x, double y, bool double_click);
    bool OnDrag(double x, double y);
    void EndDrag();
    // Wheel steps, positive towards the top; true when the shown view scrolled.
    bool OnWheel(double x, double y, double steps);
    // (-1, -1): the pointer left the area. True when the hovered button changed.
    bool SetHover(double x, double y);
    void ApplyOp(const RbHitArea& hit);
    // The popup menu of a drop-down (ops 17 to 21), and its pick applied.
    void ShowOpMenu(const RbHitArea& hit);

    // ---- typing on the page ----
    void BeginEdit(const RbHitArea& hit);
    // The byte offset in the edited text nearest to the point.
    std::size_t CaretFromPoint(double x, double y);
    // A key while a field is edited: the host key code or character code, qualifiers (bit 0 Shift, bit 1
    // Ctrl) and the key's UTF-8 text. True when handled.
    bool OnKey(Int32 key, Int32 qualifiers, const std::string& text);
    // Ends the edit keeping the text as typed.
    void EndEdit();
    // Puts the text back as it was when the edit began, then ends the edit.
    void RevertEdit();
    // Flips the caret's blink phase; false when nothing is edited.
    bool BlinkCaret();
    void InsertText(const std::string& text);
    void DeleteSelection();
    // The caret's line as byte offsets [start, end).
    RbLineSpan LineBounds();
    void MoveCaretLine(Int32 direction, bool keep_anchor = false);

    // The text metrics of the edited field (pixels): the painters write them at each paint of the field.
    Int32 edit_text_style = kRbStyleUi;
    double edit_text_size = 13.0;
    double edit_line_height = 18.85;

private:
    double U(double units) const { return units * scale; }
    double Whole(double pixels) const;
    bool MouseIn(double x, double y, double w, double h) const;
    void FlushImageCaches();
    void PaintScrollBar(Int32 kind, double x, double y, double h, Int32 which);
    void SetFieldStyle(double size, Int32 style, const RbColour& colour);
    RbFieldStyle TakeFieldStyle();
    void DrawFieldFrame(double x, double y, double w, double h, bool editing);
    BaseBitmap* RenderPagePicture(const RbPageItems& items, Int32 width, Int32 height, double k);
    double PaintRenderPanel(double x, double y, double w, const RbSection& section, const RbBlock& block);
    double PaintFramesInspector(double x, double y, double w, const RbBlock& block);
    void TextPress(const RbHitArea& hit, double x, double y, bool double_click);
    void ScrollBarPress(const RbHitArea& hit, double y);
    void AddBlock(const RbHitArea& hit, Int32 kind);
    void AddSection(Int32 arg);
    void NoteEditMetrics(const RbFieldStyle& style, double line_height);
};

}  // namespace cinema
