// What the projector's drawing shows of its image, shared by the viewport drawing and the draw geometry of
// the scene description: the image parameters (width and throw ratio floored at 0.001, the matrix, the
// shifts with the lens centre offset) and the throw-ratio range with the lens windows it came from.
#pragma once

#include <vector>

#include "host/container.h"
#include "math/lens_window.h"
#include "math/projected_rect.h"
#include "projector/record/resolved_projector.h"

namespace cinema {

struct DrawImage {
    Float width = 1.0;
    Float throw_ratio = 1.0;
    Float matrix_h = 1920.0;  // sides below 2 count as 1
    Float matrix_v = 1080.0;
    common_ketra::ConeOptics optics;
};

// The custom matrix, else the record's when it holds a catalogue model, else 1920 x 1080.
DrawImage ReadDrawImage(const BaseContainer& bc, const ResolvedProjector* record);

struct DrawThrowRange {
    Float lo = 0.8;
    Float hi = 1.5;
    // The lens windows of an unlocked catalogue lens (empty otherwise) and the mounted lens's among them.
    std::vector<common_ketra::LensWindow> windows;
    const common_ketra::LensWindow* mounted = nullptr;  // into `windows`
};

// The custom range floored at 0.01, else the catalogue record's, else 0.8 .. 1.5; a trusted resolved range
// replaces it, and the mounted lens's window with positive bounds replaces that.
DrawThrowRange ResolveDrawThrowRange(const BaseContainer& bc, const ResolvedProjector* record,
                                     const DrawImage& image);

}  // namespace cinema
