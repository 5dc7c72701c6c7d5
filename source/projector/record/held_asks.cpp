#include "projector/record/held_asks.h"

#include <algorithm>
#include <cmath>

#include "model/custom_projector_preset.h"

namespace cinema {

namespace {

// Four entries a figure inside the sub-container: asked, used, low and high end of the range.
constexpr Int32 kEntriesPerFigure = 4;

Int32 FirstEntry(HeldFigure figure) {
    return 1 + static_cast<Int32>(figure) * kEntriesPerFigure;
}

// The value a new projector starts with: a figure held from it was never asked for (a scene or a user that
// leaves the throw ratio or the shift alone leaves it at that value), so no ask is kept.
double StartingValue(HeldFigure figure) {
    static const double ratio = common_ketra::DefaultCustomProjectorFields().throw_ratio_min;
    return figure == HeldFigure::ThrowRatio ? ratio : 0.0;
}

// Drops the figure's entries, and the sub-container once it is empty.
void Forget(BaseContainer& container, BaseContainer* asks, Int32 first) {
    if (!asks) return;
    for (Int32 k = 0; k < kEntriesPerFigure; ++k) asks->RemoveData(first + k);
    if (asks->Size() == 0) container.RemoveData(kProjectorHeldAsks);
}

}  // namespace

bool SameFigure(double a, double b) {
    return a == b || (std::isfinite(a) && std::isfinite(b) &&
                      std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b)));
}

void NoteFigureHold(BaseContainer& container, HeldFigure figure, double before, double after, bool held,
                    double low, double high) {
    BaseContainer* asks = container.GetContainerInstance(kProjectorHeldAsks);
    const Int32 first = FirstEntry(figure);
    const bool known = asks && asks->Contains(first);
    const double used = known ? asks->GetFloat(first + 1) : 0.0;
    // A NaN counts as changed.
    const bool unchanged = SameFigure(after, before);
    if (unchanged || !held) {
        if (!(unchanged && known && SameFigure(after, used)))
            Forget(container, known ? asks : nullptr, first);
        return;
    }
    const double asked = known && SameFigure(before, used) ? asks->GetFloat(first) : before;
    if (SameFigure(asked, StartingValue(figure))) {
        Forget(container, known ? asks : nullptr, first);
        return;
    }
    if (!asks) {
        container.SetContainer(kProjectorHeldAsks, BaseContainer());
        asks = container.GetContainerInstance(kProjectorHeldAsks);
        if (!asks) return;
    }
    asks->SetFloat(first, asked);
    asks->SetFloat(first + 1, after);
    asks->SetFloat(first + 2, low);
    asks->SetFloat(first + 3, high);
}

HeldAsk ReadHeldAsk(const BaseContainer& container, HeldFigure figure) {
    HeldAsk ask;
    const BaseContainer* asks = container.GetContainerInstance(kProjectorHeldAsks);
    const Int32 first = FirstEntry(figure);
    if (!asks || !asks->Contains(first)) return ask;
    ask.held = true;
    ask.asked = asks->GetFloat(first);
    ask.used = asks->GetFloat(first + 1);
    ask.low = asks->GetFloat(first + 2);
    ask.high = asks->GetFloat(first + 3);
    return ask;
}

}  // namespace cinema
