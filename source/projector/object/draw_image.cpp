/*
 * Gathers the image parameters and the throw-ratio range that a projector's drawing is based on.
 * ReadDrawImage must run first, since ResolveDrawThrowRange takes its width and matrix to look up
 * lens windows. The range is refined in steps, each later source overriding the earlier one only
 * when it has a usable answer.
 */
#include "projector/object/draw_image.h"

#include <algorithm>

#include "projector/optics/optics_update.h"
#include "projector/record/projector_params.h"

namespace cinema {

namespace {

constexpr Float kLengthFloor = 0.001;
constexpr Float kCustomRangeFloor = 0.01;

}  // namespace

DrawImage ReadDrawImage(const BaseContainer& bc, const ResolvedProjector* record) {
    DrawImage image;
    image.width = std::max(bc.GetFloat(kProjectorScreenWidth), kLengthFloor);
    image.throw_ratio = std::max(bc.GetFloat(kProjectorThrowRatio), kLengthFloor);
    Int32 h = 1920, v = 1080;
    if (IsCustomProjector(&bc)) {
        h = bc.GetInt32(kCustomMatrixWidth);
        v = bc.GetInt32(kCustomMatrixHeight);
    } else if (record && record->from_database) {
        h = record->matrix_h;
        v = record->matrix_v;
    }
    // Guards the division below: a matrix side of 0 or a negative one becomes 1.
    image.matrix_h = h < 2 ? 1.0 : h;
    image.matrix_v = v < 2 ? 1.0 : v;
    // The aspect is height over width, so 1920 x 1080 gives 0.5625.
    image.optics = {image.throw_ratio, image.matrix_v / image.matrix_h, image.width,
                    bc.GetFloat(kProjectorShiftH) + bc.GetFloat(kProjectorLensCentreX),
                    bc.GetFloat(kProjectorShiftV) + bc.GetFloat(kProjectorLensCentreY)};
    return image;
}

DrawThrowRange ResolveDrawThrowRange(const BaseContainer& bc, const ResolvedProjector* record,
                                     const DrawImage& image) {
    DrawThrowRange range;
    const bool custom = IsCustomProjector(&bc);
    if (custom) {
        range.lo = std::max(bc.GetFloat(kCustomTrMin), kCustomRangeFloor);
        range.hi = std::max(bc.GetFloat(kCustomTrMax), kCustomRangeFloor);
    } else if (record && record->from_database) {
        range.lo = record->tr_min;
        range.hi = record->tr_max;
    }
    // Copies are passed so that a refused resolution leaves the range as it was.
    Float lo = range.lo, hi = range.hi;
    if (ResolveOpticsRangeOnObject(&bc, record, image.width, lo, hi)) {
        range.lo = lo;
        range.hi = hi;
    }
    if (custom || bc.GetBool(kProjectorLensLock)) return range;
    CollectObjectLensWindows(&bc, image.width, static_cast<Int32>(image.matrix_h),
                             static_cast<Int32>(image.matrix_v), range.windows);
    const Int32 lens = bc.GetInt32(kProjectorLens);
    const auto it = std::find_if(range.windows.begin(), range.windows.end(),
                                 [&](const common_ketra::LensWindow& w) { return w.lens_id == lens; });
    if (it == range.windows.end()) return range;
    // This points into the vector's buffer: growing the windows or copying the struct would leave
    // it aimed at the wrong storage, whereas moving the struct keeps it valid.
    range.mounted = &*it;
    if (it->tr_min > 0.0 && it->tr_max > 0.0) {
        range.lo = it->tr_min;
        // The upper bound never falls below the lower: a window of 1.5 to 1.2 becomes 1.5 to 1.5.
        range.hi = std::max(it->tr_max, it->tr_min);
    }
    return range;
}

}  // namespace cinema
