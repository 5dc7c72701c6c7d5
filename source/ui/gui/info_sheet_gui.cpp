// The info-sheet panel: the catalogue datasheet of the selected projectors' model and lens, rebuilt when the
// GUI's value, the lens-loss preference or the selected projectors change, and drawn as a header band and
// sections of caption / value cells.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "database_access.h"
#include "host/attribute_manager.h"
#include "host/document.h"
#include "preferences.h"
#include "projector/record/projector_functions.h"
#include "resources/drawing_kit.h"
#include "ui/gui/custom_guis.h"
#include "ui/gui/gadget_drawing.h"

namespace cinema {

namespace {

// Serves both message-only states: different models selected, and no sections to show.
constexpr Int32 kSeveralHeight = 90;
constexpr Int32 kMinWidth = 320;
// The band fills rows 0 to 42 and the accent line row 43, so the first section starts at 44.
constexpr Int32 kHeaderHeight = 44;
constexpr Int32 kCaptionBand = 19;
constexpr Int32 kCellRow = 38;

// Ids of the projector parameters that are read here with GetParameter; nothing in the panel
// writes them.
constexpr Int32 kParameterProjector = 1002;
constexpr Int32 kParameterLens = 1003;
constexpr Int32 kParameterThrowRatio = 2008;
constexpr Int32 kParameterQuadPixel = 2019;

// The selected projectors of the active document that carry the model and lens.
std::vector<BaseObject*> MatchingSelectedProjectors(const InfoSheetModel& model) {
    std::vector<BaseObject*> matching;
    // With mixed models or no model the list stays empty, and the callers then report a ratio of 0
    // and no quad pixel.
    if (model.different_models || model.id_projector < 1) return matching;
    BaseDocument* document = GetActiveDocument();
    if (!document) return matching;
    std::vector<BaseObject*> selection;
    document->GetActiveObjects(selection, 0);
    for (BaseObject* object : selection) {
        // The type is tested first because the parameter ids below are meant for projector
        // objects.
        if (object->GetType() != kProjectorObjectId) continue;
        GeData projector, lens;
        object->GetParameter(DescID(kParameterProjector), projector);
        object->GetParameter(DescID(kParameterLens), lens);
        // Both ids have to match, so a projector of the same model with another lens has no
        // influence on the live ratio or the quad-pixel state.
        if (projector.GetInt32() == model.id_projector && lens.GetInt32() == model.id_lens) {
            matching.push_back(object);
        }
    }
    return matching;
}

Int32 Rows(const InfoSheetSection& section) {
    // Two cells share a row and an odd last cell takes a row of its own: 7 cells give (7 + 1) / 2
    // = 4 rows, the same as 8.
    return static_cast<Int32>((section.cells.size() + 1) / 2);
}

void DrawOn(GeUserArea* area, Int32 font, const std::string& text, Int32 x, Int32 y, const Vector& colour,
            const Vector& background) {
    area->DrawSetFont(font);
    DrawTextAdvance(area, x, y, text, colour, background);
}

void DrawFittedOn(GeUserArea* area, Int32 font, const String& text, Int32 width, Int32 x, Int32 y,
                  const Vector& colour, const Vector& background) {
    // The font is selected before the text is fitted, so fitting and drawing both run with the
    // same font.
    area->DrawSetFont(font);
    DrawTextAdvance(area, x, y, FitTextToWidth(area, text.Utf8(), width), colour, background);
}

}  // namespace

bool InfoSheetUserArea::GetMinSize(Int32& width, Int32& height) {
    width = kMinWidth;
    height = ContentHeight();
    return true;
}

bool InfoSheetUserArea::SetValues(Int32 projector_id, Int32 lens_id, Int32 frame_choice, bool several) {
    // Taken before the inputs change, because ContentHeight depends on different_models as well as
    // on the sections.
    const Int32 before = ContentHeight();
    model_.id_projector = projector_id;
    model_.id_lens = lens_id;
    model_.frame_id = frame_choice;
    model_.different_models = several;
    Rebuild();
    const bool changed = ContentHeight() != before;
    // The parent is asked for a new layout only when the height differs; the redraw below happens
    // either way, since the content can change at equal height.
    if (changed) SendParentMessage(BaseContainer(BFM_LAYOUT_CHANGED));
    Redraw();
    return changed;
}

// Clears the content, records the live state, then builds. The recorded state is both input for
// the builder and the signature that SignatureChanged compares against, so the ids in model_ must
// be set before this runs.
void InfoSheetUserArea::Rebuild() {
    model_.ClearContent();
    model_.loss_shown = ProjectorPreferences::LensLossPreference();
    // Recorded before the early returns below, so that a panel without a datasheet also has a
    // current signature and does not rebuild at every change event.
    std::tie(model_.live_throw_ratio, model_.live_several) = SelectedThrowRatio();
    model_.quad_pixel = SelectedQuadPixel();
    // The sections stay empty here; DrawMsg has its own text for mixed models and does not use
    // empty_reason.
    if (model_.different_models) return;
    if (model_.id_projector < 1) {
        model_.empty_reason = String("No model selected -- this projector is not from the database.");
        return;
    }
    // The shared pointer keeps the catalogue alive while the builder reads from it.
    const std::shared_ptr<common_ketra::ProjectorDatabase> catalogue = AcquireProjectorDatabase();
    if (catalogue) {
        BuildInfoSheetModel(model_, *catalogue);
    } else {
        model_.empty_reason = String("The projector database is not loaded.");
    }
}

std::pair<Float, bool> InfoSheetUserArea::SelectedThrowRatio() const {
    Float live = 0.0;
    bool several = false;
    bool first = true;
    for (BaseObject* object : MatchingSelectedProjectors(model_)) {
        GeData value;
        object->GetParameter(DescID(kParameterThrowRatio), value);
        const Float ratio = value.GetFloat();
        // Each ratio is compared with the one before it, and differences up to 1e-6 count as
        // equal. Ratios of 1.5 and then 1.8 set several, and the ratio returned is the last one,
        // 1.8.
        if (!first && live > 0.0 && std::fabs(ratio - live) > 1e-6) several = true;
        live = ratio;
        first = false;
    }
    return {live, several};
}

bool InfoSheetUserArea::SelectedQuadPixel() const {
    const std::vector<BaseObject*> matching = MatchingSelectedProjectors(model_);
    // Without this test an empty selection would pass the loop and answer true. With it, the
    // answer is true only when there is at least one matching projector and all of them have the
    // parameter on.
    if (matching.empty()) return false;
    for (BaseObject* object : matching) {
        GeData value;
        object->GetParameter(DescID(kParameterQuadPixel), value);
        if (!value.GetBool()) return false;
    }
    return true;
}

Int32 InfoSheetUserArea::ContentHeight() const {
    if (model_.different_models || model_.sections.empty()) return kSeveralHeight;
    Int32 height = kHeaderHeight;
    for (const InfoSheetSection& section : model_.sections) height += kCaptionBand + kCellRow * Rows(section);
    // Sections of 8, 3, 7 and 7 cells take 4, 2, 4 and 4 rows, so they add 171 + 95 + 171 + 171 =
    // 608; with the header's 44 and the bottom margin of 6 the height is 658.
    return height + 6;
}

// Reads the selection and the preference afresh and compares them with what the last Rebuild
// recorded; it changes nothing itself.
bool InfoSheetUserArea::SignatureChanged() const {
    const auto [live, several] = SelectedThrowRatio();
    // Compared exactly; a NaN on either side counts as a change.
    return ProjectorPreferences::LensLossPreference() != model_.loss_shown ||
           !(live == model_.live_throw_ratio) || several != model_.live_several ||
           SelectedQuadPixel() != model_.quad_pixel;
}

void InfoSheetUserArea::DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) {
    // Has to come before the first fill, so that the whole picture is composed off screen and
    // shown at once without flicker.
    OffScreenOn();
    GadgetPalette p;
    p.Fill(this);
    const Int32 w = GetWidth(), h = GetHeight();
    // The far edges are inclusive, hence the minus 1; an area without a size yet would give
    // negative corners.
    if (w > 0 && h > 0) FillGadgetRect(this, 0, 0, w - 1, h - 1, p[0]);

    // Tested before the empty sections, because Rebuild leaves the sections empty for mixed models
    // too and the other message would win.
    if (model_.different_models) {
        DrawOn(this, FONT_STRONG, "Multiple projectors selected", 12, 20, p[5], p[0]);
        DrawOn(this, FONT_LABEL, "They are different models, so there is no one datasheet to show.", 12, 42,
               p[7], p[0]);
        return;
    }
    if (model_.sections.empty()) {
        DrawOn(this, FONT_LABEL, model_.empty_reason.Utf8(), 12, 18, p[7], p[0]);
        return;
    }

    // Header band with the title, the subtitle and the frame column.
    if (w > 0) {
        FillGadgetRect(this, 0, 0, w - 1, 42, p[3]);
        FillGadgetRect(this, 0, 43, w - 1, 43, p[0] * 0.45 + kGadgetLightAccent * 0.55);
    }
    const bool has_frame = model_.frame.IsPopulated();
    // The widths leave a gap of 12 between the columns and a margin of 12 at the right. For w =
    // 400 the title runs from 12 to 194 and the frame column from 206 to 388; without a frame the
    // title gets 376.
    const Int32 title_width = has_frame ? w / 2 - 18 : w - 24;
    const Int32 frame_x = w / 2 + 6;
    const Int32 frame_width = w - frame_x - 12;
    DrawFittedOn(this, FONT_STRONG, model_.title, title_width, 12, 6, p[6], p[3]);
    if (has_frame) DrawFittedOn(this, FONT_STRONG, model_.frame, frame_width, frame_x, 6, p[6], p[3]);
    DrawFittedOn(this, FONT_STANDARD, model_.subtitle, title_width, 12, 23, p[5], p[3]);
    if (has_frame) DrawFittedOn(this, FONT_STANDARD, model_.frame_ref, frame_width, frame_x, 23, p[5], p[3]);

    // Sections: a caption band, then the cells in two columns.
    const Int32 half = w / 2;
    Int32 y = kHeaderHeight;
    for (const InfoSheetSection& section : model_.sections) {
        if (w > 0) FillGadgetRect(this, 0, y, w - 1, y + kCaptionBand - 1, p[2]);
        DrawSetFont(FONT_CAPTION);
        // FontHeight is read after the caption font is set, since the vertical centring depends on
        // it.
        DrawTextAdvance(this, 12, y + (kCaptionBand - FontHeight()) / 2, section.caption.Utf8(), p[5], p[2]);
        y += kCaptionBand;
        for (std::size_t i = 0; i < section.cells.size(); ++i) {
            const InfoSheetCell& cell = section.cells[i];
            // Cells fill left to right, then down: index 5 lands in row 2 of the right column, at
            // y + 76.
            const Int32 t = y + kCellRow * static_cast<Int32>(i / 2);
            const Int32 x0 = static_cast<Int32>(i % 2) * half;
            if (w > 0) FillGadgetRect(this, 0, t, w - 1, t, p[4]);
            // The divider belongs to the right-hand cell, so a lone last cell has none.
            if (i % 2 == 1) FillGadgetRect(this, x0, t, x0, t + kCellRow - 1, p[4]);
            DrawFittedOn(this, FONT_CAPTION, cell.caption, half - 12, x0 + 6, t + 4, p[5], p[0]);
            // The model leaves a missing value empty, and the placeholder is chosen only here, in
            // the muted colour.
            if (cell.value.IsPopulated()) {
                DrawFittedOn(this, FONT_STRONG, cell.value, half - 12, x0 + 6, t + 17, p[6], p[0]);
            } else {
                DrawOn(this, FONT_LABEL, "N.C", x0 + 6, t + 17, p[7], p[0]);
            }
        }
        // Uses the same row count as ContentHeight; if the two differed, the drawing would no
        // longer fit the height that GetMinSize reports.
        y += kCellRow * Rows(section);
    }
}

bool InfoSheetCustomGui::CoreMessage(Int32 id, const BaseContainer& msg) {
    // The id is tested first, so the selection is walked only for change events and not for other
    // core messages.
    if (id != EVMSG_CHANGE || !area_.SignatureChanged()) return true;
    const Int32 before = area_.ContentHeight();
    area_.Rebuild();
    if (area_.ContentHeight() != before) area_.SendParentMessage(BaseContainer(BFM_LAYOUT_CHANGED));
    area_.Redraw();
    SendParentMessage(BaseContainer(BFM_LAYOUT_CHANGED));
    return true;
}

}  // namespace cinema
