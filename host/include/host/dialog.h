// Dialogs of the plugin's commands. A dialog describes its gadgets in groups (CreateLayout), fills them
// (InitValues) and hears of the user's changes (Command), of its input messages (Message), of the host's
// core messages (CoreMessage) and of its timer (Timer). Headless, the host lays the gadgets out with the
// dialog layout solver, draws the whole dialog into one bitmap, and drives it from the dialog script
// (dialog_script.h): a modal dialog runs the steps scripted for its identifier when it opens and closes, as
// by its close box, when they run out; a non-modal one stays open, in the registry of open dialogs, until
// it is closed or the host program ends (RunOpenDialogScripts, CloseOpenDialogs).
#pragma once

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/bitmap.h"
#include "host/container.h"
#include "host/custom_gui.h"
#include "host/dialog_layout.h"
#include "host/string.h"
#include "host/types.h"

namespace cinema {

class GeClipMap;
class GeUserArea;
struct DialogStep;

// Dialog types of Open: modal dialogs block until they close; ASYNC (non-modal) ones return at once.
enum class DLG_TYPE : Int32 { MODAL = 10, MODAL_RESIZEABLE = 11, ASYNC = 20 };

// The edit text's caret message (SendMessage): container id 1 holds the caret position in bytes.
inline constexpr Int32 BFM_EDIT_SETCURSOR = FourCharCode('s', 'e', 't', 'c');
inline constexpr Int32 BFM_EDIT_SETCURSOR_POSITION = 1;

// Border styles of static texts and groups: 0 none; any other a frame. GroupBorder with a group title
// draws the title in the frame's top edge.
inline constexpr Int32 BORDER_NONE = 0;
inline constexpr Int32 BORDER_THIN_FRAME = 1;
inline constexpr Int32 BORDER_GROUP_FRAME = 5;

// Scroll group flags (ScrollGroupBegin): a vertical scroll bar, always or only while the content is taller.
inline constexpr Int32 SCROLLGROUP_VERT = 4;
inline constexpr Int32 SCROLLGROUP_AUTOVERT = 512;

// Where a restored window lies (RestoreLayout's layout data): the dialog it belongs to and its size.
struct DialogLayoutData {
    Int32 plugin_id = 0;
    Int32 sub_id = 0;
    Int32 x = -1;
    Int32 y = -1;
    Int32 width = 0;
    Int32 height = 0;
};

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

    // Host side: the smallest size it draws in, its drawing into its area, and the input its area gets
    // (true when taken).
    virtual LayoutSize MinimumSize() const { return {}; }
    virtual void DrawGui(GeUserArea& area) {}
    virtual bool GuiInput(GeUserArea& area, const BaseContainer& msg) { return false; }
    GeUserArea& Area();
    const GeUserArea& Area() const;

private:
    class GuiArea;
    Int32 id_ = 0;
    Int32 gui_id_ = 0;
    BaseContainer settings_;
    std::unique_ptr<GuiArea> area_;
};

// A text a window shows, in window pixels: the gadget showing it, its extent (where it starts, its width and
// the font's height) and the box it is drawn into (its gadget's, or the column, row or clipping region a
// user area drew it in, else the area), and the text.
struct DialogText {
    Int32 gadget = 0;
    Int32 x = 0;
    Int32 y = 0;
    Int32 width = 0;
    Int32 height = 0;
    LayoutRect box;
    std::string text;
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
    // Input messages (BFM_INPUT) and the dialog's other messages. The host's default handling hands an
    // action message (BFM_ACTION, as a user area sends its parent) to Command for the gadget of its
    // BFM_ACTION_ID, answering 1 when Command took it, and answers 0 to the others.
    Int32 Message(const BaseContainer& msg, BaseContainer& result) override;
    // The host's core messages (EVMSG_CHANGE after EventAdd, see ProcessEvents) while the dialog is open.
    virtual bool CoreMessage(Int32 id, const BaseContainer& msg) { return true; }
    // Every period set by SetTimer while the dialog is open.
    virtual void Timer(const BaseContainer& msg) {}
    // The close box or the end of the host program asks it; true keeps the window open.
    virtual bool AskClose() { return false; }

    // Builds the layout (CreateLayout), sets the values (InitValues) and lays the dialog out in a window of
    // the size, in the interface's units (times InterfaceScale, at least its minimum; the position is kept
    // for the host). A modal dialog then runs until it
    // closes and the answer tells whether it opened; a non-modal one (ASYNC) answers at once and stays open.
    // Opening a dialog that is open non-modally brings its window forward and answers true; so does opening
    // another dialog of a plugin identifier whose non-modal window is open (one window per identifier).
    // False when a modal one is open, when CreateLayout or InitValues answers false, or for another type.
    bool Open(DLG_TYPE type, Int32 plugin_id, Int32 x = -1, Int32 y = -1, Int32 width = 0, Int32 height = 0,
              Int32 sub_id = 0, Int32 open_flags = 0);
    // Reopens the window the host saved in its layout (a command's RestoreLayout): non-modal, with the
    // size of the layout data when it is of this identifier and sub-identifier (`secret` is a
    // DialogLayoutData, or null for the default size). True when it is open already.
    bool RestoreLayout(Int32 plugin_id, Int32 sub_id, void* secret);
    // Closes the dialog (without asking AskClose), stopping its timer and those of its attached user
    // areas; a modal run ends after the step under way.
    bool Close();
    bool IsOpen() const { return open_ && !closing_; }
    bool IsNonModal() const { return non_modal_; }
    Int32 GetSubId() const { return sub_id_; }

    // Calls Timer every `milliseconds` of host clock time (jobs.h) while the dialog is open; 0 or less
    // stops it.
    void SetTimer(Int32 milliseconds);
    Int32 TimerPeriod() const;

    // Layout calls, effective inside CreateLayout. Groups nest; a gadget identifier may be used once.
    bool SetTitle(const String& title);
    bool GroupBegin(Int32 id, Int32 flags, Int32 columns, Int32 rows, const String& title, Int32 group_flags,
                    Int32 width = 0, Int32 height = 0);
    bool GroupEnd();
    bool GroupBorderSpace(Int32 left, Int32 top, Int32 right, Int32 bottom) override;
    bool GroupSpace(Int32 space_x, Int32 space_y);
    // A frame around the open group, with the group's title in its top edge (GroupBorder) or without it.
    bool GroupBorder(Int32 style);
    bool GroupBorderNoTitle(Int32 style);
    // A group whose content scrolls (SCROLLGROUP_ flags); its height is its asked height, at least.
    bool ScrollGroupBegin(Int32 id, Int32 flags, Int32 scroll_flags, Int32 width = 0, Int32 height = 0);
    bool AddEditText(Int32 id, Int32 flags, Int32 width = 0, Int32 height = 0, Int32 edit_flags = 0);
    bool AddStaticText(Int32 id, Int32 flags, Int32 width, Int32 height, const String& text,
                       Int32 border_style);
    bool AddUserArea(Int32 id, Int32 flags, Int32 min_width = 0, Int32 min_height = 0) override;
    bool AddButton(Int32 id, Int32 flags, Int32 width, Int32 height, const String& name);
    bool AddCheckbox(Int32 id, Int32 flags, Int32 width, Int32 height, const String& name);
    // A combo box: its entries are added with AddChild; the selected entry is its Int32 value.
    bool AddComboBox(Int32 id, Int32 flags, Int32 width = 0, Int32 height = 0);
    bool AddEditNumberArrows(Int32 id, Int32 flags, Int32 width = 0, Int32 height = 0);
    bool AddEditSlider(Int32 id, Int32 flags, Int32 width = 0, Int32 height = 0);
    bool AddSeparatorH(Int32 width, Int32 flags = BFH_FIT);
    // The host's custom GUI of the identifier (the tree view of tree_view.h); null when the host makes none.
    BaseCustomGui* AddCustomGui(Int32 id, Int32 gui_id, const String& name, Int32 flags, Int32 min_width,
                                Int32 min_height, const BaseContainer& settings);
    // The custom GUI of the gadget when it is one of that GUI plugin; null otherwise.
    BaseCustomGui* FindCustomGui(Int32 id, Int32 gui_id) const;

    // Texts of edit and static texts, buttons and check boxes; false for another gadget. Setting an edit
    // text puts its caret at the end.
    bool SetString(Int32 id, const String& text);
    bool GetString(Int32 id, String& text) const;
    // The keyboard focus goes to the gadget (an edit text, user area, ...); false for an unknown one.
    bool Activate(Int32 id) override;

    // Combo entries: added in order (an entry identifier already there takes the new text), all removed.
    bool AddChild(Int32 id, Int32 entry, const String& text);
    bool FreeChildren(Int32 id);
    // Values. A combo box's is its selected entry (the range is not used); number fields and sliders take
    // the range and step given (the whole int32 range by default; min above max swaps them) and clamp the
    // value into it; SetFloat without a range keeps the one set. The step is that of the arrows and the
    // slider. False for a gadget without such a value.
    bool SetInt32(Int32 id, Int32 value, Int32 min = std::numeric_limits<Int32>::min(),
                  Int32 max = std::numeric_limits<Int32>::max(), Int32 step = 1);
    bool GetInt32(Int32 id, Int32& value) const;
    bool SetFloat(Int32 id, Float value, Float min, Float max, Float step = 1.0);
    bool SetFloat(Int32 id, Float value);
    bool GetFloat(Int32 id, Float& value) const;
    bool SetBool(Int32 id, bool value);
    bool GetBool(Int32 id, bool& value) const;

    // A disabled gadget ignores input and draws dimmed; a hidden one takes no room once its group is laid
    // out again (LayoutChanged). False for an unknown gadget.
    bool Enable(Int32 id, bool enabled);
    bool IsEnabled(Int32 id) const;
    bool HideElement(Int32 id, bool hidden);
    bool IsHidden(Int32 id) const;
    // Lays the window out again after gadgets were hidden, shown or added (`id` the group that changed).
    bool LayoutChanged(Int32 id);
    // Empties the group: its gadgets go, and gadgets added from now on go into it until LayoutChanged.
    bool LayoutFlushGroup(Int32 id);
    // A message to a gadget: BFM_EDIT_SETCURSOR moves an edit text's caret. False when not taken.
    bool SendMessage(Int32 id, const BaseContainer& msg);
    // The caret of an edit text in bytes; -1 for another gadget.
    Int32 CaretPosition(Int32 id) const;

    // Host side.
    const String& GetTitle() const { return title_; }
    Int32 GetPluginId() const { return plugin_id_; }
    // The gadget that holds the keyboard focus; 0 for none.
    Int32 FocusedGadget() const { return focus_; }
    bool HasGadget(Int32 id) const;
    // Where the gadget lies in the window; empty for an unknown one.
    LayoutRect GadgetRect(Int32 id) const;
    LayoutSize WindowSize() const { return window_; }
    // The whole dialog as the user sees it: the window background (interface colour 1000), static texts
    // (1003), edit texts (1004 on 1001, framed in 1002 while focused), user areas and custom GUIs.
    bool DrawDialog(BaseBitmap& picture);
    // The texts the window shows as a user reads them, in drawing order: the titles of framed groups, static
    // texts, buttons, check boxes, the chosen entries of combo boxes (what was typed, and the entries their
    // open lists show), the numbers of number fields and sliders, edit texts and the texts each user area
    // drew (the window drawn afresh); what a scroll group hides, what a later fill covered and what an open
    // list lies over are left out. Empty when the window cannot be drawn.
    std::vector<DialogText> ShownTexts();
    // The user's input: characters typed into an edit text (each change a Command), a cursor key or Enter
    // (a keyboard message to Message) there, and the close box. Typed into a number field or slider, the
    // text takes the place of its number and is read when the typing ends, as when the user leaves the
    // field (ReadNumberText): a number read is entered as by EnterValue, a refused text changes nothing.
    // False when the gadget is no edit text, number field or slider, or is disabled.
    bool TypeText(Int32 id, const String& text);
    // Reads the text typed into the number field or slider `id`: true with its number. The host reads a
    // plain decimal number (ReadPlainNumber); a dialog that reads its fields' texts itself answers here (and
    // tells the user why it refuses one).
    virtual bool ReadNumberText(Int32 id, const String& text, Float& value);
    // In a combo box whose list is open, Up and Down move the highlight, Enter chooses the highlighted entry
    // (as ChooseEntry; nothing while the list shows none) and Escape closes the list unchosen.
    enum class Key { Up, Down, Enter, Escape };
    bool PressKey(Int32 id, Key key);
    // Characters typed into a combo box: it takes the focus and its list opens, showing the entries whose
    // label contains the text typed since, without regard to (ASCII) case, the first of them highlighted.
    // The dialog hears nothing until an entry is chosen. False for no combo box, a disabled or hidden one.
    bool TypeIntoCombo(Int32 id, const String& text);
    // A combo box's list as the user sees it; closed, it shows every entry and highlights none.
    struct ComboListView {
        bool open = false;
        String typed;
        std::vector<Int32> entries;  // the entries shown, in order
        Int32 highlighted = -1;      // index into entries; -1 for none
    };
    ComboListView ComboList(Int32 id) const;
    // Presses a button or clicks a check box (it toggles): a Command. False for another gadget or a
    // disabled one.
    bool PressButton(Int32 id);
    // Chooses a combo entry: a Command with the entry in BFM_ACTION_VALUE. False for an unknown entry, or
    // one that the open list does not show; the list closes.
    bool ChooseEntry(Int32 id, Int32 entry);
    // Enters a value into a number field or slider (clamped; a slider snaps to its step): a Command.
    bool EnterValue(Int32 id, Float value);
    // A mouse press (left, or right) in the user area (or a custom GUI's area) at its own pixel (x, y): its
    // InputEvent with the window position. False for no attached user area, a hidden one, or a point whose
    // window position leaves the 32-bit range (nothing is sent then; so for the drag and the wheel).
    bool PressArea(Int32 id, Int32 x, Int32 y, bool double_click = false, bool right = false,
                   Int32 qualifiers = 0);
    // Keys typed into a user area: one keyboard message per UTF-8 character (its code point and its
    // text), or the key alone; false when the gadget is no shown user area.
    bool TypeIntoArea(Int32 id, const String& text);
    bool PressAreaKey(Int32 id, Int32 key);
    // A left drag in the user area along its own pixels: the press at the first point, the rest queued as
    // the pointer path (button held, released at the last point) that the area's drag loop walks.
    bool DragArea(Int32 id, const std::vector<std::pair<Int32, Int32>>& path);
    // A wheel turn (120 per notch) over the user area's pixel (x, y); a turn the area does not take goes to
    // the scroll group around it.
    bool TurnWheel(Int32 id, Int32 delta, Int32 x, Int32 y);
    // A scroll group's bar (ScrollBarOfGroup); not shown for another gadget or a hidden group.
    ScrollGroupBar GetScrollBar(Int32 id) const;
    // A wheel turn over the scroll group (120 per notch; positive, away from the user, towards the top)
    // moves its content by three lines of the dialog font a notch. False for no shown scroll group.
    bool TurnScrollGroupWheel(Int32 id, Int32 delta);
    // A left drag in the scroll group along its own pixels, pressed on its bar: pressed on the thumb, the
    // thumb follows the pointer; pressed on the track beside it, the content moves a page towards the
    // pointer. False for no shown scroll group, or a press off its bar.
    bool DragScrollBar(Int32 id, const std::vector<std::pair<Int32, Int32>>& path);
    // The close box: asks AskClose and closes unless it keeps the window open; answers whether it closed.
    bool CloseBox();
    // Runs the steps scripted for the dialog (a non-modal one keeps its window open when they run out).
    void RunScript();
    // Runs the next scripted step, then the jobs it queued and an event turn; false when none was queued
    // or the dialog is closed.
    bool RunScriptStep();

private:
    struct Gadget;
    friend struct DialogGadgets;
    // One scripted step; answers an empty text, or why the step could not be done.
    std::string RunStep(const DialogStep& step);
    bool AddGadget(Gadget gadget, Int32 flags);
    void Register();
    void Unregister();
    void UpdateLayoutSizes();
    Gadget* FindGadgetOf(Int32 id);
    const Gadget* FindGadgetOf(Int32 id) const;
    bool InLayout() const { return !open_groups_.empty() && (building_ || open_); }
    void Relayout(Int32 width, Int32 height);
    // The user area a gadget shows: a custom GUI's own, or the one attached to a user area; null for none.
    GeUserArea* AreaOf(const Gadget& g) const;
    // The area of the gadget when it is shown; null otherwise.
    GeUserArea* ShownArea(Int32 id) const;
    bool TypeNumber(Int32 id, const String& text);
    // The part of the window in which the element may show: the window, less what the scroll groups around
    // it hide.
    LayoutRect ClipOf(std::size_t index) const;
    // Scroll groups by layout index (0: none): the shown one of the gadget, the innermost one around the
    // gadget, a wheel turn over one and its offset set.
    std::size_t ShownScrollGroup(Int32 id) const;
    std::size_t ScrollGroupAround(Int32 id) const;
    bool WheelScrollGroup(std::size_t group, Int32 delta);
    void ScrollGroupTo(std::size_t group, Int64 offset);
    // Draws every shown user area and custom GUI in its place, as a window is painted when it opens and
    // when its layout changes, so that what they hit-test is what the user sees.
    void PaintAreas();
    // Combo boxes typed into (combo_box_typing.cpp): a script step of typing or a key that goes to one, if
    // it does; a key in an open list; the open lists drawn over the window; a list closed unchosen.
    std::optional<std::string> RunComboStep(const DialogStep& step);
    bool PressComboKey(Gadget& combo, Key key);
    void DrawComboLists(GeClipMap& map) const;
    static void CloseComboList(Gadget& combo);

    String title_;
    Int32 plugin_id_ = 0;
    Int32 sub_id_ = 0;
    bool non_modal_ = false;
    Int32 x_ = -1;
    Int32 y_ = -1;
    std::shared_ptr<struct DialogTimer> timer_;
    bool open_ = false;
    bool closing_ = false;
    bool building_ = false;
    Int32 focus_ = 0;
    std::vector<Gadget> gadgets_;  // parallel to layout_
    std::vector<LayoutElement> layout_;
    std::vector<std::size_t> open_groups_;
    LayoutSize window_;
    LayoutSize asked_;  // the size Open asked for
};

// A number as the user types it into a number field: blanks around it, an optional sign, decimal digits
// with a point and an exponent; finite. False for anything else (hexadecimal, "inf", "nan", a blank text).
bool ReadPlainNumber(std::string_view text, Float& value);

// Host side. The open dialogs, modal and non-modal, from the back window to the front one.
std::vector<GeDialog*> OpenDialogs();
// The open dialog of the plugin identifier; null when none.
GeDialog* FindOpenDialog(Int32 plugin_id);
// One event turn: when EventAdd was called since the last turn, EVMSG_CHANGE goes once to every open
// dialog (CoreMessage) and to the user areas attached to them with USERAREAFLAGS_COREMESSAGE. Answers
// whether it went out.
bool ProcessEvents();
// Runs the scripted steps of each open non-modal dialog (RunScript) until none of them has steps left.
void RunOpenDialogScripts();
// The end of a host program run: each open non-modal dialog is asked AskClose and closed. Answers how
// many were closed.
std::size_t CloseOpenDialogs();
// Moves the host clock on by the time, stopping at each timer due meanwhile to fire it and run the jobs
// and the event turn that follow (a script's tick).
void TickHostClock(Int64 milliseconds);
// Asks the command of the identifier to restore its layout (CommandData::RestoreLayout) with the data.
bool RestoreCommandLayout(Int32 command_id, DialogLayoutData* layout);

}  // namespace cinema
