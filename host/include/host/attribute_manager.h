// The attribute manager: shows the custom-data parameters of a document's selected objects through their
// registered custom GUIs, one panel below the other, hands each GUI its value as a tristate over the
// selection, writes the values a GUI sends back into every selected object and lays the panels out again
// when a GUI asks. Headless, the panels draw into bitmaps and input arrives as scripted events.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "host/bitmap.h"
#include "host/container.h"
#include "host/custom_gui.h"
#include "host/document.h"
#include "host/string.h"
#include "host/types.h"
#include "host/user_area.h"

namespace cinema {

// The core message the host sends its open dialogs after changes to a document.
inline constexpr Int32 EVMSG_CHANGE = 604;

// A value a GUI sent back (its action message): the GUI's id (the parameter), the value, and the in-drag
// flag (-1 when the message carried none).
struct AttributeAction {
    Int32 id = 0;
    GeData value;
    Int32 in_drag = -1;
};

class AttributeManager {
public:
    // Panels are at least `width` pixels wide.
    explicit AttributeManager(Int32 width = 380);
    ~AttributeManager();
    AttributeManager(const AttributeManager&) = delete;
    AttributeManager& operator=(const AttributeManager&) = delete;

    // Shows the document's selection: one panel for each entry of the first selected object's container
    // that holds custom data of a type with a registered GUI and that every other selected object holds
    // too, in container order. Answers the number of panels.
    std::size_t Open(BaseDocument* document);
    // Frees every GUI.
    void Close();
    // One turn of the host's event loop: after EventAdd was called since the last turn, follows a changed
    // selection, hands a GUI its value again when it changed, and sends EVMSG_CHANGE to every open GUI and
    // to the user areas attached with USERAREAFLAGS_COREMESSAGE.
    void ProcessEvents();

    std::size_t PanelCount() const { return panels_.size(); }
    iCustomGui* Gui(std::size_t panel) const;
    // The GUI that shows the parameter, or null.
    iCustomGui* FindGui(Int32 parameter) const;
    // The panel's user area (the first gadget with one), or null.
    GeUserArea* Area(std::size_t panel) const;
    Int32 PanelTop(std::size_t panel) const;
    Int32 PanelHeight(std::size_t panel) const;
    Int32 Width() const;
    Int32 Height() const;
    // How often the panels were laid out (at opening and on every fLAY a GUI sent).
    Int32 LayoutCount() const { return layouts_; }

    // A press at the window position, handed to the area under it; false when none is there or it did
    // not use the press.
    bool Press(Int32 x, Int32 y, bool double_click = false, Int32 qualifiers = 0);
    // A key press, handed to the area that holds the keyboard focus among the panels.
    bool Key(Int32 key, Int32 qualifiers = 0, const String& typed = String());
    // The cursor that the area under the position asks for (its answer to the cursor request), else
    // MOUSE_POINT_HAND.
    Int32 Cursor(Int32 x, Int32 y) const;
    // Redraws every panel and stacks the drawings into the bitmap; false when there is nothing to draw.
    bool Draw(BaseBitmap& bitmap);

    const std::vector<AttributeAction>& Actions() const { return actions_; }
    void ClearActions() { actions_.clear(); }

private:
    struct Panel;

    std::vector<BaseObject*> Selection() const;
    std::vector<std::pair<Int32, Int32>> ShownParameters(const std::vector<BaseObject*>& selection) const;
    TriState<GeData> ValueOverSelection(Int32 parameter, const std::vector<BaseObject*>& selection) const;
    void OnParentMessage(Panel& panel, const BaseContainer& msg);
    void Layout();
    // The area of the panel under the window position, or null.
    GeUserArea* AreaAt(Int32 x, Int32 y) const;

    Int32 width_;
    BaseDocument* document_ = nullptr;
    std::vector<std::unique_ptr<Panel>> panels_;
    std::vector<AttributeAction> actions_;
    Int64 events_seen_ = 0;
    Int32 layouts_ = 0;
};

}  // namespace cinema
