/*
 * Binds the report window to the host's active document: it loads or creates the report, lays it
 * out and writes it back after edits. An edit arrives through ReportChanged, which marks layout
 * and save as due; Timer carries them out once their delays have passed and also renders queued
 * frames, one call per tick. A process-wide set of live windows lets the document hooks save
 * pending reports ahead of a document save and clear pointers to freed documents.
 */
#include "report/report_builder_dialog.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <set>
#include <vector>

#include "host/attribute_manager.h"
#include "host/dialog_layout.h"
#include "host/dialogs.h"
#include "host/events.h"
#include "host/jobs.h"
#include "host/popup_menu.h"
#include "report/rb_flow.h"

namespace cinema {

namespace {

// Pop-up menu flags of the editor's menus.
constexpr Int32 kPopupFlags = 584;
// Layout flags of the editor area: scale and fit in both directions; its user-area flags.
constexpr Int32 kEditorAreaLayout = BFH_SCALEFIT | BFV_SCALEFIT;
constexpr Int32 kEditorAreaFlags = 4;

double Now() {
    return static_cast<double>(maxon::ClockMilliseconds());
}

// The live windows, so that a freed document is forgotten by every window that shows it before its address
// can be taken by another document.
struct LiveWindows {
    // Guards both the set and the hooked flag.
    std::mutex lock;
    std::set<ReportBuilderDialog*> windows;
    bool hooked = false;
};

// Never destroyed: the command's window outlives static destruction order (the host's registry holds it).
LiveWindows& Windows() {
    static LiveWindows* live = new LiveWindows;
    return *live;
}

// A save of a document first takes in the report its windows have not saved yet.
void SaveReportsInto(BaseDocument* document, const Filename&) {
    // The matching windows are copied under the lock and saved after its release. The mutex is not
    // recursive, so a save that led back into one of these functions while it was held would
    // deadlock.
    std::vector<ReportBuilderDialog*> showing;
    {
        LiveWindows& live = Windows();
        std::lock_guard guard(live.lock);
        for (ReportBuilderDialog* window : live.windows) {
            if (window->document == document) showing.push_back(window);
        }
    }
    for (ReportBuilderDialog* window : showing) window->SaveIfDirty();
}

void ForgetFreedDocument(UInt64 serial) {
    LiveWindows& live = Windows();
    std::lock_guard guard(live.lock);
    for (ReportBuilderDialog* window : live.windows) {
        // With the pointer null, IsDocumentOpen is false: a pending save is dropped and the next
        // tick with queued frames empties the queue.
        if (window->document && window->document->GetNodeSerial() == serial) window->document = nullptr;
    }
}

}  // namespace

ReportBuilderDialog::ReportBuilderDialog() {
    LiveWindows& live = Windows();
    std::lock_guard guard(live.lock);
    // Only the first window adds the hooks, since each hook already walks the whole set; adding
    // them again would repeat the work.
    if (!live.hooked) {
        AddDocumentFreedHook(&ForgetFreedDocument);
        AddDocumentSaveHook(&SaveReportsInto);
        live.hooked = true;
    }
    live.windows.insert(this);
}

ReportBuilderDialog::~ReportBuilderDialog() {
    LiveWindows& live = Windows();
    std::lock_guard guard(live.lock);
    live.windows.erase(this);
}

bool ReportBuilderDialog::CreateLayout() {
    SetTitle("Installation Report");
    if (!AddUserArea(kReportEditorAreaId, kEditorAreaLayout, 0, 0)) return false;
    AttachUserArea(editorArea, kReportEditorAreaId, kEditorAreaFlags);
    return true;
}

bool ReportBuilderDialog::InitValues() {
    LoadForDocument(GetActiveDocument());
    // Without the timer, the delayed layout, the delayed save and the rendering of queued frames
    // would not run.
    SetTimer(kReportTickMs);
    return true;
}

bool ReportBuilderDialog::CoreMessage(Int32 id, const BaseContainer& msg) {
    if (id == EVMSG_CHANGE && !selfTestRunning) {
        BaseDocument* active = GetActiveDocument();
        if (active != document) {
            // Must precede the load, which replaces both the document pointer and the report and
            // resets dirty.
            SaveIfDirty();
            LoadForDocument(active);
        }
    }
    return GeDialog::CoreMessage(id, msg);
}

bool ReportBuilderDialog::AskClose() {
    // Ended before the save, so that a change made by ending the edit is saved as well.
    editorArea.editor.EndEdit();
    SaveIfDirty();
    return false;
}

bool ReportBuilderDialog::IsDocumentOpen() const {
    return document && IsOpenDocument(document);
}

void ReportBuilderDialog::SaveIfDirty() {
    if (!dirty) return;
    if (IsDocumentOpen()) RbSaveReport(document, report);
    // Cleared even when the document is no longer open; the changes then have nowhere to go and
    // are dropped.
    dirty = false;
}

void ReportBuilderDialog::LoadForDocument(BaseDocument* doc) {
    document = doc;
    // Pictures are looked up by block id and frame index, which can occur in the next document's
    // report too, so the old ones must go first.
    renderCache.Clear();
    editorArea.canvas.ClearImageCache();
    // Captured before the report is settled, because a new report is built from the scene.
    scene = RbCaptureScene(doc);
    if (!RbLoadReport(doc, report)) report = RbNewReport(scene);
    RbEditor& editor = editorArea.editor;
    // The editor gets pointers to the members, so later assignments to report or scene change what
    // it sees without changing the addresses.
    editor.SetModel(&report, &scene, &renderCache, this);
    editor.frame_images = Pictures();
    // A report newly created above also counts as clean and is not stored until something changes
    // it.
    dirty = false;
    editor.scroll = {0.0, 0.0};
    Relayout();
    if (!openForTest) Redraw();
}

void ReportBuilderDialog::Relayout() {
    const RbFrameStateFn state = [this](Int32 block_id, Int32 frame_index) {
        return renderCache.FrameState(block_id, frame_index);
    };
    pages = RbLayoutPages(report, scene, state);
    pageMap = RbContinuousLayout(report, scene, state);
    RbEditor& editor = editorArea.editor;
    editor.SetLayout(&pages, &pageMap);
    editor.flush_image_cache = true;
    relayoutPending = false;
}

void ReportBuilderDialog::ReportChanged(Int32 block_id) {
    // A negative id means that the change belongs to no single block, and the pictures are kept.
    if (block_id >= 0) {
        renderCache.ForgetBlock(block_id);
        editorArea.canvas.ClearImageCache();
    }
    relayoutPending = true;
    dirty = true;
    // Each change restarts both delays: after changes at 0, 50 and 100 ms, layout runs on the
    // first tick from 180 ms and the save on the first from 800 ms.
    lastChangeMs = Now();
    // The document holds unsaved work now: closing it asks to save.
    if (IsDocumentOpen()) document->SetChanged();
    Redraw();
}

void ReportBuilderDialog::Timer(const BaseContainer& msg) {
    const double now = Now();
    bool redraw = editorArea.PollHover();
    if (now - lastCaretMs >= kReportCaretMs) {
        lastCaretMs = now;
        // BlinkCaret stands on the left so that it runs even when redraw is already true; the
        // other way round, the || would skip it.
        redraw = editorArea.editor.BlinkCaret() || redraw;
    }
    if (relayoutPending && now - lastChangeMs >= kReportRelayoutMs) {
        Relayout();
        redraw = true;
    }
    if (dirty && now - lastChangeMs >= kReportSaveMs) SaveIfDirty();
    if (renderCache.QueueSize() > 0) {
        if (IsDocumentOpen()) {
            if (relayoutPending) Relayout();
            StatusSetSpin();
            StatusSetText("Installation report: rendering frames");
            std::string message;
            // A new picture is held under a new serial: the copies of the others stay.
            renderCache.RenderNext(document, report, scene, message);
            // Cleared before the message is shown, so an error from the last frame stays in the
            // status bar.
            if (renderCache.QueueSize() == 0) StatusClear();
            if (!message.empty()) {
                StatusSetText("Installation report: " + message);
                renderMessages.push_back(message);
                // A tick adds at most one message, so dropping the oldest one is enough to return
                // from 101 to 100.
                if (renderMessages.size() > kReportRenderMessagesKept)
                    renderMessages.erase(renderMessages.begin());
            }
        } else {
            // The frames cannot be rendered without their document; emptying the queue keeps later
            // ticks out of this branch.
            renderCache.Clear();
        }
        Relayout();
        Redraw();
    } else if (redraw) {
        Redraw();
    }
    // Comes after the rendering, so the self test counts the queue as this tick left it.
    if (selfTestRunning) SelfTestTick();
}

void ReportBuilderDialog::FocusEditor() {
    Activate(kReportEditorAreaId);
}

Int32 ReportBuilderDialog::ShowPopupMenu(const BaseContainer& menu) {
    // The qualifier is needed because this member hides the free function of the same name.
    return cinema::ShowPopupMenu(nullptr, MOUSEPOS, MOUSEPOS, menu, kPopupFlags);
}

void ReportBuilderDialog::ShowMessage(const std::string& text) {
    MessageDialog(text);
}

}  // namespace cinema
