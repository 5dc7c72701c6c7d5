/*
 * Evaluates one optics case given as JSON by running the update function on throwaway projector
 * objects and translating the outcome back to JSON. RecalculateOptics reads the case, puts its
 * settings in force for the length of the call, then has ScratchOpticsRunner run twice in a shared
 * temporary document: once on the case's own parameters for the figures, once on marked parameters
 * to learn which optional ones the update writes. The answer draws on the result container, its
 * calc block and the resolved record.
 */
#include "projector/optics/recalculate_optics.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "database_access.h"
#include "json/host_handles.h"
#include "math/lens_window.h"
#include "preferences.h"
#include "projector/record/projector_functions.h"
#include "projector/record/projector_params.h"
#include "resources/gui_data_types.h"

namespace cinema {

namespace {

using nlohmann::json;

constexpr Float kMetresPerCm = 0.01;
constexpr const char* kProbeLensCover = "777";

// The case is one evaluation of its scratch document: while it runs, the catalogue file is checked once
// rather than on every acquire of the catalogue.
class CatalogueCheckPass {
public:
    // The pass is tied to the object's lifetime, so an exception from a run still ends it. Copying
    // is deleted because a copy would end the same pass twice.
    CatalogueCheckPass() { BeginCatalogueCheckPass(); }
    ~CatalogueCheckPass() { EndCatalogueCheckPass(); }
    CatalogueCheckPass(const CatalogueCheckPass&) = delete;
    CatalogueCheckPass& operator=(const CatalogueCheckPass&) = delete;
};

// a / b, 0 when b is 0 (a zero result width has no ratios).
Float RatioOrZero(Float a, Float b) {
    return b == 0.0 ? 0.0 : a / b;
}

}  // namespace

void ScratchOpticsRunner::Run(const BaseContainer& params_in, BaseContainer& result_out) const {
    DocumentHandle own_document;
    // Only a runner without a shared document pays for one of its own, which lives until this call
    // returns.
    if (!document) {
        own_document.reset(BaseDocument::Alloc());
        if (!own_document) throw std::runtime_error("cannot allocate a projector");
    }
    // Declared after own_document and therefore destroyed before it: the projector goes first,
    // then the document it was inserted into.
    ObjectHandle object(BaseObject::Alloc(kProjectorObjectId));
    if (!object || !object->GetDataInstance()) throw std::runtime_error("cannot allocate a projector");
    (document ? document : own_document.get())->InsertObject(object.get(), nullptr);
    // Merging rather than replacing keeps the initial value of each parameter that params_in does
    // not hold.
    object->GetDataInstance()->MergeContainer(params_in);
    // A runner without a case passes a null record, and one without a drag flag counts as not
    // dragging.
    update(object.get(), optics_case ? &optics_case->resolved : nullptr, target_drag && *target_drag);
    // The projector goes with this call: its parameters are moved out, not copied.
    result_out = std::move(*object->GetDataInstance());
}

const char* CalcStatusToken(const String& status_text) {
    for (const Int32 status :
         {common_ketra::kFeasible, common_ketra::kOutOfRange, common_ketra::kUnknownFeasibility}) {
        // Works backwards from the displayed text, so it follows whatever FeasibilityStatusText
        // returns at the time of the call.
        if (status_text == String(FeasibilityStatusText(status))) {
            return common_ketra::FeasibilityStatusName(status);
        }
    }
    return "?";
}

void RecalculateOptics(json& output, const json& input, OpticsUpdateFunction update) {
    OpticsCase optics_case;
    ReadOpticsContextJson(input.at("context"), optics_case);
    ReadOpticsInputsJson(input.at("inputs"), optics_case);
    const bool target_drag = input.at("inputs").at("target_drag").get<bool>();
    const bool apply_loss = ReadLensLossPreferenceJson(input.at("context"));

    // Must exist before the first run and outlive the last read: the lens-loss preference is asked
    // again while the answer is being filled in.
    const OpticsCaseScope scope(optics_case, apply_loss);
    const CatalogueCheckPass pass;
    // Both runs share one temporary document, one projector after the other.
    const DocumentHandle document(BaseDocument::Alloc());
    if (!document) throw std::runtime_error("cannot allocate a projector");
    const ScratchOpticsRunner runner{&optics_case, &target_drag, update, document.get()};
    BaseContainer result;
    runner.Run(optics_case.parameters, result);
    // The probe shows what the update writes only when it applies: a screen-width request and a cover count.
    BaseContainer probe_input = optics_case.parameters;
    // The case may already carry a request or a cover text, so the first result alone cannot tell
    // a fresh value from an old one. With 0 and the marker put in first, a difference after the
    // run means the update wrote something.
    probe_input.SetFloat(kProjectorWidthRequest, 0.0);
    probe_input.SetString(kProjectorLensCover, String(kProbeLensCover));
    BaseContainer probe;
    runner.Run(probe_input, probe);
    const Float probe_request = probe.GetFloat(kProjectorWidthRequest);
    // Written as a negated equality so that a NaN request counts as stored.
    const bool store_request = !(probe_request == 0.0);
    const bool cover_written = !(probe.GetString(kProjectorLensCover) == String(kProbeLensCover));

    const auto* block =
        GetCustomRecord<CalcBlockData>(result.GetData(kProjectorCalcBlock), kCalcBlockDataTypeId);
    if (!block) throw std::runtime_error("no calc block written");

    const ResolvedProjector& record = optics_case.resolved;
    const bool catalogue = record.from_database;
    const Float sw = result.GetFloat(kProjectorScreenWidth);
    const Float throw_ratio = result.GetFloat(kProjectorThrowRatio);
    // At least 1, because the lumens formula below divides by the column count.
    const Int32 columns =
        std::max<Int32>(catalogue ? record.matrix_h : optics_case.parameters.GetInt32(kCustomMatrixWidth), 1);
    const Int32 rows = std::max<Int32>(
        catalogue ? record.matrix_v : optics_case.parameters.GetInt32(kCustomMatrixHeight), 1);
    Float range_min = 0.0;
    Float range_max = 0.0;
    // Only the returned flag is used; tr_min and tr_max in the answer come from the throw
    // distances in the result.
    const bool trusted =
        ResolveOpticsRangeOnObject(&optics_case.parameters, &record, sw, range_min, range_max);

    const Float sw_m = sw * kMetresPerCm;
    const Float lux = block->values[3];
    const Float shortest = result.GetFloat(kProjectorShortestThrow);
    const Float longest = result.GetFloat(kProjectorLongestThrow);
    json answer = json::object();
    answer["sw_m"] = sw_m;
    answer["l_m"] = result.GetFloat(kProjectorThrowDistance) * kMetresPerCm;
    answer["throw_ratio"] = throw_ratio;
    answer["pixel_mm"] = block->values[2];
    answer["lux"] = lux;
    answer["height_m"] = result.GetFloat(kProjectorImageHeight) * kMetresPerCm;
    answer["sw_wanted_m"] = block->values[4] * kMetresPerCm;
    answer["l_needed_m"] = block->values[1] * kMetresPerCm;
    answer["pixel_request_mm"] = block->values[5];
    answer["lux_request"] = block->values[6];
    answer["store_sw_request"] = store_request;
    // The probe only decides whether there is a request; the figure itself comes from the first
    // run.
    answer["sw_request_m"] = store_request ? result.GetFloat(kProjectorWidthRequest) * kMetresPerCm : 0.0;
    // A shortest throw of 600 cm on a 400 cm wide screen gives 1.5.
    answer["tr_min"] = RatioOrZero(shortest, sw);
    answer["tr_max"] = RatioOrZero(longest, sw);
    answer["tr_range_trusted"] = trusted;
    answer["dist_low_m"] = shortest * kMetresPerCm;
    answer["dist_high_m"] = longest * kMetresPerCm;
    // Image area times illuminance, with the height taken from the pixel matrix: 1920 x 1080 at 4
    // m wide and 100 lux gives 0.5625 x 16 x 100 = 900 lm.
    answer["lumens_out"] = optics_case.lumens > 0.0 ? Float(rows) / Float(columns) * sw_m * sw_m * lux : 0.0;
    answer["lens_loss_percent"] =
        catalogue && ProjectorPreferences::LensLossPreference()
            ? common_ketra::LensLightLossPercent(record.luminosity_loss_w, record.luminosity_loss_t,
                                                 record.tr_min, record.tr_max, throw_ratio)
            : 0.0;
    // -1 says that the update left the cover text alone; an index is looked up only when it was
    // written.
    answer["lens_count"] = cover_written ? MountedLensIndex(&result) : -1;
    answer["status"] = CalcStatusToken(result.GetString(kProjectorStatusText));
    answer["display_h"] = result.GetInt32(kProjectorMatrixH);
    answer["display_v"] = result.GetInt32(kProjectorMatrixV);
    // Assigned last, so an exception anywhere above leaves the caller's output as it was.
    output = std::move(answer);
}

}  // namespace cinema
