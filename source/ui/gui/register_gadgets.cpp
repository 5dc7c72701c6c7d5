// Registration of the three attribute-manager data types and their GUIs, first of all the plugin's
// registrations.
#include <new>

#include "host/custom_gui.h"
#include "host/plugins.h"
#include "registration.h"
#include "resources/gui_data_types.h"
#include "ui/gui/custom_guis.h"

namespace cinema {

namespace {

constexpr Int32 kGuiLibraryVersion = 1000;
constexpr Int32 kDataTypeInfo = CUSTOMDATATYPEINFO_LOADSAVE | CUSTOMDATATYPEINFO_UNDOSAVECOMPLETE;  // 520

// One library record per GUI, kept for the life of the module.
CustomGuiLibrary g_info_sheet_library;
CustomGuiLibrary g_calc_block_library;
CustomGuiLibrary g_tr_scale_library;

// The GUI's library, then the data type, then the GUI; false at the first host call that fails. A class
// object that cannot be made is handed over as null, which the host refuses.
template <typename DataType, typename GuiData>
bool RegisterGadget(Int32 gui_id, CustomGuiLibrary& library, const char* name, Int32 disk_level) {
    library = CustomGuiLibrary{};
    FillDefaultCustomGuiLibrary(library);
    if (!InstallLibrary(gui_id, &library, kGuiLibraryVersion, static_cast<Int32>(sizeof(library))))
        return false;
    if (!RegisterCustomDataTypePlugin(name, kDataTypeInfo, new (std::nothrow) DataType, disk_level))
        return false;
    return RegisterCustomGuiPlugin(name, 0, new (std::nothrow) GuiData);
}

}  // namespace

bool RegisterGadgets() {
    return RegisterGadget<InfoSheetDataType, InfoSheetGuiData>(kInfoSheetGuiId, g_info_sheet_library,
                                                               "Projector Info Sheet", kInfoSheetDiskLevel) &&
           RegisterGadget<CalcBlockDataType, CalcBlockGuiData>(
               kCalcBlockGuiId, g_calc_block_library, "Projector Calculation Block", kCalcBlockDiskLevel) &&
           RegisterGadget<TrScaleDataType, TrScaleGuiData>(kTrScaleGuiId, g_tr_scale_library,
                                                           "Projector Throw Ratio Scale", kTrScaleDiskLevel);
}

}  // namespace cinema
