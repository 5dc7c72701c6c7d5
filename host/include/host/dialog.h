// Dialogs of the plugin's commands. A dialog describes its gadgets in groups (CreateLayout), fills them
// (InitValues) and hears of the user's changes (Command) and of its input messages (Message). Headless, the
// host lays the gadgets out with the dialog layout solver, draws the whole dialog into one bitmap, and drives
// it from the dialog script (dialog_script.h): a modal dialog runs the steps scripted for its identifier
// when it opens and closes, as by its close box, when they run out.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/bitmap.h"
#include "host/container.h"
#include "host/custom_gui.h"
#include "host/dialog_layout.h"
#include "host/string.h"
#include "host/types.h"

namespace cinema {

class GeUserArea;
struct DialogStep;

// Dialog types of Open: modal dialogs block until they close.
enum class DLG_TYPE : Int32 { MODAL = 10, MODAL_RESIZEABLE = 11 };

// The identifiers of the host's OK and Cancel commands.
inline constexpr Int32 IDC_OK = 1;
inline constexpr Int32 IDC_CANCEL = 2;

// An edit text reports the cursor keys as a Command whose message holds one of these bools.
inline constexpr Int32 BFM_EDIT_KEYDOWN = FourCharCode('k', 'e', 'y', 'd');
inline constexpr Int32 BFM_EDIT_KEYUP = FourCharCode('k', 'e', 'y', 'u');

// The key code of Enter in keyboard input messages.
inline constexpr Int32 KEY_ENTER = 61709;

// A custom GUI placed in a dialog (AddCustomGui): the GUI plugin's identifier, its gadget and the settings
// it was created with. It draws on an area that the dialog sizes to its place.
class BaseCustomGui {
public:
    BaseCustomGui(Int32 id, Int32 gui_id, const BaseContainer& settings);
    virtual ~BaseCustomGui();
    BaseCustomGui(const BaseCustomGui&) = delete;
    BaseCustomGui& operator=(const BaseCustomGui&) = delete;

    Int32 GetId() const { return id_; }
    Int32 GetGuiId() const { return gui_id_; }
    const BaseContainer& GetSettings() const { return settings_; }

    // Host side: the smallest size it draws in, and its drawing into its area.
    virtual LayoutSize MinimumSize() const { return {}; }
    virtual void DrawGui(GeUserArea& area) {}
    GeUserArea& Area();
    const GeUserArea& Area() const;

private:
    class GuiArea;
    Int32 id_ = 0;
    Int32 gui_id_ = 0;
    BaseContainer settings_;
    std::unique_ptr<GuiArea> area_;
};

class GeDialog : public CDialog {
public:
    GeDialog();
    ~GeDialog() override;

    // Plugin side.
    virtual bool CreateLayout() { return true; }
    virtual bool InitValues() { return true; }
    // A gadget changed (an edit text at each change of its text, with BFM_ACTION_VALUE the text, or at a
    // cursor key with BFM_EDIT_KEYDOWN or BFM_EDIT_KEYUP set) or a command was given (IDC_OK, ...).
    virtual bool Command(Int32 id, const BaseContainer& msg) { return false; }
    // Input messages (BFM_INPUT) and the dialog's other messages; the host's default handling answers 0.
    Int32 Message(const BaseContainer& msg, BaseContainer& result) override;

    // Builds the layout (CreateLayout), sets the values (InitValues) and lays the dialog out in a window of
    // the size (at least its minimum; the position is accepted for the host's signature). A modal dialog
    // then runs until it closes and the answer tells whether it opened. False when it is already open, when
    // CreateLayout or InitValues answers false, or for another type.
    bool Open(DLG_TYPE type, Int32 plugin_id, Int32 x = -1, Int32 y = -1, Int32 width = 0, Int32 height = 0);
    // Closes the dialog; a modal run ends after the step under way.
    bool Close();
    bool IsOpen() const { return open_ && !closing_; }

    // Layout calls, effective inside CreateLayout. Groups nest; a gadget identifier may be used once.
    bool SetTitle(const String& title);
    bool GroupBegin(Int32 id, Int32 flags, Int32 columns, Int32 rows, const String& title, Int32 group_flags,
                    Int32 width = 0, Int32 height = 0);
    bool GroupEnd();
    bool GroupBorderSpace(Int32 left, Int32 top, Int32 right, Int32 bottom) override;
    bool GroupSpace(Int32 space_x, Int32 space_y);
    bool AddEditText(Int32 id, Int32 flags, Int32 width = 0, Int32 height = 0, Int32 edit_flags = 0);
    bool AddStaticText(Int32 id, Int32 flags, Int32 width, Int32 height, const String& text,
                       Int32 border_style);
    bool AddUserArea(Int32 id, Int32 flags, Int32 min_width = 0, Int32 min_height = 0) override;
    // The host's custom GUI of the identifier (the tree view of tree_view.h); null when the host makes none.
    BaseCustomGui* AddCustomGui(Int32 id, Int32 gui_id, const String& name, Int32 flags, Int32 min_width,
                                Int32 min_height, const BaseContainer& settings);
    // The custom GUI of the gadget when it is one of that GUI plugin; null otherwise.
    BaseCustomGui* FindCustomGui(Int32 id, Int32 gui_id) const;

    // Texts of edit and static texts; false for another gadget.
    bool SetString(Int32 id, const String& text);
    bool GetString(Int32 id, String& text) const;
    // The keyboard focus goes to the edit text or user area; false for another gadget.
    bool Activate(Int32 id) override;

    // Host side.
    const String& GetTitle() const { return title_; }
    Int32 GetPluginId() const { return plugin_id_; }
    // The gadget that holds the keyboard focus; 0 for none.
    Int32 FocusedGadget() const { return focus_; }
    bool HasGadget(Int32 id) const;
    // Where the gadget lies in the window; empty for an unknown one.
    LayoutRect GadgetRect(Int32 id) const;
    LayoutSize WindowSize() const { return window_; }
    // Lays the window out again in its current size, after the minimum size of a gadget of the group
    // changed; false before the first layout or for a group the dialog does not have.
    bool LayoutChanged(Int32 id);
    // The whole dialog as the user sees it: the window background (interface colour 1000), static texts
    // (1003), edit texts (1004 on 1001, framed in 1002 while focused), user areas and custom GUIs.
    bool DrawDialog(BaseBitmap& picture);
    // The user's input: characters typed into an edit text (each change a Command), a cursor key or Enter
    // (a keyboard message to Message) there, and the close box. False when the gadget is no edit text.
    bool TypeText(Int32 id, const String& text);
    enum class Key { Up, Down, Enter };
    bool PressKey(Int32 id, Key key);
    void CloseBox() { Close(); }

private:
    struct Gadget;
    // One scripted step; answers an empty text, or why the step could not be done.
    std::string RunStep(const DialogStep& step);
    void RunScript();
    bool AddGadget(Gadget gadget, Int32 flags);
    Gadget* FindGadgetOf(Int32 id);
    const Gadget* FindGadgetOf(Int32 id) const;
    bool InLayout() const { return building_ && !open_groups_.empty(); }
    void Relayout(Int32 width, Int32 height);

    String title_;
    Int32 plugin_id_ = 0;
    bool open_ = false;
    bool closing_ = false;
    bool building_ = false;
    Int32 focus_ = 0;
    std::vector<Gadget> gadgets_;  // parallel to layout_
    std::vector<LayoutElement> layout_;
    std::vector<std::size_t> open_groups_;
    LayoutSize window_;
};

}  // namespace cinema
