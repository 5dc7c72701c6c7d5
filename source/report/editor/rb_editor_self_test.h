// The report editor driven as a user drives it, without a window: controls found by the names of their
// actions on a painted editor, pressed, typed into, and their effect on the report and on a test host
// checked into a TestLog. And a probe of the lens-range marks that a table lays out.
#pragma once

#include <array>
#include <string>

#include "report/editor/rb_editor.h"
#include "report/rb_model.h"
#include "report/rb_pagination.h"
#include "report/rb_render_cache.h"
#include "report/test_log.h"

namespace cinema {

// The editor's size in the self test.
inline constexpr Int32 kRbSelfTestWidth = 1332;
inline constexpr Int32 kRbSelfTestHeight = 1212;
// How far the Edit view is scrolled, in steps of 400 pixels, while a control is searched.
inline constexpr double kRbSearchScrollStep = 400.0;
inline constexpr double kRbSearchScrollMax = 3600.0;

// What an action name stands for: an operation (and its argument, -1 any) or a text field kind.
struct RbActionName {
    Int32 op = kRbOpNone;
    Int32 field = kRbFieldNone;
    Int32 arg = -1;
};
// The action of a name ("demo", "add_page_top", "field_title", ...); false for an unknown name.
bool RbLookUpAction(const std::string& name, RbActionName& action);

// The point at which a press reaches hit area number `index` among those of the last paint that carry the
// action: tried at the fractions 0.5, 0.95, 0.05, 0.75 and 0.25 of its visible rectangle (its rectangle cut
// to its clip, 1 pixel in), heights first; a point where a later area lies on top does not count.
bool RbFindActionPoint(const RbEditor& editor, const std::string& name, Int32 index, double& x, double& y);

// What reaches the window from the editor, recorded.
class RbEditorTestHost : public RbEditorHost {
public:
    void ReportChanged(Int32 blockId) override;
    void Action(Int32 action, Int32 blockId) override;
    void FocusEditor() override {}
    Int32 ShowPopupMenu(const BaseContainer& menu) override { return menuAnswer; }
    void ShowMessage(const std::string& text) override {}

    Int32 changes = 0;
    Int32 lastBlock = -1;
    Int32 actions = 0;
    Int32 lastAction = 1;  // action 0 is told from none
    Int32 menuAnswer = 0;  // closed without a pick
};

// One run's bench: the demo report of the scene with its layout, an empty render cache, the canvas and the
// editor, painted at 1332 x 1212. The editor goes first when the bench is taken down.
class RbEditorTestBench {
public:
    explicit RbEditorTestBench(const RbSceneData& scene_data);
    ~RbEditorTestBench();
    RbEditorTestBench(const RbEditorTestBench&) = delete;
    RbEditorTestBench& operator=(const RbEditorTestBench&) = delete;

    // Lays the report out again (when it or the scene changed since the last layout) and repaints the
    // editor.
    void Refresh();
    // Refresh, unless the report, the scene, the scrolls and view heights are those of the last paint, the
    // editor has taken no input since and that paint left them as it found them: it would be the same.
    void RefreshIfChanged();
    // The control's point; the Edit view is scrolled to 0, 400, ... 3600 pixels in turn while it is not
    // found, and stays where the search ended, painted there. A scroll step's paint places the controls
    // but draws no pixels: its hit areas are those of a full paint.
    bool Find(const std::string& name, Int32 index, double& x, double& y);
    bool Find(const std::string& name, Int32 index);
    // Find, then a press at the point; the editor is repainted before the next search, key or typing.
    // The searches and repaints of presses and keys place the controls without drawing pixels: the canvas
    // shows the editor again after the next Find, Type or Refresh.
    bool Click(const std::string& name, Int32 index);
    void Key(Int32 key, Int32 qualifiers = 0, const std::string& text = {});
    // Types the text byte by byte, then refreshes.
    void Type(const std::string& text);
    bool Editing() const { return editor.edit_field.kind != kRbFieldNone; }

    std::size_t Sections() const { return report.sections.size(); }
    const RbSection* Section(std::size_t i) const { return i < Sections() ? &report.sections[i] : nullptr; }
    std::size_t Blocks() const { return Sections() > 0 ? report.sections[0].blocks.size() : 0; }
    // Block i of the first section.
    const RbBlock* Block(std::size_t i) const {
        return i < Blocks() ? &report.sections[0].blocks[i] : nullptr;
    }

    RbSceneData scene;
    RbReport report;
    RbRenderCache cache;
    RbEditorTestHost host;
    RbPageList pages;
    RbPageMap map;
    RbCanvas canvas;
    RbEditor editor;

private:
    void LayOut();
    // Refresh, drawing pixels or placing the controls only (the canvas keeps the last full paint's).
    void Paint(bool pixels);
    // The last paint is the one the editor would paint now.
    bool PaintCurrent() const;
    // Find; with `pixels` false no paint draws pixels, and even with it the scroll steps' do not.
    bool Search(const std::string& name, Int32 index, double& x, double& y, bool pixels);
    // Set while the last paint drew no pixels.
    bool pixels_owed = false;
    bool laid_out = false;
    RbReport laid_out_report;
    RbSceneData laid_out_scene;

    // The repaint a press owes, done by the next search, key or typing.
    void RefreshAfterPress(bool pixels);
    bool pressed = false;
    // What the last paint showed; `painted` is cleared by every input handed to the editor.
    bool painted = false;
    RbReport painted_report;
    RbSceneData painted_scene;
    std::array<double, 9> painted_state{};
};

// Runs the editor's checks over the demo report of the scene: 32 lines in the log.
void RbEditorSelfTest(TestLog& log, const RbSceneData& scene);

// The lens-range marks of the report's pages with its first block's two table options set as asked.
struct RbLensRangeMarks {
    bool red = false;       // a text drawn in red (red above 0.6, green and blue below 0.3)
    bool legend = false;    // a text opening with "In red:"
    bool eight = false;     // a text holding "8,8"
    bool machines = false;  // a text holding "machines"
};
// A report without a first block is laid out as it is.
RbLensRangeMarks CheckLensRangeMarks(RbReport& report, const RbSceneData& scene, bool expandStacks,
                                     bool flagRange);

}  // namespace cinema
