/*
 * Keeps a dialog's gadget list, its links to user areas and a record of the messages it sent and
 * received, and hosts a plugin's custom GUI on top of that. Gadgets are found by id, so an area
 * can be attached only after its gadget was added. A hosted GUI goes through allocation, id,
 * layout and initial values in that order, and values pass through it only while it is open.
 */
#include "host/custom_gui.h"

#include "host/user_area.h"

namespace cinema {

iCustomGui::~iCustomGui() = default;

Int32 CDialog::Message(const BaseContainer& msg, BaseContainer& result) {
    return 0;
}

bool CDialog::GroupBorderSpace(Int32 left, Int32 top, Int32 right, Int32 bottom) {
    border_ = {left, top, right, bottom};
    return true;
}

// A taken id is refused, so the first match that the lookups stop at is not shadowed by a later
// gadget added here.
bool CDialog::AddUserArea(Int32 id, Int32 flags, Int32 min_width, Int32 min_height) {
    if (FindGadget(id)) return false;
    DialogGadget gadget;
    gadget.id = id;
    gadget.flags = flags;
    gadget.min_width = min_width;
    gadget.min_height = min_height;
    gadgets_.push_back(gadget);
    return true;
}

// Stores only the area's address, so the area must outlive its gadget or be forgotten first. The
// dialog is set before Init, which can therefore already reach it; the link remains even when Init
// returns false.
bool CDialog::AttachUserArea(GeUserArea& area, Int32 id, Int32 user_area_flags) {
    for (DialogGadget& gadget : gadgets_) {
        if (gadget.id != id) continue;
        gadget.user_area = &area;
        gadget.user_area_flags = user_area_flags;
        area.SetDialog(this);
        return area.Init();
    }
    return false;
}

// Recorded before the callback runs, and counted as sent even when no parent is set.
bool CDialog::SendParentMessage(const BaseContainer& msg) {
    parent_messages_.push_back(msg);
    if (parent_) parent_(msg);
    return true;
}

bool CDialog::Activate(Int32 id) {
    const DialogGadget* gadget = FindGadget(id);
    if (!gadget || !gadget->user_area) return false;
    GeUserArea::SetKeyboardFocus(gadget->user_area);
    return true;
}

const DialogGadget* CDialog::FindGadget(Int32 id) const {
    for (const DialogGadget& gadget : gadgets_) {
        if (gadget.id == id) return &gadget;
    }
    return nullptr;
}

bool CDialog::ForgetGadget(Int32 id) {
    for (auto it = gadgets_.begin(); it != gadgets_.end(); ++it) {
        if (it->id != id) continue;
        // The area may have been attached to another dialog since, and that newer link must not be
        // cut.
        if (it->user_area && it->user_area->GetDialog() == this) it->user_area->SetDialog(nullptr);
        gadgets_.erase(it);
        return true;
    }
    return false;
}

void CDialog::ClearLayout() {
    border_ = {};
    gadgets_.clear();
}

void CDialog::ClearMessages() {
    parent_messages_.clear();
    received_messages_.clear();
}

Int32 CDialog::Deliver(const BaseContainer& msg) {
    received_messages_.push_back(msg);
    BaseContainer result;
    return Message(msg, result);
}

namespace {

bool DefaultSetData(iCustomGui* gui, const TriState<GeData>& value) {
    return gui && gui->SetData(value);
}
TriState<GeData> DefaultGetData(iCustomGui* gui) {
    return gui ? gui->GetData() : TriState<GeData>();
}

}  // namespace

void FillDefaultCustomGuiLibrary(CustomGuiLibrary& library) {
    library.set_data = DefaultSetData;
    library.get_data = DefaultGetData;
}

bool HostedCustomGui::Open(Int32 gui_id, const BaseContainer& settings, Int32 id) {
    Close();
    const auto plugin = PluginRegistry::Instance().Find(PluginKind::CustomGui, gui_id);
    if (!plugin || !plugin->gui) return false;
    // Held for as long as the GUI lives, because Close hands the GUI back to this same plugin to
    // be freed.
    plugin_ = plugin->gui;
    CDialog* dialog = plugin_->Alloc(settings);
    gui_ = dynamic_cast<iCustomGui*>(dialog);
    if (!gui_) {
        plugin_.reset();
        return false;
    }
    gui_->SetId(id);
    // A failed layout skips InitValues, and either failure tears the GUI down through Close.
    if (!gui_->CreateLayout() || !gui_->InitValues()) {
        Close();
        return false;
    }
    return true;
}

bool HostedCustomGui::SetData(const TriState<GeData>& value) {
    return gui_ && gui_->SetData(value);
}

TriState<GeData> HostedCustomGui::GetData() {
    return gui_ ? gui_->GetData() : TriState<GeData>();
}

// The window goes before the GUI is freed, and the plugin is released last since Free needs it.
// With nothing open this only resets the members, so Open can call it unconditionally.
void HostedCustomGui::Close() {
    if (gui_) {
        gui_->DestroyWindow();
        plugin_->Free(gui_, gui_);
    }
    gui_ = nullptr;
    plugin_.reset();
}

}  // namespace cinema
