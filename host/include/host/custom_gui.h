// Custom GUIs: the sub-dialogs through which the attribute manager shows a parameter of a custom data type.
// Headless, a sub-dialog records its layout (border space, gadgets, attached user areas) and the messages it
// sends its parent; the host drives a GUI through HostedCustomGui as the attribute manager does.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "host/container.h"
#include "host/dialog_layout.h"
#include "host/plugins.h"
#include "host/types.h"

namespace cinema {

class GeUserArea;

// Messages of dialogs, by their four-character codes.
inline constexpr Int32 FourCharCode(char a, char b, char c, char d) {
    return (Int32(static_cast<unsigned char>(a)) << 24) | (Int32(static_cast<unsigned char>(b)) << 16) |
           (Int32(static_cast<unsigned char>(c)) << 8) | Int32(static_cast<unsigned char>(d));
}
inline constexpr Int32 BFM_LAYOUT_CHANGED = FourCharCode('f', 'L', 'A', 'Y');
inline constexpr Int32 BFM_ACTION = FourCharCode('b', 'A', 'C', 'T');
inline constexpr Int32 BFM_ACTION_ID = FourCharCode('m', 'e', 'i', 'd');
inline constexpr Int32 BFM_ACTION_VALUE = FourCharCode('m', 'e', 'v', 'a');
inline constexpr Int32 BFM_ACTION_INDRAG = FourCharCode('m', 'e', 'd', 'r');

// Flags of attached user areas: the area receives core messages.
inline constexpr Int32 USERAREAFLAGS_COREMESSAGE = 4;

// A value over the selected objects: state -1 no value, 0 one value, 1 several different values. The value
// held is the first one added.
template <typename T>
class TriState {
public:
    Int32 GetState() const { return state_; }
    bool IsNone() const { return state_ < 0; }
    bool IsSeveral() const { return state_ > 0; }
    const T& GetValue() const { return value_; }

    // The first value sets state 0; a later one that differs from it sets state 1.
    void Add(const T& value) {
        if (state_ < 0) {
            value_ = value;
            state_ = 0;
        } else if (!(value == value_)) {
            state_ = 1;
        }
    }
    // Marks the values as several (true) or as the one held (false); no effect without a value.
    void SetSeveral(bool several) {
        if (state_ >= 0) state_ = several ? 1 : 0;
    }

private:
    Int32 state_ = -1;
    T value_{};
};

// A gadget of a dialog's layout.
struct DialogGadget {
    Int32 id = 0;
    Int32 flags = 0;
    Int32 min_width = 0;
    Int32 min_height = 0;
    GeUserArea* user_area = nullptr;  // attached user area, or null
    Int32 user_area_flags = 0;
};

// A headless dialog (here: the sub-dialog of a custom GUI).
class CDialog {
public:
    CDialog() = default;
    virtual ~CDialog() = default;
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // Plugin side: what a dialog's message handling receives (from its user areas, say). The default
    // handling takes the message and answers 0.
    virtual Int32 Message(const BaseContainer& msg, BaseContainer& result);

    // Layout calls, effective inside CreateLayout (a full dialog, dialog.h, lays them out in its groups).
    virtual bool GroupBorderSpace(Int32 left, Int32 top, Int32 right, Int32 bottom);
    // False when the identifier is taken.
    virtual bool AddUserArea(Int32 id, Int32 flags, Int32 min_width = 0, Int32 min_height = 0);
    // Attaches the area to the user-area gadget `id`; false when there is none.
    bool AttachUserArea(GeUserArea& area, Int32 id, Int32 user_area_flags);
    // Hands the message to the parent (the attribute manager), which records it.
    bool SendParentMessage(const BaseContainer& msg);
    // Gives the keyboard focus to the gadget's user area; false when the gadget has none.
    virtual bool Activate(Int32 id);

    // Host side: forgets the layout (a dialog that opens again builds it anew), or one gadget of it (a
    // group emptied at run time); the area attached to the gadget is detached.
    void ClearLayout();
    bool ForgetGadget(Int32 id);
    // Host side: the recorded layout and messages.
    const std::array<Int32, 4>& BorderSpace() const { return border_; }
    const std::vector<DialogGadget>& Gadgets() const { return gadgets_; }
    const DialogGadget* FindGadget(Int32 id) const;
    const std::vector<BaseContainer>& ParentMessages() const { return parent_messages_; }
    // Messages the dialog received through Message, in order.
    const std::vector<BaseContainer>& ReceivedMessages() const { return received_messages_; }
    void ClearMessages();
    // Hands a message to the dialog's Message (what a user area's SendParentMessage does).
    Int32 Deliver(const BaseContainer& msg);
    // Who receives the messages sent to the parent, after they are recorded (none: only recorded).
    void SetParentHandler(std::function<void(const BaseContainer&)> handler) { parent_ = std::move(handler); }

private:
    std::function<void(const BaseContainer&)> parent_;
    std::array<Int32, 4> border_{};
    std::vector<DialogGadget> gadgets_;
    std::vector<BaseContainer> parent_messages_;
    std::vector<BaseContainer> received_messages_;
};

// The sub-dialog of a custom GUI, constructed with the host's settings container and its GUI plugin.
class iCustomGui : public CDialog {
public:
    iCustomGui(const BaseContainer& settings, const CustomGuiData* plugin)
        : settings_(settings), plugin_(plugin) {}
    ~iCustomGui() override;

    virtual bool CreateLayout() { return true; }
    virtual bool InitValues() { return true; }
    virtual bool CoreMessage(Int32 id, const BaseContainer& msg) { return true; }
    virtual bool Command(Int32 id, const BaseContainer& msg) { return false; }
    virtual bool AskClose() { return false; }
    virtual void Timer(const BaseContainer& msg) {}
    virtual void DestroyWindow() {}
    virtual Int32 CustomGuiWidth() { return 0; }
    virtual Int32 CustomGuiHeight() { return 0; }
    // The layout switch and redraw keep the host's defaults.
    virtual bool SupportLayoutSwitch() { return false; }
    virtual void Redraw() {}
    virtual bool SetData(const TriState<GeData>& value) { return false; }
    virtual TriState<GeData> GetData() { return {}; }

    const BaseContainer& GetSettings() const { return settings_; }
    const CustomGuiData* GetPlugin() const { return plugin_; }
    // The GUI's identifier in its parent (the parameter it shows); host side set before CreateLayout.
    Int32 GetId() const { return id_; }
    void SetId(Int32 id) { id_ = id; }

private:
    Int32 id_ = 0;
    BaseContainer settings_;
    const CustomGuiData* plugin_ = nullptr;
};

// The function record a custom GUI installs as a library under its GUI identifier: the host's custom-GUI
// functions, which reach the GUI's own operations.
struct CustomGuiLibrary : FunctionLibrary {
    bool (*set_data)(iCustomGui* gui, const TriState<GeData>& value) = nullptr;
    TriState<GeData> (*get_data)(iCustomGui* gui) = nullptr;
};
// Fills the record with the host's default custom-GUI functions.
void FillDefaultCustomGuiLibrary(CustomGuiLibrary& library);

// One custom GUI as the attribute manager drives it: Open runs Alloc, CreateLayout and InitValues; SetData
// and GetData pass values; Close (also on destruction) runs Free.
class HostedCustomGui {
public:
    HostedCustomGui() = default;
    ~HostedCustomGui() { Close(); }
    HostedCustomGui(const HostedCustomGui&) = delete;
    HostedCustomGui& operator=(const HostedCustomGui&) = delete;

    // False, with nothing open, when the GUI is not registered, its Alloc answers null or is no iCustomGui,
    // or CreateLayout or InitValues answers false. `id` is the GUI's identifier in its parent.
    bool Open(Int32 gui_id, const BaseContainer& settings = BaseContainer(), Int32 id = 0);
    bool SetData(const TriState<GeData>& value);
    TriState<GeData> GetData();
    void Close();

    iCustomGui* Gui() const { return gui_; }
    bool IsOpen() const { return gui_ != nullptr; }

private:
    std::shared_ptr<CustomGuiData> plugin_;
    iCustomGui* gui_ = nullptr;
};

}  // namespace cinema
