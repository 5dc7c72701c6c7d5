// The report's tables, built from the scene capture: the projector inventory, the placement of every
// projector (its lens and throw ratio, a line per machine of a rig, a note for each figure the plugin held
// or replaced), the projection surfaces, the power budget and the rigs. Figures have a decimal comma:
// lengths in metres to the centimetre, throw ratios to three decimals, everything else to one decimal.
#include <algorithm>
#include <map>
#include <tuple>

#include "report/rb_model.h"
#include "report/rb_numbers.h"

namespace cinema {

namespace {

// Columns stores this as the table's note whether or not rows follow, so a builder needs no
// special case for an empty scene.
constexpr const char* kNoProjector = "No projector in the scene.";
constexpr const char* kNoRig = "No rig in the scene: every projector is a single machine.";
constexpr const char* kUnknown = "unknown";

std::string One(double value) {
    return RbDecimalComma(value, 1);
}
std::string Whole(double value) {
    return RbDecimalComma(value, 0);
}
std::string Ratio(double value) {
    return RbDecimalComma(value, 3);
}
// The capture's lengths are in centimetres: 1234 becomes "12,34".
std::string Metres(double centimetres) {
    return RbDecimalComma(centimetres / 100.0, 2);
}
// The formatter is passed in so that positions and angles share one layout, x / y / z.
std::string Triple(const Vector& v, std::string (*format)(double)) {
    return format(v.x) + " / " + format(v.y) + " / " + format(v.z);
}
std::string MetresXyz(const Vector& cm) {
    return Triple(cm, Metres);
}
// The angles are printed as the capture stored them, without conversion, under headings that name
// degrees.
std::string Degrees(const Vector& hpb) {
    return Triple(hpb, One);
}
// A negative value stands for a figure nobody knows; 0 is a real figure and prints as "0".
std::string Known(double value, std::string (*format)(double)) {
    return value < 0.0 ? kUnknown : format(value);
}

std::string Title(const RbSceneProjector& p) {
    return p.name.empty() ? p.label : p.label + " " + p.name;
}
std::string ModelName(const RbSceneProjector& p) {
    return p.brand.empty() ? p.model : p.brand + " " + p.model;
}
// "Aldrion Orvel 8, Standard zoom 1.2-2.0": the lens the projector uses.
std::string ModelAndLens(const RbSceneProjector& p) {
    return p.lens.empty() ? ModelName(p) : ModelName(p) + ", " + p.lens;
}

// A letter per machine: a, b, ... from the index's low byte.
std::string MachineName(const RbSceneProjector& p, const RbRigUnit& u) {
    // Index 0 of P1 gives "P1.a", 25 gives "P1.z" and 26 starts again at a. The mask keeps the
    // remainder between 0 and 25 even for a negative index.
    return p.label + "." + std::string(1, static_cast<char>('a' + (u.index & 0xff) % 26));
}

// Takes the larger of the grid and the unit list, and at least 1: a 3 x 2 grid with 5 units counts
// 6, and a projector with no rows, columns or units counts 1. The product is formed in 64 bits
// because two large Int32 sides would overflow, and the clamp makes the cast back fit.
Int32 Machines(const RbSceneProjector& p) {
    const Int64 grid = static_cast<Int64>(std::max(p.rig_rows, 1)) * std::max(p.rig_columns, 1);
    return static_cast<Int32>(
        std::clamp<Int64>(std::max<Int64>(grid, static_cast<Int64>(p.units.size())), 1, 1 << 30));
}

// Judged by the count, not by `units`: a grid of two or more without units is still a rig, with a
// note but no machine lines.
bool IsRig(const RbSceneProjector& p) {
    return Machines(p) >= 2;
}

RbTableCell Cell(std::string text, bool out_of_range = false) {
    return {std::move(text), out_of_range};
}

// Titles and weights are filled in step, so the same index in both lists belongs to one column.
RbTable Columns(std::vector<std::pair<const char*, double>> columns, const char* note) {
    RbTable table;
    for (const auto& [title, weight] : columns) {
        table.column_titles.emplace_back(title);
        table.column_weights.push_back(weight);
    }
    table.note = note;
    return table;
}

// A row may be shorter than the column list: notes have a single cell. Plain and sub rows give a
// cell for every column, empty ones included, since cells are matched to columns by position.
void AddRow(RbTable& table, Int32 style, std::vector<RbTableCell> cells) {
    table.rows.push_back({style, std::move(cells)});
}

// "P1: a rig of 2 machines (2 x 1)"
void AddRigNote(RbTable& table, const RbSceneProjector& p) {
    AddRow(table, kRbRowNote,
           {Cell(p.label + ": a rig of " + std::to_string(Machines(p)) + " machines (" +
                 std::to_string(std::max(p.rig_rows, 1)) + " x " +
                 std::to_string(std::max(p.rig_columns, 1)) + ")")});
}

// A single machine whose lens does not span its frame has both shifts marked; a rig marks its machines.
bool SingleShiftOutOfRange(const RbSceneProjector& p) {
    // shift_fits counts only when the image circle is known; otherwise nothing is marked on its
    // account.
    return p.units.size() < 2 && p.image_circle_known && !p.shift_fits;
}

// Empty when the machine lands where it should; the rigs table puts its own words there instead. A
// distance of 3.2 gives "lands 3,2 cm off".
std::string Landing(const RbRigUnit& u) {
    return u.lands_off ? "lands " + One(u.landing_distance) + " cm off" : "";
}

RbTable InventoryTable(const RbSceneData& scene) {
    RbTable table = Columns({{"Brand", 1.0},
                             {"Model", 1.4},
                             {"Lens", 1.6},
                             {"Resolution", 1.0},
                             {"Lumens", 0.8},
                             {"Machines", 0.7}},
                            kNoProjector);
    // One line per brand, model and lens, in the order of their first projector.
    std::vector<std::tuple<std::string, std::string, std::string>> order;
    // The pointers lead into scene.projectors, which stays unchanged while the table is built.
    std::map<std::tuple<std::string, std::string, std::string>, std::pair<const RbSceneProjector*, Int64>>
        lines;
    for (const RbSceneProjector& p : scene.projectors) {
        const auto key = std::make_tuple(p.brand, p.model, p.lens);
        // An existing line keeps its first projector, so resolution and lumens are those of the
        // first one with this brand, model and lens. The count starts at 0 because the line below
        // adds the machines for new and existing lines alike: a rig of 2 and a single machine of
        // the same key give 3.
        auto [it, added] = lines.try_emplace(key, &p, 0);
        if (added) order.push_back(key);
        it->second.second += Machines(p);
    }
    // Walks `order` and not the map, which would sort the lines by brand, model and lens.
    for (const auto& key : order) {
        const auto& [p, count] = lines[key];
        const std::string resolution =
            p->resolution_width > 0 && p->resolution_height > 0
                ? std::to_string(p->resolution_width) + " x " + std::to_string(p->resolution_height)
                : kUnknown;
        AddRow(table, kRbRowPlain,
               {Cell(p->brand), Cell(p->model), Cell(p->lens), Cell(resolution),
                Cell(Known(p->lumens, Whole)), Cell(std::to_string(count))});
    }
    return table;
}

// True when the list holds an entry for this figure; the placement table marks the matching cell
// by it.
bool Adjusted(const std::vector<Adjustment>& adjustments, AdjustedFigure figure) {
    return std::any_of(adjustments.begin(), adjustments.end(),
                       [figure](const Adjustment& a) { return a.figure == figure; });
}

RbTable PlacementTable(const RbSceneData& scene) {
    // Weights in sheet units of the body's 472: the narrow columns just hold their titles' longest word.
    RbTable table = Columns({{"Projector", 60.0},
                             {"Model and lens", 92.0},
                             {"Throw ratio", 37.0},
                             {"Position X/Y/Z (m)", 82.0},
                             {"Aim H/P/B (\xC2\xB0)", 64.0},
                             {"Shift H (%)", 33.0},
                             {"Shift V (%)", 33.0},
                             {"Throw (m)", 37.0},
                             {"Lux", 34.0}},
                            kNoProjector);
    for (const RbSceneProjector& p : scene.projectors) {
        // The lens check gives one verdict for both directions, so it marks both shift cells; an
        // adjustment marks only the figure it names.
        const bool short_shift = SingleShiftOutOfRange(p);
        // Shifts in the unit of the table's columns.
        const std::vector<Adjustment> adjustments = DescribeAdjustments(p.asked, ShiftUnit::HalfImagePercent);
        const auto marked = [&adjustments](AdjustedFigure figure) { return Adjusted(adjustments, figure); };
        AddRow(table, kRbRowPlain,
               {Cell(Title(p)), Cell(ModelAndLens(p), marked(AdjustedFigure::Lens)),
                Cell(Ratio(p.throw_ratio), marked(AdjustedFigure::ThrowRatio)), Cell(MetresXyz(p.lens_exit)),
                Cell(Degrees(p.hpb)), Cell(One(p.shift_h), short_shift || marked(AdjustedFigure::ShiftH)),
                Cell(One(p.shift_v), short_shift || marked(AdjustedFigure::ShiftV)),
                Cell(Metres(p.throw_distance)), Cell(Whole(p.lux))});
        // What was asked and what is used in its place.
        for (const Adjustment& adjustment : adjustments)
            AddRow(table, kRbRowNote, {Cell(p.label + ": " + adjustment.text)});
        // Single machines end here, after their notes; only rigs get the rig note and machine
        // lines.
        if (!IsRig(p)) continue;
        AddRigNote(table, p);
        for (const RbRigUnit& u : p.units) {
            // Machine lines borrow the projector's columns: the offset stands under the model and
            // the landing under the throw. Throw ratio and lux stay empty to keep the later cells
            // in place.
            AddRow(
                table, kRbRowSub,
                {Cell(MachineName(p, u)), Cell("offset " + One(u.offset_h) + " / " + One(u.offset_v) + " cm"),
                 Cell(""), Cell(MetresXyz(u.lens_exit)), Cell(Degrees(u.hpb)),
                 Cell(One(u.shift_h), u.shift_h_beyond_range), Cell(One(u.shift_v), u.shift_v_beyond_range),
                 Cell(Landing(u)), Cell("")});
        }
    }
    return table;
}

RbTable SurfacesTable(const RbSceneData& scene) {
    RbTable table = Columns({{"Projector", 1.3},
                             {"Model", 1.5},
                             {"Image W x H (m)", 1.3},
                             {"Area (m\xC2\xB2)", 0.8},
                             {"Throw (m)", 0.8},
                             {"Lux", 0.6}},
                            kNoProjector);
    for (const RbSceneProjector& p : scene.projectors) {
        // Width and height are in centimetres, and a square metre has 10000 square centimetres:
        // 400 x 225 gives 90000, printed as "9,00".
        const double area = p.image_width * p.image_height / 10000.0;
        AddRow(
            table, kRbRowPlain,
            {Cell(Title(p)), Cell(ModelName(p)), Cell(Metres(p.image_width) + " x " + Metres(p.image_height)),
             Cell(RbDecimalComma(area, 2)), Cell(Metres(p.throw_distance)), Cell(Whole(p.lux))});
    }
    return table;
}

RbTable PowerTable(const RbSceneData& scene) {
    RbTable table = Columns(
        {{"Projector", 1.3}, {"Model", 1.6}, {"Machines", 0.7}, {"Each (W)", 0.8}, {"Total (W)", 0.8}},
        kNoProjector);
    // Sums over the whole table; the machines are summed in 64 bits because each count alone may
    // reach 1 << 30.
    Int64 machines = 0;
    double watts = 0.0;
    Int32 unknown = 0;
    for (const RbSceneProjector& p : scene.projectors) {
        const Int32 count = Machines(p);
        machines += count;
        // A projector of unknown power adds no watts but its machines still count, so the total
        // row can cover more machines than its watts do. Two machines of 1500 W add 3000.
        const bool known = p.power_watts >= 0.0;
        if (known)
            watts += p.power_watts * count;
        else
            ++unknown;
        AddRow(table, kRbRowPlain,
               {Cell(Title(p)), Cell(ModelName(p)), Cell(std::to_string(count)),
                Cell(Known(p.power_watts, Whole)), Cell(known ? Whole(p.power_watts * count) : kUnknown)});
    }
    // An empty scene gets no total row, which leaves the table without rows.
    if (!scene.projectors.empty()) {
        // Counts projectors, not machines: one rig of 4 with unknown power reads as 1. The text
        // goes into the model column of the total row.
        const std::string without =
            unknown == 0 ? "" : "without " + std::to_string(unknown) + " projector(s) of unknown power";
        // The watts are summed before rounding, so the printed total can differ slightly from the
        // sum of the printed rows.
        AddRow(table, kRbRowPlain,
               {Cell("Total"), Cell(without), Cell(std::to_string(machines)), Cell(""), Cell(Whole(watts))});
    }
    return table;
}

RbTable RigsTable(const RbSceneData& scene) {
    RbTable table = Columns({{"Machine", 1.2},
                             {"Slot", 0.8},
                             {"Offset H/V (cm)", 1.1},
                             {"Lens exit X/Y/Z (m)", 1.7},
                             {"Shift H (%)", 0.7},
                             {"Shift V (%)", 0.7},
                             {"Landing", 1.1},
                             {"Aim H/P/B (\xC2\xB0)", 1.4}},
                            kNoRig);
    for (const RbSceneProjector& p : scene.projectors) {
        // A scene of single machines leaves the table without rows, with kNoRig as its note.
        if (!IsRig(p)) continue;
        // This line describes the rig as a whole: its grid, its own lens exit, shifts and aim. The
        // machine lines below repeat the same columns for each unit.
        AddRow(
            table, kRbRowPlain,
            {Cell(Title(p)),
             Cell(std::to_string(std::max(p.rig_rows, 1)) + " x " +
                  std::to_string(std::max(p.rig_columns, 1))),
             Cell(""), Cell(MetresXyz(p.lens_exit)), Cell(One(p.shift_h)), Cell(One(p.shift_v)),
             Cell(p.shift_fits ? "the lens spans the rig" : "the lens falls short"), Cell(Degrees(p.hpb))});
        AddRigNote(table, p);
        for (const RbRigUnit& u : p.units) {
            // Rows and columns are stored from 0 and shown from 1: row 0, column 1 reads "row 1,
            // column 2". Each shift is marked by its own direction's flag, so one may be marked
            // without the other.
            AddRow(
                table, kRbRowSub,
                {Cell(MachineName(p, u)),
                 Cell("row " + std::to_string(u.row + 1) + ", column " + std::to_string(u.column + 1)),
                 Cell(One(u.offset_h) + " / " + One(u.offset_v)), Cell(MetresXyz(u.lens_exit)),
                 Cell(One(u.shift_h), u.shift_h_beyond_range), Cell(One(u.shift_v), u.shift_v_beyond_range),
                 Cell(u.lands_off ? Landing(u) : "on the shared image"), Cell(Degrees(u.hpb))});
        }
    }
    return table;
}

}  // namespace

// Any kind not listed gives the inventory. Loading a report does not check the stored kind, so a
// value edited by hand ends up here and still yields a table.
RbTable RbBuildTable(Int32 table_kind, const RbSceneData& scene) {
    switch (table_kind) {
        case kRbTablePlacement:
            return PlacementTable(scene);
        case kRbTableSurfaces:
            return SurfacesTable(scene);
        case kRbTablePower:
            return PowerTable(scene);
        case kRbTableRigs:
            return RigsTable(scene);
        default:
            return InventoryTable(scene);
    }
}

}  // namespace cinema
