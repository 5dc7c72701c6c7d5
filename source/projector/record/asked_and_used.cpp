/*
 * Explains in sentences where a projector uses something other than what was asked for.
 * ReadAskedAndUsed gathers the facts from the container and, for a catalogue model, from the
 * database; DescribeAdjustments turns them into text without looking at either again. Throw ratio
 * and shifts rely on asks stored in the container, which count only while the figure still has the
 * value it was held at. The lens is resolved afresh on each reading.
 */
#include "projector/record/asked_and_used.h"

#include "db/model_materials.h"
#include "db/projector_database.h"
#include "math/image_circle.h"
#include "math/number_text.h"
#include "projector/record/projector_params.h"

namespace cinema {

namespace {

using common_ketra::FormatFixed;

// `lens 135 ("Short zoom 0.8-1.0")`, or `lens 999` for a lens the catalogue does not have.
std::string AskedLens(const LensAskedAndUsed& lens) {
    std::string text = "lens " + std::to_string(lens.asked);
    if (lens.asked_known) text += " (\"" + lens.asked_label + "\")";
    return text;
}

// A lens without a label is still named, by its number.
std::string UsedLens(const LensAskedAndUsed& lens) {
    return lens.used_label.empty() ? "lens " + std::to_string(lens.used) : "\"" + lens.used_label + "\"";
}

// Why the asked lens is not the one used; empty when it is.
std::string LensSentence(const LensAskedAndUsed& lens) {
    // The reason depends on whether the asked lens exists at all. Lens 999, if unknown, gives
    // "lens 999 is not in the catalogue: the model's default lens" and so on, whereas a known lens
    // of another model gives "is not a lens of this model: its default lens".
    const std::string why = lens.asked_known ? " is not a lens of this model" : " is not in the catalogue";
    switch (lens.status) {
        case common_ketra::kLensDefaultInstead:
            return AskedLens(lens) + why + ": " + (lens.asked_known ? "its" : "the model's") +
                   " default lens " + UsedLens(lens) + " is used";
        case common_ketra::kLensAskedUnrelated:
            return AskedLens(lens) + why + ", and the model has no default lens: no lens range applies";
        default:
            return {};
    }
}

// Image widths are shown with three decimals and no unit sign. The percentage needs the direction
// and the matrix size, so the facts must carry both matrix dimensions by then.
std::string Shift(double value, bool horizontal, const AskedAndUsed& facts, ShiftUnit unit) {
    if (unit == ShiftUnit::ImageWidths) return FormatFixed(value, 3);
    return FormatFixed(common_ketra::ShiftToDisplayPercent(value, horizontal, facts.matrix_h, facts.matrix_v),
                       1) +
           " %";
}

// Asked and used values go through the same conversion, so the two numbers in the sentence can be
// compared directly.
std::string ShiftSentence(const HeldAsk& ask, bool horizontal, const AskedAndUsed& facts, ShiftUnit unit) {
    std::string text = horizontal ? "lens shift H " : "lens shift V ";
    text += Shift(ask.asked, horizontal, facts, unit);
    text += " asked, held at ";
    text += Shift(ask.used, horizontal, facts, unit);
    text += facts.custom ? " inside the lens's shift travel" : " inside the image circle";
    return text;
}

// The range is added only when both ends are above 0, so a missing limit drops the whole bracket.
// Asked 0.7 and held at 0.8 by a 0.8-1.0 lens reads "throw ratio 0.700 asked, held at 0.800 (the
// lens's range 0.800-1.000)".
std::string RatioSentence(const HeldAsk& ask, bool custom) {
    std::string text =
        "throw ratio " + FormatFixed(ask.asked, 3) + " asked, held at " + FormatFixed(ask.used, 3);
    if (ask.low > 0.0 && ask.high > 0.0) {
        text += custom ? " (the projector's range " : " (the lens's range ";
        text += FormatFixed(ask.low, 3) + "-" + FormatFixed(ask.high, 3) + ")";
    }
    return text;
}

// The kept ask, when the figure still is the one it was held at.
HeldAsk StillHeld(const BaseContainer& container, HeldFigure figure, Int32 id) {
    // A stored ask can outlive its figure. If 0.7 was held at 0.8 and the throw ratio has since
    // become 0.9, the old ask no longer explains the value and a default one is returned in its
    // place.
    const HeldAsk ask = ReadHeldAsk(container, figure);
    return ask.held && SameFigure(container.GetFloat(id), ask.used) ? ask : HeldAsk();
}

}  // namespace

// The order is fixed as lens, throw ratio, horizontal shift, vertical shift, and figures without
// an adjustment leave no entry.
std::vector<Adjustment> DescribeAdjustments(const AskedAndUsed& facts, ShiftUnit unit) {
    std::vector<Adjustment> out;
    if (std::string lens = LensSentence(facts.lens); !lens.empty())
        out.push_back({AdjustedFigure::Lens, std::move(lens)});
    if (facts.throw_ratio.held)
        out.push_back({AdjustedFigure::ThrowRatio, RatioSentence(facts.throw_ratio, facts.custom)});
    if (facts.shift_h.held)
        out.push_back({AdjustedFigure::ShiftH, ShiftSentence(facts.shift_h, true, facts, unit)});
    if (facts.shift_v.held)
        out.push_back({AdjustedFigure::ShiftV, ShiftSentence(facts.shift_v, false, facts, unit)});
    return out;
}

AskedAndUsed ReadAskedAndUsed(const BaseContainer& container,
                              const common_ketra::ProjectorDatabase* database) {
    AskedAndUsed facts;
    facts.custom = IsCustomProjector(&container);
    facts.throw_ratio = StillHeld(container, HeldFigure::ThrowRatio, kProjectorThrowRatio);
    facts.shift_h = StillHeld(container, HeldFigure::ShiftH, kProjectorShiftH);
    facts.shift_v = StillHeld(container, HeldFigure::ShiftV, kProjectorShiftV);
    facts.matrix_h = container.GetInt32(kProjectorMatrixH);
    facts.matrix_v = container.GetInt32(kProjectorMatrixV);
    const Int32 model = container.GetInt32(kProjectorModel);
    // From here on a catalogue model is required. A custom projector, a missing database or an
    // unknown model returns with the held figures filled in and the lens facts at their defaults.
    if (facts.custom || !database || !database->FindProjector(model)) return facts;
    LensAskedAndUsed& lens = facts.lens;
    lens.asked = container.GetInt32(kProjectorLens);
    // Also fills in the status that LensSentence later switches on, so the lens used and the
    // reason for it come from one lookup.
    lens.used = database->ResolveLensOfProjector(model, lens.asked, &lens.status);
    // Ids of 0 or less are not looked up, so the asked lens is then not marked as known and has no
    // label.
    if (const common_ketra::LensRecord* asked = lens.asked > 0 ? database->FindLens(lens.asked) : nullptr) {
        lens.asked_known = true;
        lens.asked_label = asked->Label;
    }
    if (const common_ketra::LensRecord* used = lens.used > 0 ? database->FindLens(lens.used) : nullptr)
        lens.used_label = used->Label;
    return facts;
}

// The zone is tested first because the fit result says nothing without an image circle, and it is
// ignored in that case.
std::string ShiftCheckText(bool zone_known, bool fits) {
    if (!zone_known) return "the lens publishes no image circle: the shift is not checked";
    return fits ? "fits the image circle" : "does not fit the image circle";
}

}  // namespace cinema
