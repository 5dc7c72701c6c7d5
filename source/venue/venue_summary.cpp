/*
 * Describes an opened venue as console text, first its projectors and then its probes.
 * ParseVenueCommandLine sets a flag that RunVenueSummary consumes, so parsing has to come first
 * and a second run prints nothing. SummariseVenue holds one database pointer and one list of
 * projectors whose picture lights nothing, and passes both facts to the summary of each projector.
 * For the probes it gathers the lights once and keeps the document's shared occlusion cache frozen
 * while they are measured. A projector's failure travels up as a flag and ends as the program's
 * exit code.
 */
#include "venue/venue_summary.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

#include "database_access.h"
#include "host/module.h"
#include "host/output.h"
#include "math/number_text.h"
#include "projector/illumination/lit_area_measure.h"
#include "projector/illumination/lux_hud.h"
#include "projector/illumination/occlusion_cache.h"
#include "projector/illumination/sonde_object.h"
#include "projector/object/report_capture.h"
#include "projector/optics/optics_update.h"
#include "projector/record/asked_and_used.h"
#include "projector/record/projector_functions.h"
#include "projector/record/projector_params.h"
#include "projector/record/stack_frame.h"

namespace cinema {

namespace {

// A plain bool without a lock, so setting, consuming and resetting it belong on one thread.
bool g_venue_opened = false;

using common_ketra::FormatFixed;

// A node's name as printed: in quotes, its control characters escaped.
std::string QuotedName(const BaseList2D& node) {
    return maxon::QuotedPrintable(node.GetName().Utf8());
}

// Lengths arrive in centimetres: 250 prints as "2.500 m".
std::string Metres(Float centimetres) {
    return FormatFixed(centimetres / 100.0, 3) + " m";
}

// Texts are appended piece by piece: a literal put before a temporary string trips a false -Wrestrict.
std::string Signed(Float value) {
    // FormatFixed supplies the minus sign, so only the plus is added here; zero prints as
    // "+0.000".
    std::string text = value < 0.0 ? "" : "+";
    text += FormatFixed(value, 3);
    return text;
}

// The id must be one the database knows, because the record is used without a null check;
// Summarise returns early for unknown models. A brand that is missing or has no label is left out
// of the text.
std::string ModelText(const common_ketra::ProjectorDatabase& database, Int32 id) {
    const common_ketra::ProjectorRecord* model = database.FindProjector(id);
    const common_ketra::LookupRow* brand = database.FindBrand(model->IdBrand);
    return (brand && !brand->Label.empty() ? brand->Label + " " : std::string()) + model->Label;
}

// Answers "none" for a null database, for an id of zero or less and for an id without a record.
std::string LensText(const common_ketra::ProjectorDatabase* database, Int32 id) {
    const common_ketra::LensRecord* lens = database && id > 0 ? database->FindLens(id) : nullptr;
    return lens ? lens->Label : "none";
}

// The native matrix, and the quad-pixel drive's state where the model has one (on, it addresses twice the
// columns and rows).
std::string ResolutionLine(const BaseContainer& bc, bool from_catalogue, const ResolvedProjector& record) {
    const Int32 columns = from_catalogue ? record.matrix_h : bc.GetInt32(kCustomMatrixWidth);
    const Int32 rows = from_catalogue ? record.matrix_v : bc.GetInt32(kCustomMatrixHeight);
    std::string line = "  resolution " + std::to_string(columns) + " x " + std::to_string(rows);
    // A projector without a catalogue record gets no drive text, whatever its parameter holds.
    // With the drive on, a 1920 x 1080 matrix is followed by "3840 x 2160 addressed".
    if (from_catalogue && record.quad_pixel_drive) {
        if (bc.GetBool(kProjectorQuadPixel))
            line += ", quad-pixel drive on (" + std::to_string(2 * columns) + " x " +
                    std::to_string(2 * rows) + " addressed)";
        else
            line += ", quad-pixel drive off";
    }
    return line;
}

// Checks first what can make a summary impossible, returning a single line with failed set, then
// updates the optics and reads the figures from the projector's parameters. It may throw;
// SummariseProjector is the wrapper that catches.
ProjectorSummary Summarise(BaseObject* projector, const common_ketra::ProjectorDatabase* database,
                           bool lands_on_nothing) {
    ProjectorSummary summary;
    BaseContainer* bc = projector->GetDataInstance();
    const std::string name = "Projector " + QuotedName(*projector) + ": ";
    if (!bc) {
        summary.lines.push_back(name + "has no parameters");
        summary.failed = true;
        return summary;
    }
    const bool custom = IsCustomProjector(bc);
    const Int32 model = bc->GetInt32(kProjectorModel);
    // A custom projector carries its own figures, so it passes without a catalogue. For the others
    // these two checks are what allows the database to be dereferenced further down.
    if (!custom) {
        if (!database) {
            summary.lines.push_back(name + "no catalogue is loaded to look up model " +
                                    std::to_string(model));
            summary.failed = true;
            return summary;
        }
        if (model <= 0 || !database->FindProjector(model)) {
            summary.lines.push_back(name + "model " + std::to_string(model) + " is not in the catalogue");
            summary.failed = true;
            return summary;
        }
    }

    // Has to come before the reads below, so that lens, throw, shift and illuminance figures
    // belong to the current parameters and not to an earlier build.
    UpdateProjectorOptics(projector, nullptr, false);
    ResolvedProjector record;
    // When this answers false, the record is not used: null is passed on in its place and the
    // custom fields supply lumens and matrix.
    const bool from_catalogue = ResolveObjectDatabaseRecord(bc, nullptr, record);
    const StackFrameInfo frame = ResolveStackFrame(bc, from_catalogue ? &record : nullptr);
    // The factor turns one unit's lumens into those of the whole stack: 10000 lm with a factor of
    // 2 is printed as 20000 lm.
    const Float lumens = (from_catalogue ? record.lumens : bc->GetFloat(kCustomLumens)) * frame.lumens_factor;

    // The lens the build resolved; on "(auto)" (no lens chosen) marked as chosen for the user.
    const AskedAndUsed facts = ReadAskedAndUsed(*bc, database);
    const Int32 lens = facts.lens.used;
    // The conditional reaches ModelText, and with it the dereferenced database, only for a
    // catalogue projector, where a null database has already returned.
    std::string first =
        name + (custom ? "custom projector" : ModelText(*database, model)) + ", lens " +
        (custom ? "custom" : LensText(database, lens) + (facts.lens.asked <= 0 ? " (auto)" : ""));
    if (frame.stacked)
        first += ", " + std::to_string(frame.units) + " x " + std::to_string(frame.units_cross) + " stack";
    summary.lines.push_back(first);
    const ProjectorThrowFigures figures = ReadProjectorThrowFigures(*bc);
    // The width is formatted without a unit because Metres adds it after the height: 400 by 225 cm
    // reads "image 4.000 x 2.250 m".
    summary.lines.push_back("  throw ratio " + FormatFixed(bc->GetFloat(kProjectorThrowRatio), 3) +
                            ", throw distance " + Metres(figures.throw_distance) + ", image " +
                            FormatFixed(figures.image_width / 100.0, 3) + " x " +
                            Metres(figures.image_height));
    // Whether a shift zone exists is passed beside the fit flag, since the flag alone does not
    // tell if there was a zone to test against.
    const bool zone_known = GetShiftZonePolygon(bc, from_catalogue ? &record : nullptr).IsValid();
    summary.lines.push_back("  lens shift H " + Signed(bc->GetFloat(kProjectorShiftH)) + " V " +
                            Signed(bc->GetFloat(kProjectorShiftV)) + ", " +
                            ShiftCheckText(zone_known, bc->GetBool(kProjectorRigFits)));
    summary.lines.push_back("  " + FormatFixed(lumens, 0) + " lm, " + FormatFixed(figures.lux, 1) +
                            " lux on the image");
    summary.lines.push_back(ResolutionLine(*bc, from_catalogue, record));
    for (const Adjustment& adjustment : DescribeAdjustments(facts, ShiftUnit::ImageWidths))
        summary.lines.push_back("  " + adjustment.text);
    if (lands_on_nothing) summary.lines.push_back("  its image lands on no surface of the scene");
    // A rig that does not fit shows the shift each unit would need, as the stacking summary gives it.
    if (frame.stacked && !bc->GetBool(kProjectorRigFits)) {
        // The unit lines lie under consecutive parameter ids, and slots without text are skipped.
        for (Int32 i = 0; i < kStackUnitLineCount; ++i) {
            const std::string unit = bc->GetString(kStackUnitLineFirst + i).Utf8();
            if (!unit.empty()) summary.lines.push_back("    " + unit);
        }
    }
    return summary;
}

// A coordinate in metres with two decimals; past 1e9 m, where fixed decimals would run to hundreds of
// digits, in exponent form.
std::string Coordinate(Float centimetres) {
    const double metres = centimetres / 100.0;
    // NaN fails this comparison too and so takes the exponent branch, which writes it as text. An
    // input of 1.5e12 cm is 1.5e10 m and prints as "1.50e+10".
    if (std::fabs(metres) <= 1e9) return FormatFixed(metres, 2);
    char buffer[32];
    // to_chars writes no terminating zero, so the string is built from the start and end pointers.
    // The longest finite result, such as "-1.50e+300", takes 10 of the 32 characters.
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, metres, std::chars_format::scientific, 2);
    return error == std::errc() ? std::string(buffer, end) : std::string("?");
}

// The unit follows the bracket once for all three axes: (100, 250, -300) cm becomes "(1.00, 2.50,
// -3.00) m".
std::string Point(const Vector& p) {
    std::string text = "(";
    text += Coordinate(p.x);
    text += ", ";
    text += Coordinate(p.y);
    text += ", ";
    text += Coordinate(p.z);
    text += ") m";
    return text;
}

}  // namespace

std::vector<std::string> SummariseSonde(BaseObject* sonde, BaseDocument* document, const LuxLights* lights) {
    std::vector<std::string> lines;
    auto* data = sonde ? sonde->GetNodeData<SondeObject>() : nullptr;
    const BaseContainer* bc = sonde ? sonde->GetDataInstance() : nullptr;
    if (!data || !bc || !document) return lines;
    const Vector position = sonde->GetMg().off;
    // A reference to the probe's own measure, not a copy: summarising a probe changes the result
    // stored in that object.
    LuxSceneMeasure& measure = data->measure;
    // Given lights must come from this same document; without them the other overload is left to
    // work from the document alone.
    if (lights) {
        measure.MeasureAt(document, *lights, position, bc->GetBool(kSondeOcclusion), sonde);
    } else {
        measure.MeasureAt(document, position, bc->GetBool(kSondeOcclusion), sonde);
    }
    // A non-empty text is the reason the measurement failed, so the contributions and the total
    // are not read in that case.
    if (!measure.unmeasured.empty()) {
        lines.push_back("Sonde " + QuotedName(*sonde) + " at " + Point(position) +
                        ": cannot be measured: " + measure.unmeasured);
        return lines;
    }
    lines.push_back("Sonde " + QuotedName(*sonde) + " at " + Point(position) + ":");
    // The three show settings fall back to true where the parameters hold no value.
    for (const String& line :
         LuxHudLines(measure.contributions, measure.total, bc->GetBool(kSondeShowLux, true),
                     bc->GetBool(kSondeShowDistance, true), bc->GetBool(kSondeShowPixelSize, true)))
        lines.push_back("  " + line.Utf8());
    return lines;
}

ProjectorSummary SummariseProjector(BaseObject* projector, const common_ketra::ProjectorDatabase* database,
                                    bool lands_on_nothing) {
    // A null projector gives no lines and does not count as a failure.
    if (!projector) return {};
    try {
        return Summarise(projector, database, lands_on_nothing);
    } catch (...) {
        ProjectorSummary summary;
        summary.lines.push_back("Projector " + QuotedName(*projector) + ": cannot be summarised");
        summary.failed = true;
        return summary;
    }
}

std::vector<std::string> SummariseVenue(BaseDocument* document, bool& failed) {
    // Cleared before the null check, so that a value left by the caller does not survive an empty
    // result.
    failed = false;
    std::vector<std::string> lines;
    if (!document) return lines;
    std::vector<BaseObject*> projectors;
    ListProjectorObjects(document->GetFirstObject(), projectors);
    // Held until the function returns, because the projector summaries receive only the raw
    // pointer.
    const auto database = AcquireProjectorDatabase();
    // Each projector's picture pyramid met with the scene's surfaces, one projector at a time.
    std::vector<const BaseObject*> on_nothing;
    for (const ProjectorLitArea& each : LitAreaMeasure().MeasureEach(document)) {
        // Written as a negated comparison so that a NaN area also counts as landing on nothing.
        if (!(each.lit.area > 0.0)) on_nothing.push_back(each.projector);
    }
    for (BaseObject* projector : projectors) {
        // Matched by object address; a projector for which MeasureEach gave no entry is not
        // marked.
        const bool lands_on_nothing =
            std::find(on_nothing.begin(), on_nothing.end(), projector) != on_nothing.end();
        ProjectorSummary summary = SummariseProjector(projector, database.get(), lands_on_nothing);
        failed |= summary.failed;
        lines.insert(lines.end(), summary.lines.begin(), summary.lines.end());
    }
    if (projectors.empty()) lines.push_back("The venue has no projectors.");
    std::vector<BaseObject*> probes;
    WalkObjectTree(document->GetFirstObject(), [&](BaseObject* op) {
        if (op->GetType() == kSondeObjectId) probes.push_back(op);
        return true;
    });
    // Leaves before the lights are gathered and the cache is frozen, work that only probes need.
    if (probes.empty()) return lines;
    // The probes measure one unchanged document: its lights are gathered once, and the occluders its probes
    // share are indexed once, so that each ray tests the objects along it.
    const LuxLights lights = GatherLuxLights(document);
    const std::shared_ptr<SharedOcclusionCache> shared = DocumentOcclusionCache(document);
    {
        // The lock covers the Freeze call alone. Keeping it during the measurements would deadlock
        // any of them that takes the same mutex on this thread.
        std::lock_guard<std::mutex> guard(shared->lock);
        shared->cache.Freeze(document);
    }
    // Thaws the cache when the function is left, also by an exception from a probe. It is created
    // after Freeze has succeeded, and being declared after the shared pointer it is destroyed
    // before it.
    struct Thaw {
        SharedOcclusionCache& shared;
        ~Thaw() {
            std::lock_guard<std::mutex> guard(shared.lock);
            shared.cache.Thaw();
        }
    } thaw{*shared};
    for (BaseObject* probe : probes) {
        const std::vector<std::string> probe_lines = SummariseSonde(probe, document, &lights);
        lines.insert(lines.end(), probe_lines.begin(), probe_lines.end());
    }
    return lines;
}

bool ParseVenueCommandLine(int argc, const char* const* argv) {
    // The switch counts only with an argument after it: in "host -open hall.json" it matches at k
    // = 1, while a closing "-open" is not examined. The loop sets the flag but does not clear it,
    // so a later parse without the switch still answers true until the flag is consumed or reset.
    for (int k = 0; argv && k + 1 < argc; ++k) {
        if (argv[k] && argv[k + 1] && std::strcmp(argv[k], kVenueOpenSwitch) == 0) g_venue_opened = true;
    }
    return g_venue_opened;
}

bool RunVenueSummary() {
    // The flag is cleared before the work starts, so even a summary that throws is not repeated by
    // a second call.
    if (!std::exchange(g_venue_opened, false)) return false;
    try {
        bool failed = false;
        const std::vector<std::string> lines = SummariseVenue(GetActiveDocument(), failed);
        // The line is passed as an argument and not as the format, so an "@" in an object's name
        // is not taken for a placeholder.
        for (const std::string& line : lines) maxon::ApplicationOutput("@", line);
        if (failed) SetProgramExitCode(1);
    } catch (...) {
        SetProgramExitCode(1);
    }
    // Also true after an exception: it tells that a venue was opened, not that its summary
    // succeeded.
    return true;
}

void ResetVenueSummary() {
    g_venue_opened = false;
}

}  // namespace cinema
