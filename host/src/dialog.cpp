/*
 * Builds dialogs from CreateLayout calls, keeps the list of open ones, and plays user steps, timer
 * ticks and change events on them. Gadgets live in two parallel vectors, gadgets_ and layout_: one
 * index means the same gadget in both, and index 0 is the root group. Open fills them, registers
 * the dialog and calls InitValues; a modal dialog then plays its steps inside Open until it
 * closes, while an async one returns and is stepped by RunOpenDialogScripts. Handlers may close or
 * destroy dialogs, so loops over open dialogs walk a copy of the registry and check Registered
 * before using a pointer.
 */
#include "host/dialog.h"

#include <algorithm>

#include "dialog_gadget.h"
#include "host/attribute_manager.h"
#include "host/dialog_script.h"
#include "host/document.h"
#include "host/events.h"
#include "host/input_events.h"
#include "host/jobs.h"
#include "host/output_file.h"
#include "host/plugins.h"
#include "host/tree_view.h"
#include "host/user_actions.h"
#include "host/user_area.h"

namespace cinema {

// A dialog's periodic timer: re-armed on the host clock after each tick while the dialog lives.
struct DialogTimer {
    // Cleared by SetTimer and by the dialog's destructor, so a tick that still holds this link
    // finds null instead of a dead dialog.
    GeDialog* dialog = nullptr;
    // In milliseconds; arming divides by 1000.0, so 250 becomes 0.25 seconds.
    Int32 period = 0;
    maxon::TimerRef pending;
};

namespace {

// Groups nest at most this deep.
constexpr std::size_t kMaxGroupDepth = 64;
// The most timer turns one tick of the clock runs.
constexpr Int64 kMaxTickTurns = 10000000;

// The open dialogs, back to front.
std::vector<GeDialog*>& Registry() {
    // Never destroyed: a dialog of a module may outlive the host's statics at the end of the process.
    static auto* open = new std::vector<GeDialog*>();
    return *open;
}

// Compares addresses without dereferencing the argument, so it can be asked about a pointer whose
// dialog may have been destroyed since it was copied.
bool Registered(const GeDialog* dialog) {
    const auto& open = Registry();
    return std::find(open.begin(), open.end(), dialog) != open.end();
}

// Arms one shot whose callback arms the next. The callback holds the link weakly, so the dialog's
// timer_ stays its owner and resetting timer_ ends the chain.
void ArmDialogTimer(const std::shared_ptr<DialogTimer>& link) {
    const std::weak_ptr<DialogTimer> weak = link;
    link->pending = maxon::AddOneShotTimer(link->period / 1000.0, 0.0, [weak] {
        const std::shared_ptr<DialogTimer> live = weak.lock();
        if (!live || !live->dialog || !live->dialog->IsOpen()) return;
        // The next shot is armed before the handler runs, so nothing here touches the dialog after
        // Timer returns. A handler that calls Close or SetTimer drops this link, and the shot just
        // armed then finds nothing to lock.
        ArmDialogTimer(live);
        live->dialog->Timer(BaseContainer());
    });
}

}  // namespace

// Reads the length from the lead byte's high bits: 0xE2 masked with 0xF0 gives 0xE0, so 3. ASCII,
// continuation bytes and invalid leads give 1, so a caller stepping through text moves forward
// even on malformed input.
std::size_t Utf8CharacterLength(unsigned char lead) {
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

// The surface a custom GUI draws on.
class BaseCustomGui::GuiArea : public GeUserArea {
public:
    explicit GuiArea(BaseCustomGui& gui) : gui_(gui) {}
    // The rectangle and the message are not passed on: the GUI draws itself whole on each call.
    void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override {
        gui_.DrawGui(*this);
    }
    bool InputEvent(const BaseContainer& msg) override { return gui_.GuiInput(*this, msg); }

private:
    // A plain reference is enough, because the GUI owns this area through area_ and so outlives
    // it.
    BaseCustomGui& gui_;
};

// The area receives *this while the GUI is still being constructed; that works because GuiArea's
// constructor only stores the reference.
BaseCustomGui::BaseCustomGui(Int32 id, Int32 gui_id, const BaseContainer& settings)
    : id_(id), gui_id_(gui_id), settings_(settings), area_(std::make_unique<GuiArea>(*this)) {}

// Defaulted here rather than in the class, because destroying the unique_ptr needs the complete
// GuiArea type.
BaseCustomGui::~BaseCustomGui() = default;

GeUserArea& BaseCustomGui::Area() {
    return *area_;
}

const GeUserArea& BaseCustomGui::Area() const {
    return *area_;
}

GeDialog::GeDialog() = default;

// The link is detached first, since a running tick may hold its own strong reference to it.
GeDialog::~GeDialog() {
    if (timer_) timer_->dialog = nullptr;
    Unregister();
}

// For an action the return value is 1 when Command handled it and 0 otherwise, and `result` is
// left untouched. Other messages go to the base class.
Int32 GeDialog::Message(const BaseContainer& msg, BaseContainer& result) {
    // An action message (a user area's SendParentMessage) is the command of the gadget it names.
    if (msg.GetId() == BFM_ACTION) return Command(msg.GetInt32(BFM_ACTION_ID), msg) ? 1 : 0;
    return CDialog::Message(msg, result);
}

// Appends at the front end of the order and does nothing for a dialog already listed. Raising a
// window therefore takes Unregister followed by Register.
void GeDialog::Register() {
    if (!Registered(this)) Registry().push_back(this);
}

void GeDialog::Unregister() {
    auto& open = Registry();
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

// Returns false when the type is unsupported, when the dialog is open in a way that cannot be
// reused, or when CreateLayout or InitValues refuses. For a modal dialog the call returns only
// after its run has ended, and true then says that it ran, not how it was closed.
bool GeDialog::Open(DLG_TYPE type, Int32 plugin_id, Int32 x, Int32 y, Int32 width, Int32 height, Int32 sub_id,
                    Int32 open_flags) {
    const bool modal = type == DLG_TYPE::MODAL || type == DLG_TYPE::MODAL_RESIZEABLE;
    if (!modal && type != DLG_TYPE::ASYNC) return false;
    if (open_) {
        // Only an async dialog that is not closing can be opened again, and only as async.
        if (!non_modal_ || closing_ || modal) return false;
        // One window: the open one comes forward.
        Unregister();
        Register();
        return true;
    }
    if (!modal) {
        // Another async dialog with the same plugin id is raised instead of opening a second
        // window. This object stays closed although the result is true.
        if (GeDialog* other = FindOpenDialog(plugin_id); other && other->non_modal_) {
            other->Unregister();
            other->Register();
            return true;
        }
    }
    plugin_id_ = plugin_id;
    sub_id_ = sub_id;
    non_modal_ = !modal;
    x_ = x;
    y_ = y;
    // The size is asked in the interface's units.
    asked_ = {InterfaceLength(width), InterfaceLength(height)};
    // Reset before CreateLayout runs, so a title set there is kept while one from an earlier
    // opening is not.
    title_ = String();
    focus_ = 0;
    closing_ = false;
    gadgets_.clear();
    layout_.clear();
    ClearLayout();
    // The root group: one column filling the window.
    gadgets_.push_back(Gadget{});
    LayoutElement root;
    root.group = true;
    root.flags = BFH_SCALEFIT | BFV_SCALEFIT;
    layout_.push_back(root);
    // A stack of indices into layout_, innermost group last. It starts with the root so that the
    // first gadget added has a parent.
    open_groups_ = {0};
    building_ = true;
    const bool built = CreateLayout();
    building_ = false;
    open_groups_.clear();
    if (!built) return false;
    // Set before InitValues, because SetTimer ignores calls on a dialog that is not open.
    open_ = true;
    Register();
    // This first pass gives the gadgets rectangles that InitValues can already ask for; the second
    // pass below takes in what InitValues changed.
    Relayout(asked_.width, asked_.height);
    // A refusal takes the dialog back out of the registry, so it does not stay listed as an open
    // window.
    if (!InitValues()) {
        open_ = false;
        Unregister();
        return false;
    }
    // Drops groups that InitValues left open, so they do not become parents of gadgets added
    // later.
    open_groups_.clear();
    Relayout(asked_.width, asked_.height);
    PaintAreas();
    if (non_modal_) return true;
    RunScript();
    // Close merely marks a modal dialog as closing; it stops counting as open here, once its run
    // has unwound.
    open_ = false;
    closing_ = false;
    timer_.reset();
    Unregister();
    return true;
}

// Starts at 1 to skip the root, and passes over areas that are hidden or have no room.
void GeDialog::PaintAreas() {
    for (std::size_t i = 1; i < gadgets_.size(); ++i) {
        const LayoutRect& r = layout_[i].rect;
        if (r.width <= 0 || r.height <= 0 || !LayoutElementShown(layout_, i)) continue;
        if (GeUserArea* area = AreaOf(gadgets_[i])) area->RedrawArea();
    }
}

// `secret` is cast unchecked, so it must be null or point to a DialogLayoutData. Data saved for
// another plugin or sub id is ignored: the position stays -1, -1 and the size 0. Negative saved
// sizes are raised to 0. A dialog already open is left where it is.
bool GeDialog::RestoreLayout(Int32 plugin_id, Int32 sub_id, void* secret) {
    if (IsOpen()) return true;
    Int32 x = -1, y = -1, width = 0, height = 0;
    if (const auto* saved = static_cast<const DialogLayoutData*>(secret);
        saved && saved->plugin_id == plugin_id && saved->sub_id == sub_id) {
        x = saved->x;
        y = saved->y;
        width = std::max(saved->width, 0);
        height = std::max(saved->height, 0);
    }
    return Open(DLG_TYPE::ASYNC, plugin_id, x, y, width, height, sub_id);
}

// An async dialog is closed at once. A modal one is still inside Open, so it is only marked here
// and Open finishes the closing. AskClose is not consulted, so the dialog cannot refuse.
bool GeDialog::Close() {
    if (!open_) return false;
    // A closed window's timer and its areas' timers stop.
    timer_.reset();
    for (const DialogGadget& gadget : Gadgets())
        if (gadget.user_area) gadget.user_area->SetTimer(0);
    if (non_modal_) {
        open_ = false;
        closing_ = false;
        open_groups_.clear();
        Unregister();
        // Focus is released only when it sits on one of this dialog's areas; another window's
        // focus is kept.
        if (GeUserArea* focused = GeUserArea::KeyboardFocus(); focused && focused->GetDialog() == this)
            GeUserArea::SetKeyboardFocus(nullptr);
        return true;
    }
    closing_ = true;
    return true;
}

// The user's way of closing: AskClose returning true keeps the dialog open, and the result is then
// false.
bool GeDialog::CloseBox() {
    if (!IsOpen() || AskClose()) return false;
    return Close();
}

// Replaces any running timer. Zero or a negative period just stops it, and a call before the
// dialog is open, such as from CreateLayout, starts none.
void GeDialog::SetTimer(Int32 milliseconds) {
    if (timer_) timer_->dialog = nullptr;
    timer_.reset();
    if (milliseconds <= 0 || !open_) return;
    timer_ = std::make_shared<DialogTimer>();
    timer_->dialog = this;
    timer_->period = milliseconds;
    ArmDialogTimer(timer_);
}

Int32 GeDialog::TimerPeriod() const {
    return timer_ ? timer_->period : 0;
}

bool GeDialog::SetTitle(const String& title) {
    title_ = title;
    return true;
}

// Adds to both vectors together, which keeps their indices equal; nothing may be pushed to one
// alone. The parent is the innermost open group. Id 0 may repeat, but any other id must be new to
// the dialog.
bool GeDialog::AddGadget(Gadget gadget, Int32 flags) {
    if (!InLayout() || (gadget.id != 0 && HasGadget(gadget.id))) return false;
    LayoutElement e;
    e.parent = static_cast<Int32>(open_groups_.back());
    e.flags = flags;
    // Must be read before the gadget is moved into the vector below.
    e.group = gadget.kind == GadgetKind::Group;
    layout_.push_back(e);
    gadgets_.push_back(std::move(gadget));
    return true;
}

// On false no group was opened, so the caller must not match the call with GroupEnd. A column
// count below 1 becomes 1.
bool GeDialog::GroupBegin(Int32 id, Int32 flags, Int32 columns, Int32 rows, const String& title,
                          Int32 group_flags, Int32 width, Int32 height) {
    // The outermost group counts too: with the root on the stack, 63 more groups fit and the next
    // is refused.
    if (open_groups_.size() >= kMaxGroupDepth) return false;
    if (!AddGadget(Gadget(id, GadgetKind::Group, title, width, height), flags)) return false;
    layout_.back().columns = std::max(columns, 1);
    open_groups_.push_back(layout_.size() - 1);
    return true;
}

bool GeDialog::ScrollGroupBegin(Int32 id, Int32 flags, Int32 scroll_flags, Int32 width, Int32 height) {
    if (!GroupBegin(id, flags, 1, 0, String(), 0, width, height)) return false;
    // back() is still the group just begun, since GroupBegin adds its element last. Either
    // vertical flag turns scrolling on.
    layout_.back().scroll_vertical = (scroll_flags & (SCROLLGROUP_VERT | SCROLLGROUP_AUTOVERT)) != 0;
    return true;
}

// The last entry on the stack is never popped, so a surplus GroupEnd returns false and later
// gadgets still have a parent.
bool GeDialog::GroupEnd() {
    if (!InLayout() || open_groups_.size() < 2) return false;
    open_groups_.pop_back();
    return true;
}

// Applies to the innermost open group, so it belongs between its begin and its end. Negative sides
// become 0.
bool GeDialog::GroupBorderSpace(Int32 left, Int32 top, Int32 right, Int32 bottom) {
    if (!InLayout()) return false;
    gadgets_[open_groups_.back()].border_space = {std::max(left, 0), std::max(top, 0), std::max(right, 0),
                                                  std::max(bottom, 0)};
    return true;
}

bool GeDialog::GroupBorder(Int32 style) {
    if (!InLayout()) return false;
    Gadget& group = gadgets_[open_groups_.back()];
    group.border_style = std::max(style, 0);
    group.border_title = true;
    return true;
}

// GroupBorder switches the title on, so it has to be switched off after that call.
bool GeDialog::GroupBorderNoTitle(Int32 style) {
    if (!GroupBorder(style)) return false;
    gadgets_[open_groups_.back()].border_title = false;
    return true;
}

bool GeDialog::GroupSpace(Int32 space_x, Int32 space_y) {
    if (!InLayout()) return false;
    LayoutElement& group = layout_[open_groups_.back()];
    // Spaces, borders and asked sizes are in the interface's units.
    group.space_x = InterfaceLength(std::max(space_x, 0));
    group.space_y = InterfaceLength(std::max(space_y, 0));
    return true;
}

bool GeDialog::HasGadget(Int32 id) const {
    return FindGadgetOf(id) != nullptr;
}

// Id 0 marks gadgets without a name and finds nothing. The pointer leads into gadgets_, so adding
// or removing gadgets can invalidate it.
GeDialog::Gadget* GeDialog::FindGadgetOf(Int32 id) {
    if (id == 0) return nullptr;
    for (std::size_t i = 1; i < gadgets_.size(); ++i) {
        if (gadgets_[i].id == id) return &gadgets_[i];
    }
    return nullptr;
}

// The cast is harmless because the other overload changes nothing.
const GeDialog::Gadget* GeDialog::FindGadgetOf(Int32 id) const {
    return const_cast<GeDialog*>(this)->FindGadgetOf(id);
}

LayoutRect GeDialog::GadgetRect(Int32 id) const {
    const Gadget* g = FindGadgetOf(id);
    // The distance from the start of gadgets_ is the gadget's index, which is also its index in
    // layout_. An unknown id gives an empty rectangle.
    return g ? layout_[static_cast<std::size_t>(g - gadgets_.data())].rect : LayoutRect();
}

// Returns an empty string on success and otherwise the message with which RunScriptStep fails the
// script.
std::string GeDialog::RunStep(const DialogStep& step) {
    const auto IsShownUserArea = [this](Int32 id) {
        const Gadget* g = id != 0 ? FindGadgetOf(id) : nullptr;
        const DialogGadget* d = g ? FindGadget(id) : nullptr;
        return g && g->kind == GadgetKind::UserArea && d && d->user_area && !IsHidden(id);
    };
    // Yields the error text, or an empty string when the gadget is an edit text.
    const auto edit_text = [this](Int32 id) -> std::string {
        if (id == 0) return "no gadget has the keyboard focus";
        const Gadget* g = FindGadgetOf(id);
        return g && g->kind == GadgetKind::EditText ? std::string()
                                                    : "the dialog has no edit text " + std::to_string(id);
    };
    // Combo box handling is asked first. A returned string, even an empty one, settles the step;
    // no value passes it on to the switch.
    if (std::optional<std::string> combo = RunComboStep(step)) return *combo;
    switch (step.kind) {
        case DialogStepKind::Type: {
            // A step that names no gadget goes to the one with the focus. User areas are tried
            // first, then number fields and sliders, and what is left must be an edit text.
            const Int32 id = step.gadget != 0 ? step.gadget : focus_;
            if (IsShownUserArea(id)) {
                TypeIntoArea(id, String(step.text));
                return {};
            }
            // A number field or slider reads the typed text as the user leaves it.
            if (const Gadget* g = FindGadgetOf(id);
                g && (g->kind == GadgetKind::Number || g->kind == GadgetKind::Slider)) {
                TypeText(id, String(step.text));
                return {};
            }
            if (std::string error = edit_text(id); !error.empty()) return error;
            TypeText(id, String(step.text));
            return {};
        }
        case DialogStepKind::Key: {
            const Int32 id = step.gadget != 0 ? step.gadget : focus_;
            if (step.key == DialogStepKey::Enter) {
                if (IsShownUserArea(id)) {
                    PressAreaKey(id, KEY_ENTER);
                    return {};
                }
                // Enter with no gadget named needs no focused edit text, so it is checked only
                // when the step names one; PressKey then receives 0.
                if (step.gadget != 0)
                    if (std::string error = edit_text(id); !error.empty()) return error;
                PressKey(step.gadget, Key::Enter);
                return {};
            }
            if (step.key == DialogStepKey::Escape) {
                if (!IsShownUserArea(id))
                    return "the dialog has no combo box or user area " + std::to_string(id);
                PressAreaKey(id, KEY_ESC);
                return {};
            }
            if (std::string error = edit_text(id); !error.empty()) return error;
            PressKey(id, step.key == DialogStepKey::Down ? Key::Down : Key::Up);
            return {};
        }
        case DialogStepKind::Press: {
            TreeViewCustomGui* tree = nullptr;
            // Without a named gadget the first tree view in layout order is taken. The GUI id test
            // is what makes the static_cast below valid.
            for (const Gadget& g : gadgets_) {
                if (!g.gui || g.gui->GetGuiId() != CUSTOMGUI_TREEVIEW) continue;
                if (step.gadget != 0 && g.id != step.gadget) continue;
                tree = static_cast<TreeViewCustomGui*>(g.gui.get());
                break;
            }
            if (!tree) {
                return step.gadget != 0 ? "the dialog has no tree view " + std::to_string(step.gadget)
                                        : "the dialog has no tree view";
            }
            // Counted before the press, since the number is meant for the error message and a
            // press may change the rows.
            const auto shown = static_cast<Int32>(tree->ShownRows().size());
            if (!tree->PressRow(step.row, step.right)) {
                return "the tree view shows no row " + std::to_string(step.row) + " (it shows " +
                       std::to_string(shown) + (shown == 1 ? " row)" : " rows)");
            }
            return {};
        }
        case DialogStepKind::Command: {
            const Int32 id = step.gadget;
            // OK and Cancel are accepted even when the dialog has no such gadget.
            if (id != IDC_OK && id != IDC_CANCEL && !HasGadget(id))
                return "the dialog has no gadget " + std::to_string(id);
            BaseContainer msg(BFM_ACTION);
            msg.SetInt32(BFM_ACTION_ID, id);
            // Unhandled, Cancel closes the dialog.
            if (!Command(id, msg) && id == IDC_CANCEL) Close();
            return {};
        }
        case DialogStepKind::Snapshot: {
            BaseBitmap picture;
            // Drawing comes first, so a dialog that cannot be drawn leaves no new folder behind.
            if (!DrawDialog(picture)) return "the dialog cannot be drawn";
            if (const maxon::Result<void> folder = maxon::MakeOutputFolder(step.text); !folder)
                return "cannot write the snapshot: " + folder.GetError().GetMessage();
            if (const maxon::Result<void> saved = picture.SaveFile(Filename(step.text), kImageFormatPng);
                !saved)
                return "cannot write the snapshot: " + saved.GetError().GetMessage();
            return {};
        }
        case DialogStepKind::Texts: {
            // Each text becomes one line of ten tab-separated fields: the gadget, its position and
            // size, the four numbers of its box, and last the text itself.
            std::string lines;
            for (const DialogText& t : ShownTexts()) {
                for (const Int32 v :
                     {t.gadget, t.x, t.y, t.width, t.height, t.box.x, t.box.y, t.box.width, t.box.height})
                    lines += std::to_string(v) + "\t";
                lines += t.text + "\n";
            }
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(lines.data());
            if (const maxon::Result<void> folder = maxon::MakeOutputFolder(step.text); !folder)
                return "cannot write " + step.text + ": " + folder.GetError().GetMessage();
            if (const auto written = maxon::WriteOutputFile(step.text, {bytes, lines.size()}); !written)
                return "cannot write " + step.text + ": " + written.GetError().GetMessage();
            return {};
        }
        case DialogStepKind::Close:
            // The result is ignored: a dialog that refuses to close does not fail the script.
            CloseBox();
            return {};
        case DialogStepKind::Combo:
        case DialogStepKind::Value:
        case DialogStepKind::Click: {
            const Gadget* g = FindGadgetOf(step.gadget);
            const GadgetKind wanted = step.kind == DialogStepKind::Combo   ? GadgetKind::ComboBox
                                      : step.kind == DialogStepKind::Click ? GadgetKind::Button
                                                                           : GadgetKind::Number;
            // Besides the exact kind, a check box accepts a click and a slider accepts a value.
            const bool fits = g && (g->kind == wanted ||
                                    (wanted == GadgetKind::Button && g->kind == GadgetKind::Checkbox) ||
                                    (wanted == GadgetKind::Number && g->kind == GadgetKind::Slider));
            if (!fits) {
                const char* what = wanted == GadgetKind::ComboBox ? "combo box"
                                   : wanted == GadgetKind::Button ? "button or check box"
                                                                  : "number field or slider";
                return std::string("the dialog has no ") + what + " " + std::to_string(step.gadget);
            }
            // A disabled or hidden gadget ignores the user.
            if (!g->enabled || IsHidden(step.gadget)) return {};
            if (step.kind == DialogStepKind::Click) {
                PressButton(step.gadget);
            } else if (step.kind == DialogStepKind::Value) {
                EnterValue(step.gadget, step.value);
            } else if (!ChooseEntry(step.gadget, step.entry)) {
                return "the combo box " + std::to_string(step.gadget) + " has no entry " +
                       std::to_string(step.entry);
            }
            return {};
        }
        case DialogStepKind::Area:
        case DialogStepKind::Drag:
        case DialogStepKind::Wheel: {
            // A drag or wheel step naming a shown scroll group acts on the group itself; a press
            // step is meant for user areas alone.
            if (step.kind != DialogStepKind::Area && ShownScrollGroup(step.gadget) != 0) {
                if (step.kind == DialogStepKind::Wheel) {
                    TurnScrollGroupWheel(step.gadget, step.delta);
                } else if (!DragScrollBar(step.gadget, step.path)) {
                    return "the drag does not start on the scroll bar of group " +
                           std::to_string(step.gadget);
                }
                return {};
            }
            const Gadget* g = FindGadgetOf(step.gadget);
            if (!g || !AreaOf(*g)) return "the dialog has no user area " + std::to_string(step.gadget);
            if (IsHidden(step.gadget)) return "the user area " + std::to_string(step.gadget) + " is hidden";
            // The areas were found above: false is a point whose window position leaves 32 bits.
            bool inside = true;
            if (step.kind == DialogStepKind::Area) {
                inside = PressArea(step.gadget, step.x, step.y, step.double_click, step.right,
                                   step.shift ? QUALIFIER_SHIFT : 0);
            } else if (step.kind == DialogStepKind::Drag) {
                inside = DragArea(step.gadget, step.path);
            } else {
                // A wheel step without a point turns at the middle, with halves cut: an area of
                // 201 by 80 is turned at (100, 40).
                const LayoutRect r = GadgetRect(step.gadget);
                inside = TurnWheel(step.gadget, step.delta, step.at ? step.x : r.width / 2,
                                   step.at ? step.y : r.height / 2);
            }
            if (!inside)
                return "a point of the user area " + std::to_string(step.gadget) +
                       " lies beyond the window's coordinates (32-bit integers)";
            return {};
        }
        case DialogStepKind::Tick:
            TickHostClock(step.milliseconds);
            return {};
        case DialogStepKind::Select: {
            BaseDocument* document = GetActiveDocument();
            std::string missing;
            if (!document) return "no document is open to select in";
            if (!SelectObjectsAsUser(document, step.names, missing))
                return "the scene has no object named \"" + missing.substr(0, 80) + "\"";
            return {};
        }
    }
    return "unknown step";
}

// True means a step was taken, even one that failed; false means the dialog is closed or has no
// step left. Callers use this to know when to stop.
bool GeDialog::RunScriptStep() {
    if (!IsOpen()) return false;
    const std::optional<DialogStep> step = TakeDialogStep(plugin_id_);
    if (!step) return false;
    if (const std::string error = RunStep(*step); !error.empty()) {
        FailDialogScript(*step, error);
        // Close rather than CloseBox, so the dialog cannot keep itself open after a failed step.
        Close();
        return true;
    }
    // Jobs run before events, so a change announced by a job reaches the dialogs within the same
    // step.
    maxon::RunMainThreadJobs();
    ProcessEvents();
    return true;
}

void GeDialog::RunScript() {
    while (IsOpen()) {
        if (!RunScriptStep()) {
            // A modal run ends when its steps run out; a non-modal window stays.
            if (!non_modal_) Close();
            break;
        }
    }
}

// Moves the clock from one due timer to the next instead of in one jump, so each handler sees its
// own time. From 1000 with 100 to go and a timer every 40, the turns stop at 1040 and 1080 and the
// last at 1100, as 1120 lies past the end.
void TickHostClock(Int64 milliseconds) {
    const Int64 end = maxon::ClockMilliseconds() + std::max<Int64>(milliseconds, 0);
    // Bounded, so that a timer re-armed without delay cannot hold the clock for ever.
    for (Int64 turn = 0; turn < kMaxTickTurns; ++turn) {
        const Int64 now = maxon::ClockMilliseconds();
        const std::optional<Int64> due = maxon::NextTimerDue();
        // A timer already overdue is run at the present time, which keeps the advance from being
        // negative.
        const Int64 next = due && *due <= end ? std::max(*due, now) : end;
        maxon::AdvanceClock(next - now);
        const std::size_t fired = maxon::RunDueTimers();
        maxon::RunMainThreadJobs();
        ProcessEvents();
        // Reaching the end is not enough: turns go on until one fires nothing, so timers that
        // handlers arm for this same moment run as well.
        if (next >= end && fired == 0) break;
    }
}

// Returns a copy, so callers can loop while handlers open, close or raise dialogs. The pointers
// may go stale meanwhile and need Registered before use.
std::vector<GeDialog*> OpenDialogs() {
    std::vector<GeDialog*> open;
    for (GeDialog* dialog : Registry())
        if (dialog->IsOpen()) open.push_back(dialog);
    return open;
}

GeDialog* FindOpenDialog(Int32 plugin_id) {
    // With several matches the rearmost wins, as the registry runs back to front.
    for (GeDialog* dialog : Registry())
        if (dialog->IsOpen() && dialog->GetPluginId() == plugin_id) return dialog;
    return nullptr;
}

// Sends one change message for all events added since the last round: three additions between two
// calls give one round. Returns whether a round was sent.
bool ProcessEvents() {
    static Int64 seen = 0;
    const Int64 events = EventAddCount();
    if (events == seen) return false;
    // Noted before the messages go out, so a nested call does not repeat this round, and events
    // added by handlers wait for the next call.
    seen = events;
    const BaseContainer msg(EVMSG_CHANGE);
    for (GeDialog* dialog : OpenDialogs()) {
        // A dialog closed or destroyed by an earlier one's message is skipped.
        if (!Registered(dialog) || !dialog->IsOpen()) continue;
        dialog->CoreMessage(EVMSG_CHANGE, msg);
        std::vector<Int32> areas;
        for (const DialogGadget& gadget : dialog->Gadgets())
            if (gadget.user_area && (gadget.user_area_flags & USERAREAFLAGS_COREMESSAGE))
                areas.push_back(gadget.id);
        for (const Int32 id : areas) {
            if (!Registered(dialog) || !dialog->IsOpen()) break;
            // Looked up again by id, because the handler of an earlier area may have removed this
            // gadget or changed its area.
            const DialogGadget* gadget = dialog->FindGadget(id);
            if (gadget && gadget->user_area && (gadget->user_area_flags & USERAREAFLAGS_COREMESSAGE))
                gadget->user_area->CoreMessage(EVMSG_CHANGE, msg);
        }
    }
    return true;
}

void RunOpenDialogScripts() {
    // The windows take their steps in turn, one step each, front to back order kept as they open.
    for (bool ran = true; ran && PendingDialogSteps() > 0;) {
        ran = false;
        for (GeDialog* dialog : OpenDialogs()) {
            // Modal dialogs are left out, since Open plays their steps itself.
            if (!Registered(dialog) || !dialog->IsOpen() || !dialog->IsNonModal()) continue;
            if (dialog->RunScriptStep()) ran = true;
        }
    }
}

std::size_t CloseOpenDialogs() {
    std::size_t closed = 0;
    for (GeDialog* dialog : OpenDialogs()) {
        if (!Registered(dialog) || !dialog->IsOpen() || !dialog->IsNonModal()) continue;
        // The answer is ignored: the dialog learns that it is closing but cannot prevent it here.
        dialog->AskClose();
        if (dialog->Close()) ++closed;
    }
    return closed;
}

// False when no command plugin has the id or the plugin carries no command; otherwise the
// command's own answer.
bool RestoreCommandLayout(Int32 command_id, DialogLayoutData* layout) {
    const auto plugin = PluginRegistry::Instance().Find(PluginKind::Command, command_id);
    return plugin && plugin->command && plugin->command->RestoreLayout(layout);
}

}  // namespace cinema
