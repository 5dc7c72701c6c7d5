// The "Installation Report" window: one user area hosting the report editor, bound to one host document at
// a time. It keeps that document's report, a capture of its scene, the rendered frame pictures and the
// report laid out as pages and as the editor's column; it follows the active document, lays the report out
// 80 ms and saves it into the document 700 ms after the last change, renders one queued frame per 40 ms
// tick, exports the PDF and runs the in-window self test. Main thread only.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/container.h"
#include "host/dialog.h"
#include "host/document.h"
#include "host/user_area.h"
#include "report/batch/progress_log.h"
#include "report/editor/rb_editor.h"
#include "report/rb_canvas.h"
#include "report/rb_model.h"
#include "report/rb_pagination.h"
#include "report/rb_render_cache.h"

namespace cinema {

class ReportBuilderDialog;

// The window's gadget and sizes.
inline constexpr Int32 kReportEditorAreaId = 2000;
inline constexpr Int32 kReportWindowWidth = 1320;
inline constexpr Int32 kReportWindowHeight = 880;
inline constexpr Int32 kReportTestWindowWidth = 1332;
inline constexpr Int32 kReportTestWindowHeight = 1212;
// Timer period, and the delays after the last change before the layout and the save.
inline constexpr Int32 kReportTickMs = 40;
inline constexpr double kReportCaretMs = 530.0;
inline constexpr double kReportRelayoutMs = 80.0;
inline constexpr double kReportSaveMs = 700.0;
// How many render messages the window keeps (the latest).
inline constexpr std::size_t kReportRenderMessagesKept = 100;

// Pixels per editor unit for the pixel width of the interface font's "0": w / 7 (under 2 pixels count as
// 1), limited to 0.8 .. 3.0.
double RbInterfaceScale(Int32 zero_width);

// The wheel's steps of an input event: its floating value, or its integer value / 120 when that is exactly
// 0; limited to -3 .. 3.
Int32 RbWheelSteps(double fraction, Int32 value);

// The user area: the editor painted whole into an offscreen canvas, then onto the area.
class RbEditorArea : public GeUserArea {
public:
    RbEditorArea() = default;
    ~RbEditorArea() override;

    bool Init() override { return true; }
    bool InitValues() override { return true; }
    bool GetMinSize(Int32& width, Int32& height) override;
    void Sized(Int32 width, Int32 height) override {}
    void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
    bool InputEvent(const BaseContainer& msg) override;

    // The mouse position (left-button channel) as the editor's hover; true when the hovered item changed.
    bool PollHover();

    RbCanvas canvas;
    RbEditor editor;
    double scale = 1.0;

private:
    // Follows the left button until it is released: the editor's drag.
    void FollowDrag();
};

class ReportBuilderDialog : public GeDialog, public RbEditorHost {
public:
    ReportBuilderDialog();
    ~ReportBuilderDialog() override;

    // Host operations.
    bool CreateLayout() override;
    bool InitValues() override;
    // Core message 604 with another active document (and no self test running): save, then bind to it.
    bool CoreMessage(Int32 id, const BaseContainer& msg) override;
    bool Command(Int32 id, const BaseContainer& msg) override { return false; }
    // Ends a text edit and saves; closing is never refused.
    bool AskClose() override;
    // The 40 ms tick.
    void Timer(const BaseContainer& msg) override;

    // The editor's side.
    void ReportChanged(Int32 block_id) override;
    void Action(Int32 kind, Int32 block_id) override;
    void FocusEditor() override;
    Int32 ShowPopupMenu(const BaseContainer& menu) override;
    void ShowMessage(const std::string& text) override;

    void LoadForDocument(BaseDocument* doc);
    void Relayout();
    void SaveIfDirty();
    bool IsDocumentOpen() const;
    void Export();

    // The in-window self test.
    void StartWindowTest(const std::filesystem::path& folder);
    void SelfTestTick();
    void LogProgress(const std::string& text);

    std::filesystem::path testFolder;
    // dialog_progress.txt, made afresh by StartWindowTest.
    std::optional<ProgressLog> testProgress;
    // Set before Open when StartWindowTest follows at once: opening binds the document without painting
    // the report the test replaces.
    bool openForTest = false;
    bool selfTestRunning = false;
    double testStartMs = 0.0;
    double lastProgressMs = 0.0;
    Int32 testFramesTotal = 0;
    Int32 testFramesLeft = 0;
    std::vector<std::string> renderMessages;
    RbEditorArea editorArea;
    BaseDocument* document = nullptr;
    RbReport report;
    RbSceneData scene;
    RbRenderCache renderCache;
    RbPageList pages;
    RbPageMap pageMap;
    bool relayoutPending = false;
    bool dirty = false;
    double lastChangeMs = 0.0;
    double lastCaretMs = 0.0;

private:
    // Files of the in-window test that could not be written, with the last reason; each fails the test by
    // name.
    std::map<std::string, std::string> unwritableFiles;
    void QueueBlocks(bool all, Int32 block_id);
    // The report on its pages as it prints: a frame with a picture shows it, every other frame is empty
    // (queued frames included).
    RbPageList PrintedPages() const;
    // The render cache's pictures by (block id, frame index).
    RbImageSource Pictures() const;
    void Redraw() { editorArea.Redraw(); }
};

// The export's default file name of a scene's document name: the name cut before its last "." (unless that
// is its first character), "installation" when nothing is left, then "_report.pdf".
std::string RbDefaultPdfName(const std::string& document_name);

// Whether the two paths name one file: equivalent when both exist (links and other spellings of one file),
// else the same lexically normalised absolute path.
bool RbSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace cinema
