#include "host/dialog.h"

#include <algorithm>

#include "host/clip_map.h"
#include "host/dialog_script.h"
#include "host/input_events.h"
#include "host/interface_colours.h"
#include "host/tree_view.h"
#include "host/user_area.h"

namespace cinema {

namespace {

// Groups nest at most this deep.
constexpr std::size_t kMaxGroupDepth = 64;
// Room around the texts of edit and static texts.
constexpr Int32 kEditPadding = 4;
constexpr Int32 kStaticPadding = 2;

enum class GadgetKind { Group, EditText, StaticText, UserArea, CustomGui };

struct Rgb {
    Int32 r = 0, g = 0, b = 0;
};

Rgb InterfaceColour(Int32 id, Rgb fallback) {
    Rgb c;
    return GetInterfaceColour(id, c.r, c.g, c.b) ? c : fallback;
}

void UseColour(GeClipMap& map, const Rgb& c) {
    map.SetColor(c.r, c.g, c.b);
}

// Measures texts in the dialogs' font.
GeClipMap& Measure() {
    static GeClipMap* map = [] {
        auto* m = new GeClipMap();
        m->Init(1, 1);
        return m;
    }();
    return *map;
}

// The length of the UTF-8 character that starts with the byte.
std::size_t CharacterLength(unsigned char lead) {
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

// Draws a text box of the rectangle's size onto the map: its background, the text from `text_x` (negative
// to show the end of a long text), vertically centred, and an optional frame and caret.
void DrawTextBox(GeClipMap& map, const LayoutRect& rect, const String& text, Int32 text_x, const Rgb& ink,
                 const Rgb& background, const Rgb* frame, bool caret) {
    if (rect.width <= 0 || rect.height <= 0) return;
    GeClipMap box;
    if (box.Init(rect.width, rect.height) != ImageResult::Ok) return;
    box.BeginDraw();
    UseColour(box, background);
    box.FillRect(0, 0, rect.width - 1, rect.height - 1);
    const Int32 y = (rect.height - box.TextHeight()) / 2;
    UseColour(box, ink);
    box.TextAt(text_x, y, text);
    if (caret) {
        const Int32 x = text_x + box.TextWidth(text) + 1;
        box.Line(x, y, x, y + box.TextHeight() - 1);
    }
    if (frame) {
        UseColour(box, *frame);
        box.Rect(0, 0, rect.width - 1, rect.height - 1);
    }
    box.EndDraw();
    map.Blit(box.GetBitmap(), rect.x, rect.y, rect.width, rect.height);
}

}  // namespace

// The surface a custom GUI draws on.
class BaseCustomGui::GuiArea : public GeUserArea {
public:
    explicit GuiArea(BaseCustomGui& gui) : gui_(gui) {}
    void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override {
        gui_.DrawGui(*this);
    }

private:
    BaseCustomGui& gui_;
};

BaseCustomGui::BaseCustomGui(Int32 id, Int32 gui_id, const BaseContainer& settings)
    : id_(id), gui_id_(gui_id), settings_(settings), area_(std::make_unique<GuiArea>(*this)) {}

BaseCustomGui::~BaseCustomGui() = default;

GeUserArea& BaseCustomGui::Area() {
    return *area_;
}

const GeUserArea& BaseCustomGui::Area() const {
    return *area_;
}

struct GeDialog::Gadget {
    Gadget() = default;
    Gadget(Int32 id_, GadgetKind kind_, String text_, Int32 width_, Int32 height_,
           std::unique_ptr<BaseCustomGui> gui_ = nullptr)
        : id(id_),
          kind(kind_),
          text(std::move(text_)),
          width(width_),
          height(height_),
          gui(std::move(gui_)) {}

    Int32 id = 0;
    GadgetKind kind = GadgetKind::Group;
    String text;
    Int32 width = 0;  // the asked size
    Int32 height = 0;
    std::unique_ptr<BaseCustomGui> gui;
};

GeDialog::GeDialog() = default;
GeDialog::~GeDialog() = default;

Int32 GeDialog::Message(const BaseContainer& msg, BaseContainer& result) {
    return CDialog::Message(msg, result);
}

bool GeDialog::Open(DLG_TYPE type, Int32 plugin_id, Int32 x, Int32 y, Int32 width, Int32 height) {
    if (open_ || (type != DLG_TYPE::MODAL && type != DLG_TYPE::MODAL_RESIZEABLE)) return false;
    plugin_id_ = plugin_id;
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
    open_groups_ = {0};
    building_ = true;
    const bool built = CreateLayout();
    building_ = false;
    open_groups_.clear();
    if (!built) return false;
    open_ = true;
    Relayout(width, height);
    if (!InitValues()) {
        open_ = false;
        return false;
    }
    Relayout(width, height);
    RunScript();
    open_ = false;
    return true;
}

bool GeDialog::Close() {
    if (!open_) return false;
    closing_ = true;
    return true;
}

bool GeDialog::SetTitle(const String& title) {
    title_ = title;
    return true;
}

bool GeDialog::AddGadget(Gadget gadget, Int32 flags) {
    if (!InLayout() || (gadget.id != 0 && HasGadget(gadget.id))) return false;
    LayoutElement e;
    e.parent = static_cast<Int32>(open_groups_.back());
    e.flags = flags;
    e.group = gadget.kind == GadgetKind::Group;
    layout_.push_back(e);
    gadgets_.push_back(std::move(gadget));
    return true;
}

bool GeDialog::GroupBegin(Int32 id, Int32 flags, Int32 columns, Int32 rows, const String& title,
                          Int32 group_flags, Int32 width, Int32 height) {
    if (open_groups_.size() >= kMaxGroupDepth) return false;
    if (!AddGadget(Gadget(id, GadgetKind::Group, title, width, height), flags)) return false;
    layout_.back().columns = std::max(columns, 1);
    open_groups_.push_back(layout_.size() - 1);
    return true;
}

bool GeDialog::GroupEnd() {
    if (!InLayout() || open_groups_.size() < 2) return false;
    open_groups_.pop_back();
    return true;
}

bool GeDialog::GroupBorderSpace(Int32 left, Int32 top, Int32 right, Int32 bottom) {
    if (!InLayout()) return false;
    layout_[open_groups_.back()].border = {std::max(left, 0), std::max(top, 0), std::max(right, 0),
                                           std::max(bottom, 0)};
    return true;
}

bool GeDialog::GroupSpace(Int32 space_x, Int32 space_y) {
    if (!InLayout()) return false;
    LayoutElement& group = layout_[open_groups_.back()];
    group.space_x = std::max(space_x, 0);
    group.space_y = std::max(space_y, 0);
    return true;
}

bool GeDialog::AddEditText(Int32 id, Int32 flags, Int32 width, Int32 height, Int32 edit_flags) {
    return id > 0 && AddGadget(Gadget(id, GadgetKind::EditText, String(), width, height), flags);
}

bool GeDialog::AddStaticText(Int32 id, Int32 flags, Int32 width, Int32 height, const String& text,
                             Int32 border_style) {
    return AddGadget(Gadget(id, GadgetKind::StaticText, text, width, height), flags);
}

bool GeDialog::AddUserArea(Int32 id, Int32 flags, Int32 min_width, Int32 min_height) {
    if (id <= 0 || !InLayout() || HasGadget(id) || !CDialog::AddUserArea(id, flags, min_width, min_height))
        return false;
    return AddGadget(Gadget(id, GadgetKind::UserArea, String(), min_width, min_height), flags);
}

BaseCustomGui* GeDialog::AddCustomGui(Int32 id, Int32 gui_id, const String& name, Int32 flags,
                                      Int32 min_width, Int32 min_height, const BaseContainer& settings) {
    if (id <= 0 || !InLayout() || HasGadget(id)) return nullptr;
    std::unique_ptr<BaseCustomGui> made;
    if (gui_id == CUSTOMGUI_TREEVIEW) made = TreeViewCustomGui::Make(id, settings);
    BaseCustomGui* gui = made.get();
    if (!gui ||
        !AddGadget(Gadget(id, GadgetKind::CustomGui, name, min_width, min_height, std::move(made)), flags)) {
        return nullptr;
    }
    return gui;
}

BaseCustomGui* GeDialog::FindCustomGui(Int32 id, Int32 gui_id) const {
    const Gadget* g = FindGadgetOf(id);
    return g && g->gui && g->gui->GetGuiId() == gui_id ? g->gui.get() : nullptr;
}

bool GeDialog::SetString(Int32 id, const String& text) {
    Gadget* g = FindGadgetOf(id);
    if (!g || (g->kind != GadgetKind::EditText && g->kind != GadgetKind::StaticText)) return false;
    g->text = text;
    return true;
}

bool GeDialog::GetString(Int32 id, String& text) const {
    const Gadget* g = FindGadgetOf(id);
    if (!g || (g->kind != GadgetKind::EditText && g->kind != GadgetKind::StaticText)) return false;
    text = g->text;
    return true;
}

bool GeDialog::Activate(Int32 id) {
    const Gadget* g = FindGadgetOf(id);
    if (!g) return false;
    if (g->kind == GadgetKind::UserArea) {
        if (!CDialog::Activate(id)) return false;
    } else if (g->kind == GadgetKind::EditText) {
        GeUserArea::SetKeyboardFocus(nullptr);
    } else {
        return false;
    }
    focus_ = id;
    return true;
}

bool GeDialog::HasGadget(Int32 id) const {
    return FindGadgetOf(id) != nullptr;
}

GeDialog::Gadget* GeDialog::FindGadgetOf(Int32 id) {
    if (id == 0) return nullptr;
    for (std::size_t i = 1; i < gadgets_.size(); ++i) {
        if (gadgets_[i].id == id) return &gadgets_[i];
    }
    return nullptr;
}

const GeDialog::Gadget* GeDialog::FindGadgetOf(Int32 id) const {
    return const_cast<GeDialog*>(this)->FindGadgetOf(id);
}

LayoutRect GeDialog::GadgetRect(Int32 id) const {
    const Gadget* g = FindGadgetOf(id);
    return g ? layout_[static_cast<std::size_t>(g - gadgets_.data())].rect : LayoutRect();
}

void GeDialog::Relayout(Int32 width, Int32 height) {
    const GeClipMap& measure = Measure();
    const Int32 line = measure.TextHeight();
    for (std::size_t i = 1; i < gadgets_.size(); ++i) {
        const Gadget& g = gadgets_[i];
        LayoutElement& e = layout_[i];
        Int32 w = g.width;
        Int32 h = g.height;
        switch (g.kind) {
            case GadgetKind::Group:
                break;
            case GadgetKind::EditText:
                w = std::max(w, 8 * kEditPadding);
                h = std::max(h, line + 2 * kEditPadding);
                break;
            case GadgetKind::StaticText:
                w = std::max(w, measure.TextWidth(g.text) + 2 * kStaticPadding);
                h = std::max(h, line + 2 * kStaticPadding);
                break;
            case GadgetKind::UserArea: {
                const DialogGadget* d = FindGadget(g.id);
                Int32 aw = 0, ah = 0;
                if (d && d->user_area && d->user_area->GetMinSize(aw, ah)) {
                    w = std::max(w, aw);
                    h = std::max(h, ah);
                }
                break;
            }
            case GadgetKind::CustomGui: {
                const LayoutSize size = g.gui->MinimumSize();
                w = std::max(w, size.width);
                h = std::max(h, size.height);
                break;
            }
        }
        e.min_width = w;
        e.min_height = h;
    }
    window_ = SolveLayout(layout_, width, height);
    for (std::size_t i = 1; i < gadgets_.size(); ++i) {
        const LayoutRect& r = layout_[i].rect;
        GeUserArea* area = nullptr;
        if (gadgets_[i].gui) area = &gadgets_[i].gui->Area();
        if (gadgets_[i].kind == GadgetKind::UserArea) {
            const DialogGadget* d = FindGadget(gadgets_[i].id);
            area = d ? d->user_area : nullptr;
        }
        if (!area) continue;
        area->SetScreenPosition(r.x, r.y);
        if (r.width > 0 && r.height > 0) area->SetSize(r.width, r.height);
    }
}

bool GeDialog::LayoutChanged(Int32 id) {
    if (window_.width <= 0 || window_.height <= 0 || !HasGadget(id)) return false;
    Relayout(window_.width, window_.height);
    return true;
}

bool GeDialog::DrawDialog(BaseBitmap& picture) {
    if (!open_ || window_.width <= 0 || window_.height <= 0) return false;
    GeClipMap map;
    if (map.Init(window_.width, window_.height) != ImageResult::Ok) return false;
    const Rgb background = InterfaceColour(kInterfaceColourBackground, {51, 51, 51});
    const Rgb text = InterfaceColour(kInterfaceColourText, {204, 204, 204});
    const Rgb field = InterfaceColour(kInterfaceColourFieldBackground, {28, 28, 30});
    const Rgb edited = InterfaceColour(kInterfaceColourEditText, {222, 222, 222});
    const Rgb selection = InterfaceColour(kInterfaceColourSelection, {58, 110, 210});
    const Rgb rule{(3 * field.r + text.r) / 4, (3 * field.g + text.g) / 4, (3 * field.b + text.b) / 4};
    map.BeginDraw();
    UseColour(map, background);
    map.FillRect(0, 0, window_.width - 1, window_.height - 1);
    for (std::size_t i = 1; i < gadgets_.size(); ++i) {
        const Gadget& g = gadgets_[i];
        const LayoutRect& r = layout_[i].rect;
        switch (g.kind) {
            case GadgetKind::Group:
                break;
            case GadgetKind::StaticText:
                DrawTextBox(map, r, g.text, kStaticPadding, text, background, nullptr, false);
                break;
            case GadgetKind::EditText: {
                // A text longer than the field shows its end, as the caret sits there.
                const Int32 room = r.width - 2 * kEditPadding;
                const Int32 width = Measure().TextWidth(g.text);
                const Int32 x = width > room ? kEditPadding + room - width : kEditPadding;
                const bool focused = focus_ == g.id;
                DrawTextBox(map, r, g.text, x, edited, field, focused ? &selection : &rule, focused);
                break;
            }
            case GadgetKind::UserArea:
            case GadgetKind::CustomGui: {
                const DialogGadget* d = g.gui ? nullptr : FindGadget(g.id);
                GeUserArea* area = g.gui ? &g.gui->Area() : (d ? d->user_area : nullptr);
                if (area && r.width > 0 && r.height > 0 && area->RedrawArea())
                    map.Blit(area->GetBitmap(), r.x, r.y, r.width, r.height);
                break;
            }
        }
    }
    map.EndDraw();
    picture = map.GetBitmap();
    picture.RemoveAlphaChannel();
    return true;
}

bool GeDialog::TypeText(Int32 id, const String& text) {
    Gadget* g = FindGadgetOf(id);
    if (!g || g->kind != GadgetKind::EditText) return false;
    Activate(id);
    const std::string& typed = text.Utf8();
    for (std::size_t at = 0; at < typed.size() && !closing_;) {
        const std::size_t length =
            std::min(CharacterLength(static_cast<unsigned char>(typed[at])), typed.size() - at);
        // The gadget list does not change while the dialog is open, so the gadget stays where it is.
        g->text += String(std::string_view(typed).substr(at, length));
        at += length;
        BaseContainer msg(BFM_ACTION);
        msg.SetInt32(BFM_ACTION_ID, id);
        msg.SetString(BFM_ACTION_VALUE, g->text);
        Command(id, msg);
    }
    return true;
}

bool GeDialog::PressKey(Int32 id, Key key) {
    const Gadget* g = FindGadgetOf(id);
    if (key == Key::Enter) {
        if (id != 0 && (!g || g->kind != GadgetKind::EditText)) return false;
        if (id != 0) Activate(id);
        Deliver(MakeKeyEvent(KEY_ENTER));
        return true;
    }
    if (!g || g->kind != GadgetKind::EditText) return false;
    Activate(id);
    BaseContainer msg(BFM_ACTION);
    msg.SetInt32(BFM_ACTION_ID, id);
    msg.SetBool(key == Key::Down ? BFM_EDIT_KEYDOWN : BFM_EDIT_KEYUP, true);
    Command(id, msg);
    return true;
}

std::string GeDialog::RunStep(const DialogStep& step) {
    const auto edit_text = [this](Int32 id) -> std::string {
        if (id == 0) return "no gadget has the keyboard focus";
        const Gadget* g = FindGadgetOf(id);
        return g && g->kind == GadgetKind::EditText ? std::string()
                                                    : "the dialog has no edit text " + std::to_string(id);
    };
    switch (step.kind) {
        case DialogStepKind::Type: {
            const Int32 id = step.gadget != 0 ? step.gadget : focus_;
            if (std::string error = edit_text(id); !error.empty()) return error;
            TypeText(id, String(step.text));
            return {};
        }
        case DialogStepKind::Key: {
            const Int32 id = step.gadget != 0 ? step.gadget : focus_;
            if (step.key == DialogStepKey::Enter) {
                if (step.gadget != 0)
                    if (std::string error = edit_text(id); !error.empty()) return error;
                PressKey(step.gadget, Key::Enter);
                return {};
            }
            if (std::string error = edit_text(id); !error.empty()) return error;
            PressKey(id, step.key == DialogStepKey::Down ? Key::Down : Key::Up);
            return {};
        }
        case DialogStepKind::Press: {
            TreeViewCustomGui* tree = nullptr;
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
            const auto shown = static_cast<Int32>(tree->ShownRows().size());
            if (!tree->PressRow(step.row, step.right)) {
                return "the tree view shows no row " + std::to_string(step.row) + " (it shows " +
                       std::to_string(shown) + (shown == 1 ? " row)" : " rows)");
            }
            return {};
        }
        case DialogStepKind::Command: {
            const Int32 id = step.gadget;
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
            if (!DrawDialog(picture)) return "the dialog cannot be drawn";
            if (picture.Save(Filename(step.text), kImageFormatPng) != ImageResult::Ok)
                return "cannot write " + step.text;
            return {};
        }
        case DialogStepKind::Close:
            CloseBox();
            return {};
    }
    return "unknown step";
}

void GeDialog::RunScript() {
    while (!closing_) {
        const std::optional<DialogStep> step = TakeDialogStep(plugin_id_);
        if (!step) {
            CloseBox();
            break;
        }
        if (const std::string error = RunStep(*step); !error.empty()) {
            FailDialogScript(*step, error);
            CloseBox();
        }
    }
}

}  // namespace cinema
