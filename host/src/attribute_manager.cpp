/*
 * Shows one custom GUI panel for each custom-typed parameter the selected objects share, stacked
 * top to bottom, and carries edits back to those objects. Open builds the panels from the
 * selection; ProcessEvents later compares the event count with the last one seen, then refreshes
 * values or reopens when the set of panels has changed. Messages from a GUI come back through
 * OnParentMessage, which writes the value to the whole selection and raises an event. Layout gives
 * every panel its position and size, which hit testing, input and Draw then rely on.
 */
#include "host/attribute_manager.h"

#include <algorithm>

#include "host/clip_map.h"
#include "host/events.h"
#include "host/input_events.h"
#include "host/interface_colours.h"
#include "host/plugins.h"
#include "host/user_actions.h"

namespace cinema {

namespace {

// Space between two panels.
constexpr Int32 kPanelGap = 4;

// The registered GUI that shows values of the data type, or 0.
Int32 GuiForDataType(Int32 type_id) {
    // The first registered GUI listing the type wins, so registration order decides between
    // several. A GUI that leaves the table null lists nothing.
    for (const RegisteredPlugin& plugin : PluginRegistry::Instance().Plugins()) {
        if (plugin.kind != PluginKind::CustomGui || !plugin.gui) continue;
        const Int32* table = nullptr;
        const Int32 count = plugin.gui->GetResourceDataType(table);
        for (Int32 i = 0; table && i < count; ++i) {
            if (table[i] == type_id) return plugin.id;
        }
    }
    return 0;
}

Int32 CustomTypeOf(const GeData* value) {
    const CustomData* custom = value ? value->GetCustomData() : nullptr;
    return custom ? custom->type_id : 0;
}

// State and value must both match: a selection can turn from equal to mixed values without the
// stored value changing.
bool SameTriState(const TriState<GeData>& a, const TriState<GeData>& b) {
    return a.GetState() == b.GetState() && a.GetValue() == b.GetValue();
}

}  // namespace

// Held by pointer in panels_, so its address stays fixed while the vector grows; the parent
// handler set in Open keeps that address. `shown` is the value last handed to the GUI, which
// ProcessEvents compares against.
struct AttributeManager::Panel {
    Int32 parameter = 0;
    Int32 gui_id = 0;
    HostedCustomGui gui;
    TriState<GeData> shown;
    Int32 top = 0;
    Int32 width = 0;
    Int32 height = 0;
};

AttributeManager::AttributeManager(Int32 width) : width_(std::max(width, 1)) {}

AttributeManager::~AttributeManager() {
    Close();
}

std::vector<BaseObject*> AttributeManager::Selection() const {
    std::vector<BaseObject*> selection;
    if (document_) document_->GetActiveObjects(selection, 0);
    return selection;
}

// Candidates and their order come from the first object's container. A parameter stays only if
// every selected object holds it with the same custom type: with A and B in the first object but
// only B in the second, just B is shown.
std::vector<std::pair<Int32, Int32>> AttributeManager::ShownParameters(
    const std::vector<BaseObject*>& selection) const {
    std::vector<std::pair<Int32, Int32>> shown;
    if (selection.empty()) return shown;
    const BaseContainer* first = selection.front()->GetDataInstance();
    if (!first) return shown;
    for (std::size_t i = 0; i < first->Size(); ++i) {
        const Int32 type = CustomTypeOf(first->GetIndexData(i));
        const Int32 gui = type ? GuiForDataType(type) : 0;
        if (!gui) continue;
        const Int32 id = first->GetIndexId(i);
        const bool everywhere = std::all_of(selection.begin(), selection.end(), [&](const BaseObject* o) {
            const BaseContainer* data = o->GetDataInstance();
            return data && CustomTypeOf(data->GetDataPointer(id)) == type;
        });
        if (everywhere) shown.emplace_back(id, gui);
    }
    return shown;
}

TriState<GeData> AttributeManager::ValueOverSelection(Int32 parameter,
                                                      const std::vector<BaseObject*>& selection) const {
    TriState<GeData> value;
    for (const BaseObject* object : selection) {
        GeData v;
        // An object that cannot answer the parameter adds nothing, so it does not make the value
        // mixed.
        if (object->GetParameter(DescID(parameter), v)) value.Add(v);
    }
    return value;
}

std::size_t AttributeManager::Open(BaseDocument* document) {
    Close();
    document_ = document;
    // Taken before the panels are filled, so an event raised while they open still counts as new
    // for the next ProcessEvents.
    events_seen_ = EventAddCount();
    const std::vector<BaseObject*> selection = Selection();
    for (const auto& [parameter, gui_id] : ShownParameters(selection)) {
        auto panel = std::make_unique<Panel>();
        panel->parameter = parameter;
        panel->gui_id = gui_id;
        if (!panel->gui.Open(gui_id, BaseContainer(), parameter)) continue;
        Panel* p = panel.get();
        p->gui.Gui()->SetParentHandler([this, p](const BaseContainer& msg) { OnParentMessage(*p, msg); });
        // Stored before SetData, so that a layout message the GUI sends while taking its value
        // finds the panel in panels_.
        panels_.push_back(std::move(panel));
        p->shown = ValueOverSelection(parameter, selection);
        p->gui.SetData(p->shown);
    }
    Layout();
    return panels_.size();
}

void AttributeManager::Close() {
    for (auto& panel : panels_) {
        // The handler holds pointers to this manager and the panel, so it is removed before the
        // GUI closes and can send nothing to a panel on its way out.
        if (iCustomGui* gui = panel->gui.Gui()) gui->SetParentHandler(nullptr);
        panel->gui.Close();
    }
    panels_.clear();
}

void AttributeManager::ProcessEvents() {
    const Int64 events = EventAddCount();
    if (events == events_seen_) return;
    events_seen_ = events;
    const std::vector<BaseObject*> selection = Selection();
    const auto shown = ShownParameters(selection);
    bool same = shown.size() == panels_.size();
    for (std::size_t i = 0; same && i < shown.size(); ++i) {
        // Same parameters with the same GUIs in the same order; any difference means the panels
        // are rebuilt rather than refreshed.
        same = shown[i].first == panels_[i]->parameter && shown[i].second == panels_[i]->gui_id;
    }
    if (!same) {
        Open(document_);
        // Open has read the count again; going back to the earlier one keeps events raised during
        // the rebuild pending for the next call.
        events_seen_ = events;
    } else {
        for (auto& panel : panels_) {
            TriState<GeData> value = ValueOverSelection(panel->parameter, selection);
            // An unchanged value is not set again, which leaves the GUI's own state alone.
            if (SameTriState(value, panel->shown)) continue;
            panel->shown = value;
            panel->gui.SetData(value);
        }
    }
    const BaseContainer change(EVMSG_CHANGE);
    for (auto& panel : panels_) {
        iCustomGui* gui = panel->gui.Gui();
        if (!gui) continue;
        // Sent after the values are up to date, and even when none changed, since the event may
        // concern something else the GUI shows.
        gui->CoreMessage(EVMSG_CHANGE, change);
        for (const DialogGadget& gadget : gui->Gadgets()) {
            if (gadget.user_area && (gadget.user_area_flags & USERAREAFLAGS_COREMESSAGE)) {
                gadget.user_area->CoreMessage(EVMSG_CHANGE, change);
            }
        }
    }
}

void AttributeManager::OnParentMessage(Panel& panel, const BaseContainer& msg) {
    if (msg.GetId() == BFM_LAYOUT_CHANGED) {
        Layout();
        return;
    }
    if (msg.GetId() != BFM_ACTION) return;
    AttributeAction action;
    action.id = msg.GetInt32(BFM_ACTION_ID, panel.parameter);
    action.value = msg.GetData(BFM_ACTION_VALUE);
    // -1 marks a message that says nothing about dragging, as distinct from an explicit 0.
    action.in_drag = msg.Contains(BFM_ACTION_INDRAG) ? msg.GetInt32(BFM_ACTION_INDRAG) : -1;
    actions_.push_back(action);
    // An action without a value is recorded but changes no object and raises no event.
    if (action.value.IsNone()) return;
    // The selection is read afresh, so the edit reaches the objects selected now. One event after
    // the loop covers them all.
    for (BaseObject* object : Selection()) SetParameterAsUser(object, DescID(action.id), action.value);
    EventAdd();
}

void AttributeManager::Layout() {
    ++layouts_;
    Int32 top = 0;
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        Panel* panel = panels_[i].get();
        iCustomGui* gui = panel->gui.Gui();
        GeUserArea* area = Area(i);
        Int32 min_w = 0, min_h = 0;
        // A refused GetMinSize may still have written to its arguments, so both are reset.
        if (area && !area->GetMinSize(min_w, min_h)) min_w = min_h = 0;
        // The widest demand wins: a manager width of 300, a GUI width of 250 and an area minimum
        // of 320 give 320.
        const Int32 w = std::max({width_, gui->CustomGuiWidth(), min_w});
        const Int32 h = std::max({gui->CustomGuiHeight(), min_h, Int32(1)});
        const bool resized = w != panel->width || h != panel->height;
        panel->top = top;
        panel->width = w;
        panel->height = h;
        if (area) {
            // Set even when the size is unchanged, because a panel above may have grown and pushed
            // this one down.
            area->SetScreenPosition(0, top);
            if (resized && area->SetSize(w, h)) area->Redraw();
        }
        // Heights of 40 and 60 put the tops at 0 and 44; Height then answers 104, with no gap
        // after the last panel.
        top += h + kPanelGap;
    }
}

iCustomGui* AttributeManager::Gui(std::size_t panel) const {
    return panel < panels_.size() ? panels_[panel]->gui.Gui() : nullptr;
}

iCustomGui* AttributeManager::FindGui(Int32 parameter) const {
    for (const auto& panel : panels_) {
        if (panel->parameter == parameter) return panel->gui.Gui();
    }
    return nullptr;
}

GeUserArea* AttributeManager::Area(std::size_t panel) const {
    const iCustomGui* gui = Gui(panel);
    if (!gui) return nullptr;
    for (const DialogGadget& gadget : gui->Gadgets()) {
        if (gadget.user_area) return gadget.user_area;
    }
    return nullptr;
}

Int32 AttributeManager::PanelTop(std::size_t panel) const {
    return panel < panels_.size() ? panels_[panel]->top : 0;
}

Int32 AttributeManager::PanelHeight(std::size_t panel) const {
    return panel < panels_.size() ? panels_[panel]->height : 0;
}

Int32 AttributeManager::Width() const {
    Int32 w = width_;
    for (const auto& panel : panels_) w = std::max(w, panel->width);
    return w;
}

Int32 AttributeManager::Height() const {
    if (panels_.empty()) return 0;
    return panels_.back()->top + panels_.back()->height;
}

GeUserArea* AttributeManager::AreaAt(Int32 x, Int32 y) const {
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        const Panel& panel = *panels_[i];
        // Right and bottom edges are exclusive, and the gap between panels belongs to none.
        if (x >= 0 && x < panel.width && y >= panel.top && y < panel.top + panel.height) return Area(i);
    }
    return nullptr;
}

bool AttributeManager::Press(Int32 x, Int32 y, bool double_click, Int32 qualifiers) {
    GeUserArea* area = AreaAt(x, y);
    return area && area->InputEvent(MakeMouseEvent(x, y, double_click, qualifiers));
}

bool AttributeManager::Key(Int32 key, Int32 qualifiers, const String& typed) {
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        GeUserArea* area = Area(i);
        // The first panel area with the focus gets the key, and its answer is returned; without
        // one the key is not taken.
        if (area && area->HasFocus()) return area->InputEvent(MakeKeyEvent(key, qualifiers, typed));
    }
    return false;
}

Int32 AttributeManager::Cursor(Int32 x, Int32 y) const {
    GeUserArea* area = AreaAt(x, y);
    BaseContainer result;
    // The area must both answer non-zero and mark the result as cursor information; otherwise the
    // hand pointer stands.
    if (area && area->Message(MakeCursorRequest(x, y), result) && result.GetId() == BFM_GETCURSORINFO) {
        return result.GetInt32(RESULT_CURSOR, MOUSE_POINT_HAND);
    }
    return MOUSE_POINT_HAND;
}

bool AttributeManager::Draw(BaseBitmap& bitmap) {
    const Int32 w = Width(), h = Height();
    if (panels_.empty() || w <= 0 || h <= 0) return false;
    GeClipMap canvas;
    if (canvas.Init(w, h) != ImageResult::Ok) return false;
    canvas.BeginDraw();
    Int32 r = 0, g = 0, b = 0;
    if (!GetInterfaceColour(kInterfaceColourBackground, r, g, b)) r = g = b = 0;
    // Half the interface background colour, so gaps and undrawn panels stand out darker than the
    // areas.
    canvas.SetColor(r / 2, g / 2, b / 2);
    canvas.FillRect(0, 0, w - 1, h - 1);
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        GeUserArea* area = Area(i);
        if (!area || !area->RedrawArea()) continue;
        const BaseBitmap& drawn = area->GetBitmap();
        canvas.Blit(drawn, 0, panels_[i]->top, drawn.GetBw(), drawn.GetBh());
    }
    canvas.EndDraw();
    // The caller's bitmap is replaced only here, so a false answer leaves it untouched.
    bitmap = canvas.GetBitmap();
    return true;
}

}  // namespace cinema
