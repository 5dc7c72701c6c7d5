/*
 * Solves a projector's optics from its parameter container and writes the answers back into the
 * same container. UpdateProjectorOptics drives it: it picks the record, resolves the stack frame,
 * builds input and request, solves, stores ratio, width and distance, clamps gap and shifts, then
 * writes the remaining figures, texts and data blocks. The request is a snapshot of what was
 * asked, taken before the writes overwrite it. Relations come from a per-thread injected list when
 * one is set, otherwise from the catalogue, and the helpers that collect windows and resolve
 * ranges follow the same choice.
 */
#include "projector/optics/optics_update.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "database_access.h"
#include "math/lens_window_builder.h"
#include "math/number_text.h"
#include "math/rig_shift_solvers.h"
#include "math/throw_ratio_gauge.h"
#include "preferences.h"
#include "projector/optics/stack_summary.h"
#include "projector/optics/tr_scale_data.h"
#include "projector/record/catalogue_fill.h"
#include "projector/record/held_asks.h"
#include "projector/record/projector_params.h"
#include "resources/gui_data_types.h"

namespace cinema {

namespace {

using common_ketra::LensWindow;
using common_ketra::OpticsInput;
using common_ketra::OpticsRequest;
using common_ketra::OpticsResult;
using common_ketra::RelationRecord;

constexpr double kUnitsPerMetre = 100.0;
constexpr double kMetresPerCm = 0.01;

// A borrowed pointer: the list belongs to whoever opened the scope. Null means that the catalogue
// is read, whereas an empty list still counts as injected and yields no relations.
thread_local const std::vector<RelationRecord>* t_injected_relations = nullptr;

// The record the update reads: the cached one itself when given for a catalogue projector (read only, as a
// copy of it would be), else `local` filled from the catalogue. Null when there is no catalogue record.
template <std::size_t N, typename... Args>
String Format(const char* format, Args... args) {
    // snprintf cuts text at N - 1 characters and still terminates it, so an overlong value is
    // shortened rather than overrunning the buffer. Arguments pass through C varargs, so strings
    // must be given as c_str().
    char buffer[N];
    std::snprintf(buffer, N, format, args...);
    return String(buffer);
}

void WriteTexts(BaseContainer& bc, const OpticsInput& input, const OpticsResult& result, bool custom,
                bool has_record) {
    const std::string tr_min =
        common_ketra::FormatThrowRatio(result.tr_min, common_ketra::ThrowRatioTextStyle::Field);
    const std::string tr_max =
        common_ketra::FormatThrowRatio(result.tr_max, common_ketra::ThrowRatioTextStyle::Field);
    const String resolution = Format<128>("%d x %d", input.matrix_h, input.matrix_v);
    const String range = Format<128>("%s - %s", tr_min.c_str(), tr_max.c_str());
    // A catalogue projector without a record was solved from the custom matrix and lumens, so its
    // texts are marked as fallback, for example "1920 x 1080 (DB fallback)". The range line names
    // the ids instead of showing ratios.
    if (!custom && !has_record) {
        bc.SetString(kProjectorResolutionText, resolution + String(" (DB fallback)"));
        bc.SetString(kProjectorLumensText, Format<128>("%.0f lumens (DB fallback)", input.lumens));
        bc.SetString(kProjectorRangeText,
                     Format<128>("Projector #%d / Lens #%d", bc.GetInt32(kProjectorModel),
                                 bc.GetInt32(kProjectorLens)));
        bc.SetString(kProjectorCatalogueRangeText, String("-"));
    } else {
        bc.SetString(kProjectorResolutionText, resolution);
        bc.SetString(kProjectorLumensText, Format<128>("%.0f lumens", input.lumens));
        bc.SetString(kProjectorRangeText, range);
        bc.SetString(kProjectorCatalogueRangeText, custom ? String("N/A (Custom)") : range);
    }
    // Solved lengths are centimetres, so 250 prints as "2.50 m". The pixel size is already in
    // millimetres.
    bc.SetString(kProjectorWidthText, Format<64>("%.2f m", result.sw / 100.0));
    bc.SetString(kProjectorDistanceText, Format<64>("%.2f m", result.distance / 100.0));
    bc.SetString(kProjectorPixelText, Format<64>("%.2f mm", result.pixel_mm));
    bc.SetString(kProjectorLuxText, Format<64>("%.0f lux", result.lux));
}

// The slots are positional, so their order must match what readers of the block expect. Slot 1
// holds the needed distance and slot 7 the distance in effect; slots 4 to 6 hold the wanted or
// requested figures beside the solved ones in slots 0, 2 and 3. The mode is the stored parameter
// value, not the solver's mode index.
CalcBlockData CalcBlockOf(Int32 mode, const OpticsResult& result) {
    CalcBlockData block;
    block.input_mode = mode;
    block.values[0] = result.sw;
    block.values[1] = result.l_needed;
    block.values[2] = result.pixel_mm;
    block.values[3] = result.lux;
    block.values[4] = result.sw_wanted;
    block.values[5] = result.pixel_request;
    block.values[6] = result.lux_request;
    block.values[7] = result.distance;
    block.values[8] = result.height;
    return block;
}

// The catalogue lens's label: its reference, else its model name, else its label.
// Whether the solver held the asked ratio inside the lens's range (the window of the selected lens, else the
// range it reports), and that range: the ask lay outside it, and the ratio is an input of the request (not
// derived from a measured scene distance or a target drag).
struct RatioHold {
    bool held = false;
    double low = 0.0;
    double high = 0.0;
};
// The bounds are filled in on every return, even when nothing was held, so the caller can pass
// them on without checking.
RatioHold RatioHeldInLensRange(const common_ketra::OpticsRequest& request, const OpticsResult& result) {
    constexpr double kTolerance = 1e-9;
    RatioHold hold{false, result.tr_min, result.tr_max};
    const auto selected = static_cast<std::size_t>(result.selected_window);
    // The sign test must stay beside the size test: a negative index means no selected window and
    // would wrap to a huge unsigned value.
    if (result.selected_window >= 0 && selected < result.windows.size()) {
        const LensWindow& window = result.windows[selected];
        // A window with one missing bound counts as a fixed ratio: 1.5 and 0 give 1.5 to 1.5. If
        // both are missing, the range reported by the solver stays.
        const double lo = window.tr_min > 0.0 ? window.tr_min : window.tr_max;
        const double hi = window.tr_max > 0.0 ? window.tr_max : window.tr_min;
        if (lo > 0.0 && hi > 0.0) hold = {false, std::min(lo, hi), std::max(lo, hi)};
    }
    // Written as a negated comparison so that a NaN ratio leaves here too, along with zero and
    // negative ones.
    if (!(request.throw_ratio > 0.0) || request.target_drag) return hold;
    // Outside the distance mode a positive scene distance determines the ratio, so a ratio beyond
    // the range is not something the user asked for.
    if (request.mode != common_ketra::kModeDistance && request.scene_distance > 0.0) return hold;
    // The tolerance keeps rounding at a bound from counting as a hold. With a range of 1.2 to 1.8,
    // an ask of 2.0 is held and an ask of 1.8 is not.
    hold.held = request.throw_ratio < hold.low - kTolerance || request.throw_ratio > hold.high + kTolerance;
    return hold;
}

// The pointer refers into the given record and is valid only as long as that record is. The last
// choice may itself be empty.
const std::string* LensLabelOf(const common_ketra::LensRecord& lens) {
    if (!lens.Ref.empty()) return &lens.Ref;
    if (!lens.Model3DName.empty()) return &lens.Model3DName;
    return &lens.Label;
}

// Relies on the throw distance already being stored in the container, because both the window
// collection and the range resolution read it from there, while the width comes from the result.
TrScaleData ScaleOf(const BaseContainer& bc, const OpticsInput& input, const OpticsResult& result,
                    const ResolvedProjector* range_record, bool custom) {
    TrScaleData scale;
    const Int32 mode_index = common_ketra::CalculationModeIndex(bc.GetInt32(kProjectorCalcMode));
    scale.editable = common_ketra::TrEditable(mode_index, common_ketra::kAttributeScale) ? 1 : 0;
    std::vector<LensWindow> windows;
    Float lower = 0.0;
    Float upper = 0.0;
    if (custom) {
        lower = bc.GetFloat(kCustomTrMin);
        upper = bc.GetFloat(kCustomTrMax);
    } else {
        // The return value can be ignored: on failure the list is left empty and the scale is
        // built without windows.
        CollectObjectLensWindows(&bc, result.sw, input.matrix_h, input.matrix_v, windows);
        // An untrusted range still fills both bounds, so they are reset to 0 to keep it off the
        // scale.
        if (!ResolveOpticsRangeOnObject(&bc, range_record, result.sw, lower, upper)) lower = upper = 0.0;
    }
    const Int32 lens = bc.GetInt32(kProjectorLens);
    BuildTrScaleData(windows, lens, result.throw_ratio, bc.GetBool(kProjectorLensLock), custom, lower, upper,
                     kTrScaleMaxBands, scale, nullptr, bc.GetBool(kProjectorFormulaRange));
    if (!custom && lens > 0) {
        // The handle stays in scope while the lens record and its label are used. This lookup goes
        // to the catalogue even when relations are injected.
        if (const auto database = AcquireProjectorDatabase()) {
            if (const common_ketra::LensRecord* record = database->FindLens(lens)) {
                SetTrScaleLabel(scale, LensLabelOf(*record)->c_str());
            }
        }
    }
    return scale;
}

}  // namespace

const std::vector<RelationRecord>* InjectedOpticsRelations() {
    return t_injected_relations;
}

// The earlier pointer is kept rather than assumed null, so scopes can nest: an inner case hides
// the outer list and the outer one returns afterwards.
ScopedInjectedOpticsRelations::ScopedInjectedOpticsRelations(const std::vector<RelationRecord>* relations)
    : previous_(t_injected_relations) {
    t_injected_relations = relations;
}

// Scopes must end in reverse order of their creation and on the thread that opened them, otherwise
// a wrong list is put back.
ScopedInjectedOpticsRelations::~ScopedInjectedOpticsRelations() {
    t_injected_relations = previous_;
}

void UpdateProjectorOptics(BaseObject* object, const ResolvedProjector* cached_record, bool target_drag) {
    BaseContainer* bc = object ? object->GetDataInstance() : nullptr;
    if (!bc) return;
    const bool custom = bc->GetInt32(kProjectorKind) != kCatalogueProjector;

    // Declared here because the record pointer may refer to it for the rest of the update.
    ResolvedProjector local;
    const ResolvedProjector* record = CatalogueRecordInUse(bc, cached_record, local);
    const bool has_record = record != nullptr;

    // The frame comes before the input because its lumens factor scales the lumens that the solver
    // receives.
    StackFrameInfo frame = ResolveStackFrame(bc, record);
    const OpticsInput input = BuildOpticsInput(bc, has_record, record, frame.lumens_factor);
    const Int32 mode = bc->GetInt32(kProjectorCalcMode);
    // Must be built before the first write below, which replaces the asked ratio with the solved
    // one. The hold check needs both values.
    const OpticsRequest request = BuildOpticsRequest(bc, target_drag);
    const OpticsResult result = common_ketra::SolveOptics(input, request);

    bc->SetFloat(kProjectorThrowRatio, result.throw_ratio);
    const RatioHold hold = RatioHeldInLensRange(request, result);
    NoteFigureHold(*bc, HeldFigure::ThrowRatio, request.throw_ratio, result.throw_ratio, hold.held, hold.low,
                   hold.high);
    // A negative count leaves the stored text alone. Whatever is stored here returns as
    // previous_lens_count in the next update.
    if (result.lens_count >= 0) bc->SetString(kProjectorLensCover, String(std::to_string(result.lens_count)));
    bc->SetFloat(kProjectorScreenWidth, result.sw);
    // Stored ahead of the scale data, since CollectObjectLensWindows and
    // ResolveOpticsRangeOnObject take the distance from the container.
    bc->SetFloat(kProjectorThrowDistance, result.distance);

    // A changed gap makes the frame stale, so it is resolved again before the shifts are clamped
    // against it.
    if (ClampStackGapOnObject(bc, record, frame, result.sw)) frame = ResolveStackFrame(bc, record);
    ClampStoredShiftOnObject(bc, record, frame, result.sw);

    // In modes 3 and 4 the pixel size or illuminance parameter keeps its stored value. The solved
    // figure still reaches the texts and the calculation block.
    if (mode != 3) bc->SetFloat(kProjectorPixelSize, result.pixel_mm);
    if (mode != 4) bc->SetFloat(kProjectorIlluminance, result.lux);
    // The solver decides whether the width request follows the result; otherwise the stored
    // request survives.
    if (result.store_sw_request) bc->SetFloat(kProjectorWidthRequest, result.sw_request);
    bc->SetInt32(kProjectorMatrixH, result.display_h);
    bc->SetInt32(kProjectorMatrixV, result.display_v);
    bc->SetFloat(kProjectorLensCentreX, custom       ? bc->GetFloat(kCustomCentreX)
                                        : has_record ? record->lens_centre_x
                                                     : 0.0);
    bc->SetFloat(kProjectorLensCentreY, custom       ? bc->GetFloat(kCustomCentreY)
                                        : has_record ? record->lens_centre_y
                                                     : 0.0);
    bc->SetFloat(kProjectorShortestThrow, result.dist_low);
    bc->SetFloat(kProjectorLongestThrow, result.dist_high);
    bc->SetFloat(kProjectorResultWidth, result.sw);
    bc->SetFloat(kProjectorImageHeight, result.height);

    WriteTexts(*bc, input, result, custom, has_record);
    bc->SetData(kProjectorCalcBlock, GeData(kCalcBlockDataTypeId, CalcBlockOf(mode, result)));
    // With no record in use, the cached one is still passed on. If it is not a catalogue record,
    // CatalogueRecordInUse stops at it instead of querying the catalogue a second time.
    const ResolvedProjector* range_record = has_record ? record : cached_record;
    bc->SetData(kProjectorTrScale,
                GeData(kTrScaleDataTypeId, ScaleOf(*bc, input, result, range_record, custom)));

    // These two receive only the object, not the result, so they come after the solved figures
    // have been stored in its parameters.
    UpdateInfoSheetData(object);
    UpdateStackSummaryText(object);

    // A status without a text leaves the previous status text in place.
    if (const char* status = FeasibilityStatusText(result.status))
        bc->SetString(kProjectorStatusText, String(status));
}

const char* FeasibilityStatusText(Int32 status) {
    switch (status) {
        case common_ketra::kFeasible:
            return "Feasible";
        case common_ketra::kOutOfRange:
            return "Out of range";
        case common_ketra::kUnknownFeasibility:
            return "Unknown";
        default:
            return nullptr;
    }
}

// A cached record settles the question either way: if it is not from the database the answer is
// null and the catalogue is not asked. The result may point at `cached` or `local`, so both must
// outlive its use.
const ResolvedProjector* CatalogueRecordInUse(const BaseContainer* container, const ResolvedProjector* cached,
                                              ResolvedProjector& local) {
    if (!container || container->GetInt32(kProjectorKind) != kCatalogueProjector) return nullptr;
    if (cached) return cached->from_database ? cached : nullptr;
    return ResolveObjectDatabaseRecord(container, nullptr, local) ? &local : nullptr;
}

bool ResolveObjectDatabaseRecord(const BaseContainer* container, const ResolvedProjector* cached_record,
                                 ResolvedProjector& out) {
    if (!container || container->GetInt32(kProjectorKind) != kCatalogueProjector) return false;
    if (cached_record) {
        // The copy happens before the origin is known, so `out` is overwritten even when the
        // answer is false.
        out = *cached_record;
        return out.from_database;
    }
    if (container->GetInt32(kProjectorModel) <= 0) return false;
    // The handle is held until the fill returns, because the fill works on the raw pointer taken
    // from it.
    const auto database = AcquireProjectorDatabase();
    if (!database) return false;
    return FillResolvedProjectorFromDatabase(container, out, database.get());
}

// The custom figures are loaded first and a catalogue record then replaces them. A catalogue
// projector without a record therefore solves with the custom matrix and lumens, which is the case
// WriteTexts marks as fallback.
OpticsInput BuildOpticsInput(const BaseContainer* container, bool has_record, const ResolvedProjector* record,
                             double machine_count) {
    OpticsInput input;
    input.custom_tr_min = 0.0;
    input.custom_tr_max = 0.0;
    input.units_per_metre = 1.0;
    // Stands in for a missing container, so that the reads below give default values instead of
    // dereferencing null.
    const BaseContainer empty;
    const BaseContainer& bc = container ? *container : empty;
    const bool catalogue_data = has_record && record != nullptr;

    input.id_projector = bc.GetInt32(kProjectorModel);
    input.db_mode = bc.GetInt32(kProjectorKind) == kCatalogueProjector;
    input.has_db_data = input.db_mode && catalogue_data;
    if (input.db_mode) input.relations = RelationsForOpticsInput(input.id_projector);
    // The built lens comes from the record and the selected one from the parameters; they can
    // differ, so both are passed to the solver.
    input.built_lens_id = input.has_db_data ? record->id_lens : 0;
    input.selected_lens_id = bc.GetInt32(kProjectorLens);
    input.lens_locked = bc.GetBool(kProjectorLensLock);
    input.use_formula_range = bc.GetBool(kProjectorFormulaRange);
    // Lumens are those of the whole stack: two machines of 10000 give 20000. The record branch
    // below applies the same factor.
    input.SetCustom(bc.GetInt32(kCustomMatrixWidth), bc.GetInt32(kCustomMatrixHeight),
                    bc.GetFloat(kCustomLumens) * machine_count, 0.0, 0.0);
    input.custom_tr_min = bc.GetFloat(kCustomTrMin);
    input.custom_tr_max = bc.GetFloat(kCustomTrMax);
    if (input.has_db_data) {
        input.matrix_h = record->matrix_h;
        input.matrix_v = record->matrix_v;
        input.lumens = machine_count * record->lumens;
        // Otherwise the pixel scale keeps the input's own initial value.
        if (container && record->from_database) {
            input.pixel_scale = common_ketra::ProjectorPixelScale(input.db_mode, record->quad_pixel_drive,
                                                                  bc.GetBool(kProjectorQuadPixel));
        }
    }
    input.lens_loss_preference = ProjectorPreferences::LensLossPreference();
    input.units_per_metre = kUnitsPerMetre;
    return input;
}

// Two forms of the mode are in play: the solver gets the index, while the test for the width
// request uses the stored parameter value.
OpticsRequest BuildOpticsRequest(const BaseContainer* container, bool target_drag) {
    OpticsRequest request;
    const BaseContainer empty;
    const BaseContainer& bc = container ? *container : empty;
    const Int32 mode = bc.GetInt32(kProjectorCalcMode);
    request.mode = common_ketra::CalculationModeIndex(mode);
    request.target_drag = target_drag;
    request.sw = bc.GetFloat(kProjectorScreenWidth);
    // Outside mode 1 the stored width request is withheld as 0, though it remains in the
    // container.
    request.sw_request = mode == 1 ? bc.GetFloat(kProjectorWidthRequest) : 0.0;
    request.distance = bc.GetFloat(kProjectorThrowDistance);
    request.pixel_mm = bc.GetFloat(kProjectorPixelSize);
    request.lux = bc.GetFloat(kProjectorIlluminance);
    request.throw_ratio = bc.GetFloat(kProjectorThrowRatio);
    // A scene distance of 0 stands for none, so a projector freed from its target keeps its ratio
    // as an input; RatioHeldInLensRange relies on this.
    request.scene_distance =
        bc.GetBool(kProjectorFreeFromTarget) ? 0.0 : bc.GetFloat(kProjectorSceneDistance);
    request.previous_lens_count = MountedLensIndex(container);
    return request;
}

Int32 MountedLensIndex(const BaseContainer* container) {
    if (!container) return -1;
    const String text = container->GetString(kProjectorLensCover);
    if (text.IsEmpty()) return -1;
    // Leading digits are enough: "3 lenses" gives 3 and "abc" gives 0. The temporary from Utf8()
    // lives until the end of this statement, which covers the call.
    const long value = std::strtol(text.Utf8().c_str(), nullptr, 10);
    // The bounds matter where long is wider than int; a plain cast could then turn a huge count
    // into an unrelated number.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<Int32>(value);
}

bool ClampStackGapOnObject(BaseContainer* container, const ResolvedProjector* record,
                           const StackFrameInfo& frame, Float screen_width) {
    if (!container) return false;
    const common_ketra::ImageCirclePolygon zone = GetShiftZonePolygon(container, record);
    const bool limited = container->GetBool(kStackGapLimited);
    const Float gap = container->GetFloat(kStackExtraCrossGap);
    const common_ketra::StackGapClamp clamp =
        common_ketra::ClampStackGap(frame.Grid(kMetresPerCm), frame.cross_pitch_min * kMetresPerCm,
                                    gap * kMetresPerCm, limited, screen_width * kMetresPerCm, zone);
    const bool changed = clamp.changed != 0;
    if (changed) container->SetFloat(kStackExtraCrossGap, clamp.gap_m * kUnitsPerMetre);
    // The flag is compared separately from the gap, since it can change while the gap stays the
    // same.
    if (limited != (clamp.held != 0)) container->SetBool(kStackGapLimited, clamp.held != 0);
    return changed;
}

// The frame must reflect the gap already clamped. The width goes in as centimetres, without the
// conversion to metres made in ClampStackGapOnObject.
void ClampStoredShiftOnObject(BaseContainer* container, const ResolvedProjector* record,
                              const StackFrameInfo& frame, Float screen_width) {
    if (!container) return;
    const Float h = container->GetFloat(kProjectorShiftH);
    const Float v = container->GetFloat(kProjectorShiftV);
    const bool custom = container->GetInt32(kProjectorKind) == kCustomProjector;
    const common_ketra::ImageCirclePolygon zone = GetShiftZonePolygon(container, record);
    const common_ketra::StoredShiftClamp clamp =
        common_ketra::ClampStoredShift(h, v, frame.Grid(), screen_width, zone, custom);
    // A NaN counts as changed.
    if (!(clamp.h == h)) container->SetFloat(kProjectorShiftH, clamp.h);
    if (!(clamp.v == v)) container->SetFloat(kProjectorShiftV, clamp.v);
    // Both notes are made whether or not a shift moved, using the values read before the writes
    // above, so the asked figure is not lost.
    NoteFigureHold(*container, HeldFigure::ShiftH, h, clamp.h, true);
    NoteFigureHold(*container, HeldFigure::ShiftV, v, clamp.v, true);
    container->SetBool(kProjectorRigFits, clamp.rig_fits != 0);
}

bool CollectObjectLensWindows(const BaseContainer* container, Float screen_width, Int32 columns, Int32 rows,
                              std::vector<LensWindow>& out) {
    // Cleared before the first exit, so a reused list cannot keep windows from an earlier call.
    out.clear();
    if (!container) return false;
    const Int32 projector = container->GetInt32(kProjectorModel);
    // The model is checked before the injected list, so even an injected case needs a positive
    // model id here.
    if (projector <= 0) return false;
    // Window collection takes metres: a stored width of 400 becomes 4.0.
    const double width_m = screen_width / kUnitsPerMetre;
    const double distance_m = container->GetFloat(kProjectorThrowDistance) / kUnitsPerMetre;
    const Int32 mode = common_ketra::CalculationModeIndex(container->GetInt32(kProjectorCalcMode));
    if (const std::vector<RelationRecord>* injected = InjectedOpticsRelations()) {
        out = common_ketra::CollectLensThrowWindows(*injected, projector, mode, width_m, distance_m, columns,
                                                    rows);
        return true;
    }
    const auto database = AcquireProjectorDatabase();
    if (!database) return false;
    out = common_ketra::CollectDatabaseLensWindows(*database, projector, mode, width_m, distance_m, columns,
                                                   rows);
    return true;
}

bool ResolveOpticsRangeOnObject(const BaseContainer* container, const ResolvedProjector* cached_record,
                                Float screen_width, Float& out_min, Float& out_max) {
    if (!container) return false;
    const Float distance = container->GetFloat(kProjectorThrowDistance);
    const Int32 mode = common_ketra::CalculationModeIndex(container->GetInt32(kProjectorCalcMode));
    ResolvedProjector local;
    const ResolvedProjector* record = CatalogueRecordInUse(container, cached_record, local);
    // The range is resolved with a machine count of 1, so the input carries the lumens of a single
    // machine.
    const OpticsInput input = BuildOpticsInput(container, record != nullptr, record, 1.0);
    const common_ketra::ThrowRatioRange range =
        common_ketra::ResolveOpticsRange(input, mode, screen_width, distance);
    // The bounds are written even when the range is not trusted, so callers must check the result
    // before using them. Without a container they are left untouched.
    out_min = range.tr_min;
    out_max = range.tr_max;
    return range.trusted;
}

std::vector<RelationRecord> RelationsForOpticsInput(Int32 projector_id) {
    // Returned by value, so the input owns its relations and depends neither on the injecting
    // scope nor on the catalogue handle, which is dropped on return.
    if (const std::vector<RelationRecord>* injected = InjectedOpticsRelations()) return *injected;
    if (projector_id < 1) return {};
    const auto database = AcquireProjectorDatabase();
    if (!database) return {};
    return common_ketra::RelationsOfProjector(*database, projector_id);
}

Int32 ProjectorPixelScaleOnObject(const BaseContainer* container, const ResolvedProjector* record) {
    if (!container || !record || !record->from_database) return 1;
    return common_ketra::ProjectorPixelScale(container->GetInt32(kProjectorKind) == kCatalogueProjector,
                                             record->quad_pixel_drive,
                                             container->GetBool(kProjectorQuadPixel));
}

}  // namespace cinema
