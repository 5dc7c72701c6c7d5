/*
 * Gathers what lighting code needs to know about one projector's light cone. ReadConeSource
 * collects the generator's state and the object's matrix, and FillConeDescription combines them
 * with the parameters into apex, axes, screen size, distance, lumens and aperture. Custom
 * projectors take their matrix, lumens and lens from the parameters, catalogue projectors from the
 * resolved record where there is one. Nothing is written to the output until every value has been
 * worked out, so a refusal leaves it as it was.
 */
#include "projector/object/cone_description.h"

#include <algorithm>
#include <cmath>

#include "host_frames.h"
#include "math/calc_input_rules.h"
#include "math/lens_window.h"
#include "math/light_source.h"
#include "math/throw_ratio_gauge.h"
#include "preferences.h"
#include "projector/object/projector_generator.h"
#include "projector/optics/optics_update.h"
#include "projector/record/projector_params.h"
#include "projector/record/stack_frame.h"

namespace cinema {

namespace {

constexpr double kLengthFloor = 0.001;  // cm; also the smallest throw ratio
constexpr Int32 kUnresolvedColumns = 1920;
constexpr Int32 kUnresolvedRows = 1080;

// The value when above the floor; the floor for anything else, NaN included.
double AtLeast(double value, double floor) {
    return value > floor ? value : floor;
}

double MatrixSide(Int32 pixels) {
    return pixels < 2 ? 1.0 : static_cast<double>(pixels);
}

}  // namespace

Matrix ConeFrameOf(const ConeSource& source) {
    const Matrix& g = source.global;
    const Matrix& b = source.beam_frame;
    // The apex is a point and takes the full matrix, position included. The axes are directions,
    // so the object's position must not enter them.
    return Matrix(g * -source.axis_offset, g.TransformDirection(b.v1), g.TransformDirection(b.v2),
                  g.TransformDirection(b.v3));
}

double ConeScreenDistance(const ConeSource& source, const Vector& apex, double width, double throw_ratio) {
    // Without an anchor the measured length is 0, which makes ScreenDistance use width times throw
    // ratio: 200 cm at 1.5 gives 300 cm.
    const double measured = source.anchor_valid ? (source.anchor - apex).GetLength() : 0.0;
    return AtLeast(common_ketra::ScreenDistance(measured, width, throw_ratio, kLengthFloor), kLengthFloor);
}

bool FillConeDescription(const ConeSource& source, common_ketra::ConeDescription& cone) {
    const BaseContainer* bc = source.container;
    if (bc == nullptr) return false;
    const bool custom = IsCustomProjector(bc);
    const ResolvedProjector* resolved = source.resolved;
    if (!custom && !common_ketra::LensMounted(bc->GetBool(kProjectorLensLock), MountedLensIndex(bc))) {
        return false;
    }

    const double width = AtLeast(bc->GetFloat(kProjectorScreenWidth), kLengthFloor);
    const double throw_ratio = AtLeast(bc->GetFloat(kProjectorThrowRatio), kLengthFloor);

    // These sides remain for a catalogue projector without a record and give an aspect of 0.5625.
    Int32 columns = kUnresolvedColumns;
    Int32 rows = kUnresolvedRows;
    if (custom) {
        columns = bc->GetInt32(kCustomMatrixWidth);
        rows = bc->GetInt32(kCustomMatrixHeight);
    } else if (resolved) {
        columns = resolved->matrix_h;
        rows = resolved->matrix_v;
    }

    // Negative (or NaN) custom lumens give no light, as in the optics.
    const double base_lumens =
        !custom && resolved ? resolved->lumens : AtLeast(bc->GetFloat(kCustomLumens), 0.0);
    // The factor applies to custom and catalogue projectors alike, before any lens loss is taken
    // off.
    double lumens = base_lumens * ResolveStackFrame(bc, resolved).lumens_factor;
    if (!custom) {
        double loss = 0.0;
        if (resolved && source.lens_loss) {
            loss =
                common_ketra::LensLightLossPercent(resolved->luminosity_loss_w, resolved->luminosity_loss_t,
                                                   resolved->tr_min, resolved->tr_max, throw_ratio);
        }
        // Written as a negated comparison so that NaN also ends up as 0.
        if (!(lumens > 0.0)) {
            lumens = 0.0;
        } else if (loss > 0.0) {
            // A loss of 20 percent leaves 8000 of 10000 lumens. Capping the loss at 100 keeps the
            // result from turning negative.
            lumens *= 1.0 - std::min(loss, 100.0) / 100.0;
        }
    }

    const bool lens_measured = !custom && resolved && resolved->lens_size_valid;
    // The diameters are stored in centimetres, while LensApertureWidth works in metres: 5 cm goes
    // in as 0.05, and the result is scaled back by 100.
    const double aperture = 100.0 * common_ketra::LensApertureWidth(
                                        custom, 0.01 * bc->GetFloat(kCustomLensDiameter), lens_measured,
                                        lens_measured ? 0.01 * resolved->lens_diameter : 0.0);

    const Matrix frame = ConeFrameOf(source);
    cone.apex = AsLibraryVector(frame.off);
    cone.right = AsLibraryVector(frame.v1);
    cone.up = AsLibraryVector(frame.v2);
    cone.forward = AsLibraryVector(frame.v3);
    cone.screen_width = width;
    cone.aspect = MatrixSide(rows) / MatrixSide(columns);
    cone.throw_ratio = throw_ratio;
    cone.screen_distance = ConeScreenDistance(source, frame.off, width, throw_ratio);
    cone.shift_h = bc->GetFloat(kProjectorShiftH) + bc->GetFloat(kProjectorLensCentreX);
    cone.shift_v = bc->GetFloat(kProjectorShiftV) + bc->GetFloat(kProjectorLensCentreY);
    cone.lumens = lumens;
    cone.aperture_width = aperture;
    return true;
}

bool ProjectorGenerator::ReadConeDescription(const BaseObject* object,
                                             common_ketra::ConeDescription& cone) const {
    if (object == nullptr || object->GetDataInstance() == nullptr) return false;
    return FillConeDescription(ReadConeSource(object), cone);
}

ConeSource ProjectorGenerator::ReadConeSource(const BaseObject* object) const {
    ConeSource source;
    source.container = object->GetDataInstance();
    if (source.container == nullptr) return source;
    const bool custom = IsCustomProjector(source.container);
    // The source points into the generator's own record and does not copy it, so it must not
    // outlive the generator or a change of that record.
    source.resolved = model_record.from_database ? &model_record : nullptr;
    source.global = GetObjectGlobalMatrix(object);
    // Before a build recorded a beam, the beam an unaimed build records (along the object's +Z).
    source.beam_frame = RecordedBeamFrame();
    source.axis_offset = GetAxisPointLocal(object);
    source.anchor_valid = anchor_valid;
    source.anchor = anchor;
    // The preference is asked for last, only when a catalogue record is there to supply loss
    // figures.
    source.lens_loss = !custom && source.resolved && ProjectorPreferences::LensLossPreference();
    return source;
}

}  // namespace cinema
