/*
 * Turns the state of a projector and its rig into the read-only texts shown beside the optics. For
 * the stacking summary, UpdateStackSummaryText resolves frame, image circle and load once, hands
 * them to helpers that only build strings, and stores the results itself. The info sheet takes a
 * separate path: its datum is stored first, then the Info tab is refilled. Screen width, shifts,
 * throw ratio, matrix and the rig-fits flag are read from the container as they stand, so a call
 * made before those are updated describes the earlier rig.
 */
#include "projector/optics/stack_summary.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "database_access.h"
#include "math/frame_choice.h"
#include "math/lens_window.h"
#include "math/number_text.h"
#include "math/rig_shift_solvers.h"
#include "preferences.h"
#include "projector/record/projector_params.h"
#include "projector/record/spec_texts.h"
#include "resources/gui_data_types.h"

namespace cinema {

namespace {

// Room for one formatted sentence including its terminator; snprintf cuts off anything longer.
constexpr std::size_t kSentenceBytes = 256;
// Units beyond which the lines stop after seven with a count of the rest.
constexpr std::size_t kShownUnits = 7;
// Eight units still get a line each. From nine on, seven lines are followed by the count, so nine
// units end with "and 2 more" and the list never needs more than eight lines.
constexpr std::size_t kLongRig = 9;

// The arguments go straight to snprintf, so their types must match the format: text has to be
// passed as a C string, not as std::string.
template <typename... Args>
std::string Sentence(const char* format, Args... args) {
    char buffer[kSentenceBytes];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

std::string StackingSentence(const BaseContainer& bc, const StackFrameInfo& frame,
                             const common_ketra::ImageCirclePolygon& zone, bool multi_unit) {
    // For a single machine the limit is added only when there is a frame or the model can stack at
    // least two; otherwise the sentence ends without remarking on a missing limit.
    if (!multi_unit) {
        std::string text = "Stacking off -- one machine.";
        if (frame.has_frame || frame.model_max >= 2) text += StackLimitText(frame).Utf8();
        return text;
    }
    const char* label = StackPitchSourceLabel(frame.pitch_source);
    std::string text;
    // Pitches are held in centimetres and shown in metres: 2 by 3 units at 85 and 120 read "2
    // piled up x 3 side by side, 0.85 m apart" and "1.20 m across".
    if (frame.units >= 2 && frame.units_cross >= 2) {
        text = Sentence("%d piled up x %d side by side, %.2f m apart (%s) and %.2f m across.", frame.units,
                        frame.units_cross, frame.pitch / 100.0, label, frame.cross_pitch / 100.0);
    } else if (frame.units_cross < 2) {
        // A single column has no cross pitch to report, whatever the frame holds for it.
        text = Sentence("%d machines piled up, %.2f m apart (%s).", frame.units, frame.pitch / 100.0, label);
    } else {
        // What remains is a single row, so the vertical pitch and its source label are left out.
        text = Sentence("%d machines side by side, %.2f m across.", frame.units_cross,
                        frame.cross_pitch / 100.0);
    }
    text += StackLimitText(frame).Utf8();
    // At most one remark follows, the gravest first: a frame the shift cannot span, then an
    // unknown image circle, then a limited gap. A container without the fits flag is not treated
    // as a misfit.
    if (bc.Contains(kProjectorRigFits) && !bc.GetBool(kProjectorRigFits)) {
        text +=
            " LENS SHIFT CANNOT SPAN THIS FRAME -- the machines stay parallel, so their images do not land "
            "on "
            "the same rectangle.";
    } else if (!zone.IsValid()) {
        text +=
            " No image circle is published for this model, so the shifts below are what each slot DEMANDS -- "
            "how much of it the lens can actually reach is unknown.";
    } else if (bc.GetBool(kStackGapLimited)) {
        text += " Horizontal gap held to what the lens shift can make up.";
    }
    return text;
}

std::string LumensSentence(const common_ketra::RigLoadTotals& load, double lumens, double throw_ratio,
                           bool multi_unit) {
    // Tested first because the sentences below all quote lumens figures.
    if (!load.lumens_published) return "This model's output is not published.";
    const std::string ratio =
        common_ketra::FormatThrowRatio(throw_ratio, common_ketra::ThrowRatioTextStyle::Field);
    // The throw ratio is quoted only together with a loss, since it is what the loss was worked
    // out for. Without a loss the sentence goes straight to the lumens on screen.
    if (multi_unit) {
        std::string text =
            load.loss_percent > 0.0
                ? Sentence("%d x %.0f lm = %.0f lm, less %.1f %% in the lens at TR %s = %.0f lm on screen.",
                           load.machines, lumens, load.rig_lumens, load.loss_percent, ratio.c_str(),
                           load.on_screen_lumens)
                : Sentence("%d x %.0f lm = %.0f lm on screen.", load.machines, lumens, load.rig_lumens);
        return text + " Black level adds up too.";
    }
    if (load.loss_percent > 0.0) {
        return Sentence("%.0f lm rated, less %.1f %% in the lens at TR %s = %.0f lm on screen.", lumens,
                        load.loss_percent, ratio.c_str(), load.on_screen_lumens);
    }
    return Sentence("%.0f lm on screen (rated output).", lumens);
}

std::string LoadSentence(const common_ketra::RigLoadTotals& load, bool multi_unit) {
    if (!load.load_published) return "Weight and power draw are not published for this model.";
    std::string text;
    if (load.has_weight) text += Sentence("%.0f kg", load.weight_kg);
    // The comma needs both figures, so a model with only one published gets no stray separator:
    // "90 kg, 3200 W at 220 V", or just "90 kg".
    if (load.has_weight && load.has_power) text += ", ";
    if (load.has_power) text += Sentence("%.0f W at 220 V", load.power_w);
    return text + (multi_unit ? " in the frame." : " for this machine.");
}

std::vector<std::string> UnitLines(const BaseContainer& bc, const StackFrameInfo& frame,
                                   const common_ketra::ImageCirclePolygon& zone, bool multi_unit) {
    if (!multi_unit) return {"One machine: the shift on the Optics tab is the whole of it."};
    const common_ketra::StackGrid rig = frame.Grid();
    // The floor keeps the layout solver and the miss distance from working with a zero or negative
    // width.
    const double width = std::max(bc.GetFloat(kProjectorScreenWidth), 0.001);
    // A stored flag wins; without one the answer is worked out here from the grid, the width and
    // the image circle, and the solver needs it either way.
    const bool fits = bc.Contains(kProjectorRigFits) ? bc.GetBool(kProjectorRigFits)
                                                     : rig.UnitsWithinImageCircle(width, zone);
    const std::vector<common_ketra::StackPlacement> units = common_ketra::SolveStackLayout(
        rig, width, bc.GetFloat(kProjectorShiftH), bc.GetFloat(kProjectorShiftV), zone, fits);
    const Int32 columns = bc.GetInt32(kProjectorMatrixH);
    const Int32 rows = bc.GetInt32(kProjectorMatrixV);
    std::vector<std::string> lines;
    for (const common_ketra::StackPlacement& unit : units) {
        // Reached when seven lines are done and another unit is waiting: with 12 units the last
        // line reads "... and 5 more machines".
        if (lines.size() == kShownUnits && units.size() >= kLongRig) {
            lines.push_back(Sentence("... and %d more machines -- see the report for the whole rig.",
                                     static_cast<int>(units.size() - kShownUnits)));
            break;
        }
        // There are only this many text parameters to fill, so no line is built beyond them.
        if (lines.size() == static_cast<std::size_t>(kStackUnitLineCount)) break;
        std::string label;
        // Rows and columns count from 0 in the layout and from 1 in the text. A direction with a
        // single unit is left out, so a plain column reads "row 2" without a "col".
        if (frame.units > 1) label += Sentence("row %d", unit.row + 1);
        if (frame.units > 1 && frame.units_cross > 1) label += ", ";
        if (frame.units_cross > 1) label += Sentence("col %d", unit.col + 1);
        // The label is padded to 16 characters so that the shifts start at the same character in
        // each line, and the plus flag shows the direction of a shift even when it is positive.
        std::string line = Sentence("%-16s H %+.2f %%  V %+.2f %%", label.c_str(),
                                    common_ketra::ShiftToDisplayPercent(unit.shift_h, true, columns, rows),
                                    common_ketra::ShiftToDisplayPercent(unit.shift_v, false, columns, rows));
        // Appended only for a unit with shift left over that the lens cannot supply; the others
        // keep the short line.
        if (width > 1e-6 && common_ketra::ShiftResidual::Any(unit)) {
            line += Sentence("  lens runs out -- lands %.1f cm off",
                             common_ketra::StackUnitMissDistance(unit, width));
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace

void UpdateInfoSheetData(BaseObject* object) {
    BaseContainer* bc = object ? object->GetDataInstance() : nullptr;
    if (!bc) return;
    InfoSheetData sheet;
    sheet.projector_id = bc->GetInt32(kProjectorModel);
    sheet.lens_id = bc->GetInt32(kProjectorLens);
    const Int32 frame = EffectiveFrameChoice(bc);
    // Choice 1 is stored as -1 and bypasses the accessory conversion.
    sheet.frame_choice = frame == 1 ? -1 : common_ketra::AccessoryIdFromFrameChoice(frame);
    bc->SetData(kProjectorInfoSheet, GeData(kInfoSheetDataTypeId, sheet));
    std::shared_ptr<common_ketra::ProjectorDatabase> database;
    // The catalogue is acquired only for a catalogue projector with a usable id; otherwise InfoTab
    // gets a null pointer. The shared pointer holds the database until InfoTab has returned.
    if (!IsCustomProjector(bc) && sheet.projector_id >= 1) database = AcquireProjectorDatabase();
    InfoTab(*bc, database.get());
}

void UpdateStackSummaryText(BaseObject* object) {
    BaseContainer* bc = object ? object->GetDataInstance() : nullptr;
    if (!bc) return;
    ResolvedProjector local;
    local.FillFromObject(bc);
    // Frame and image circle follow the record chosen for the rig, while lumens, weight, power and
    // lens loss below come from the projector's own record in local.
    const ResolvedProjector* record = RigRecordOfObject(object, bc, local);
    const StackFrameInfo frame = ResolveStackFrame(bc, record);
    const common_ketra::ImageCirclePolygon zone = GetShiftZonePolygon(bc, record);
    const bool multi_unit = frame.Grid().IsMultiUnit();
    const bool catalogue = local.from_database;
    // Typed lumens may be negative, so they are held at 0 or above.
    const double lumens = catalogue ? local.lumens : std::max(bc->GetFloat(kCustomLumens), 0.0);

    bc->SetString(kStackSentence, String(StackingSentence(*bc, frame, zone, multi_unit)));

    const double throw_ratio = bc->GetFloat(kProjectorThrowRatio);
    double loss = 0.0;
    // A custom projector has no catalogue loss figures, so its loss stays 0 whatever the
    // preference says.
    if (catalogue && ProjectorPreferences::LensLossPreference()) {
        loss = common_ketra::LensLightLossPercent(local.luminosity_loss_w, local.luminosity_loss_t,
                                                  local.tr_min, local.tr_max, throw_ratio);
    }
    // Zero weight and power are passed for a custom projector because it has no catalogue figures
    // for them.
    const common_ketra::RigLoadTotals load =
        common_ketra::RigLoad(lumens, catalogue ? local.weight : 0.0, catalogue ? local.power : 0.0, loss,
                              common_ketra::MachineCount(frame.Grid()));
    bc->SetString(kStackLumensSentence, String(LumensSentence(load, lumens, throw_ratio, multi_unit)));
    bc->SetString(kStackLoadSentence, String(LoadSentence(load, multi_unit)));

    const std::vector<std::string> lines = UnitLines(*bc, frame, zone, multi_unit);
    // Each slot is written on each call, including those past the last line: when a rig shrinks
    // from five units to three, lines four and five would otherwise keep their old shifts.
    for (Int32 i = 0; i < kStackUnitLineCount; ++i) {
        const std::size_t index = static_cast<std::size_t>(i);
        bc->SetString(kStackUnitLineFirst + i, index < lines.size() ? String(lines[index]) : String());
    }
}

const char* StackPitchSourceLabel(Int32 source) {
    switch (source) {
        case common_ketra::kPitchDatasheet:
            return "datasheet";
        case common_ketra::kPitchTyped:
            return "typed below";
        case common_ketra::kPitchFrame:
            return "frame";
        case common_ketra::kPitchCustomFrame:
            return "custom frame height";
        default:
            return "body height";
    }
}

String StackLimitText(const StackFrameInfo& frame) {
    // A custom frame is answered before the model's own limit, so a known model maximum is not
    // quoted for it. The model's limit counts only from 2 up, since 1 allows no stacking.
    if (!frame.has_frame || frame.frame_is_custom) {
        if (frame.frame_is_custom) return String(" A custom frame has no stack limit.");
        if (frame.model_max >= 2) return String(Sentence(" Model max %d without frame.", frame.model_max));
        return String(" The datasheet gives no stack limit.");
    }
    const Int32 table = frame.frame_max_table;
    const Int32 hung = frame.frame_max_ceiling;
    // A limit below 1 counts as unpublished, so each mounting is named only when it has a figure.
    if (table >= 1 && hung >= 1)
        return String(Sentence(" The frame takes %d on a table, %d hung.", table, hung));
    if (table >= 1) return String(Sentence(" The frame takes %d on a table.", table));
    if (hung >= 1) return String(Sentence(" The frame takes %d hung.", hung));
    return String(" The frame's stack limit is not published.");
}

}  // namespace cinema
