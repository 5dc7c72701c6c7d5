/*
 * Tailors the loaded parameter description to one object each time the host asks for it. The entry
 * point loads the resource, gathers the facts that are not in the container, and passes both to
 * the adapting function, which hides rows, renames a few and fills the menus. The order of the
 * steps matters, since a later step may hide what an earlier one left visible, and several steps
 * only ever hide. Nothing is written to the object's container; the stored choices are only read.
 */
#include "projector/object/description.h"

#include <algorithm>
#include <string>
#include <vector>

#include "database_access.h"
#include "math/accessory_choices.h"
#include "math/lens_order.h"
#include "math/lens_window.h"
#include "projector/object/drawn_items.h"
#include "projector/object/frame_accessory_entries.h"
#include "projector/object/projector_generator.h"
#include "projector/optics/optics_update.h"
#include "projector/record/projector_params.h"
#include "resources/gui_data_types.h"

namespace cinema {

namespace {

// A parameter of a custom section and the bit of 5011 that shows it.
struct SectionBit {
    Int32 bit;
    Int32 id;
};

// Each section parameter has its own bit, so one integer in the container can record any
// combination. The group masks below must cover the same bits, or a group heading could disappear
// while one of its rows is still wanted.
constexpr SectionBit kSectionBits[] = {
    {16, kCustomBodyWidth},     {32, kCustomBodyHeight},     {64, kCustomBodyDepth},
    {128, kCustomMatrixWidth},  {256, kCustomMatrixHeight},  {512, kCustomLumens},
    {1024, kCustomLensType},    {2048, kCustomLensDiameter}, {4096, kCustomLensL1},
    {8192, kCustomLensOffsetX}, {16384, kCustomLensOffsetY}, {32768, kCustomShiftUp},
    {65536, kCustomShiftDown},  {131072, kCustomShiftLeft},  {262144, kCustomShiftRight},
    {524288, kCustomTrMin},     {1048576, kCustomTrMax},
};
constexpr Int32 kShowCalcDetailsBit = 4;
constexpr Int32 kBodyBits = 16 | 32 | 64;
constexpr Int32 kMatrixBits = 128 | 256 | 512;
constexpr Int32 kLensBits =
    1024 | 2048 | 4096 | 8192 | 16384 | 32768 | 65536 | 131072 | 262144 | 524288 | 1048576;

// Elements shown with the catalogue choice.
constexpr Int32 kLensRow = 1007;
constexpr Int32 kLockedLensRow = 1009;
constexpr Int32 kCatalogueInfo = 1100;
constexpr Int32 kCustomInfo = 5006;
constexpr Int32 kHiddenRow1008 = 1008;
constexpr Int32 kCustomLensSpare = 5210;
constexpr Int32 kQuadPixelRows[] = {kProjectorQuadPixel, 2020, 2021};

// Hidden as a whole for a catalogue projector. For a custom one this list is not used, and the
// section bits and lens type decide row by row.
constexpr Int32 kCustomOnly[] = {kDescCustomBody,
                                 kCustomBodyWidth,
                                 kCustomBodyHeight,
                                 kCustomBodyDepth,
                                 kDescCustomMatrix,
                                 kCustomMatrixWidth,
                                 kCustomMatrixHeight,
                                 kCustomLumens,
                                 kDescCustomLens,
                                 kCustomLensType,
                                 kCustomLensDiameter,
                                 kCustomLensL1,
                                 kCustomLensOffsetX,
                                 kCustomLensOffsetY,
                                 kCustomCentreX,
                                 kCustomCentreY,
                                 kCustomShiftUp,
                                 kCustomShiftDown,
                                 kCustomShiftLeft,
                                 kCustomShiftRight,
                                 kCustomLensSpare,
                                 kCustomLensL2,
                                 kCustomLensL3,
                                 kCustomLensRotation,
                                 kCustomTrMin,
                                 kCustomTrMax,
                                 5500,
                                 5501,
                                 5800,
                                 5801};

// Whether the stack pitch is known without the typed one: from the custom frame, or from the catalogue
// frame or datasheet of a catalogue record.
bool PitchKnownElsewhere(const BaseContainer& bc, Int32 frame, bool custom, const ResolvedProjector* record) {
    // With the custom frame the answer depends on its height alone: from 1 cm upward it supplies
    // the pitch, while at 0.5 the typed pitch stays visible.
    if (frame == 1) return bc.GetFloat(kCustomFrameHeight) >= 1.0;
    if (custom || !record || !record->from_database) return false;
    // A frame's stack height counts only if the chosen frame is the one the record was resolved
    // with; otherwise just the projector's own stack height can supply the pitch.
    const bool frame_named =
        record->frame_valid && frame == common_ketra::FrameChoiceFromAccessoryId(record->frame_id);
    return (frame_named && record->frame_stack_height > 0.0) || record->stack_height > 0.0;
}

// Falls back from the label to the reference and then to a fixed word, so a menu entry is not
// blank even if the lens lookup returned null.
std::string LensMenuText(const common_ketra::LensRecord* lens) {
    if (!lens) return "Lens";
    if (!lens->Label.empty()) return lens->Label;
    if (!lens->Ref.empty()) return lens->Ref;
    return "Lens";
}

// Fills the menus from the top down, each narrowed by the stored choice above it: the brand limits
// the models, the model limits the lenses, and model and lens limit the frames and accessories.
// The caller must have checked that the database is not null.
void BuildCycles(Description& d, const BaseContainer& bc, const ProjectorDescriptionFacts& facts) {
    const common_ketra::ProjectorDatabase& db = *facts.database;
    std::vector<DescCycleEntry> brands;
    for (const common_ketra::LookupRow& brand : db.Brands())
        brands.push_back({brand.Id, String(brand.Label)});
    d.SetCycle(kProjectorBrand, std::move(brands));

    std::vector<DescCycleEntry> models;
    for (const common_ketra::CatalogueEntry& e : db.ListProjectors(bc.GetInt32(kProjectorBrand))) {
        models.push_back({e.id, String(e.label)});
    }
    d.SetCycle(kProjectorModel, std::move(models));

    const Int32 model = bc.GetInt32(kProjectorModel);
    // Entry 0 is present even without a model, so the lens menu is not empty and automatic choice
    // can be picked.
    std::vector<DescCycleEntry> lenses{{0, "(auto)"}};
    if (model > 0) {
        std::vector<int32_t> ids;
        for (const common_ketra::LensRecord* lens : common_ketra::ListLensesOfProjector(db, model, false)) {
            ids.push_back(lens->IdLens);
        }
        // Without windows (no ratio, a locked lens) every lens of the model is a candidate.
        std::vector<common_ketra::LensWindow> windows;
        // Windows are collected only when a ratio is there to compare with and the lens is still
        // open to change.
        if (bc.GetFloat(kProjectorThrowRatio) > 0.001 && !bc.GetBool(kProjectorLensLock)) {
            const bool catalogue = facts.record && facts.record->from_database;
            // Without a catalogue record the matrix is taken as 1920 x 1080. The screen width is
            // floored at 0.001 so that it is not zero or negative.
            CollectObjectLensWindows(&bc, std::max(bc.GetFloat(kProjectorScreenWidth), 0.001),
                                     catalogue ? facts.record->matrix_h : 1920,
                                     catalogue ? facts.record->matrix_v : 1080, windows);
        }
        // The stored lens and the lock are passed along with the ratio, so the selection can take
        // the current choice into account as well as the windows.
        for (const int32_t id :
             common_ketra::LensesOfferedInMenu(ids, windows, bc.GetFloat(kProjectorThrowRatio),
                                               bc.GetInt32(kProjectorLens), bc.GetBool(kProjectorLensLock))) {
            lenses.push_back({id, String(LensMenuText(db.FindLens(id)))});
        }
    }
    d.SetCycle(kProjectorLens, std::move(lenses));

    // Prefers the lens the record resolved to over the stored one, because the stored value may be
    // 0 for automatic, which names no lens whose accessories could be listed.
    const Int32 lens =
        facts.record && facts.record->from_database ? facts.record->id_lens : bc.GetInt32(kProjectorLens);
    const FrameAccessoryEntries entries = ListFrameAccessoryEntries(&db, model, lens);
    for (const Int32 id : {Int32(kFrameChoice), Int32(kHandAccessory)}) {
        std::vector<DescCycleEntry> cycle;
        for (const MenuEntry& e : id == kFrameChoice ? entries.frames : entries.accessories) {
            cycle.push_back({e.value, String(e.text)});
        }
        d.SetCycle(id, std::move(cycle));
    }
}

// Adds the scale in code as a custom data type with its own control. The group is set first
// because the scale names it as its parent. Neither can be animated.
void AddThrowRatioScale(Description& d) {
    DescParameter group;
    group.id = kDescScaleGroup;
    group.kind = DescKind::Group;
    group.parent = kDescScaleArea;
    group.columns = 1;
    group.scale_horizontally = true;
    group.animatable = false;
    d.SetParameter(group);
    DescParameter scale;
    scale.id = kProjectorTrScale;
    scale.kind = DescKind::Custom;
    scale.parent = kDescScaleGroup;
    scale.custom_type = kTrScaleDataTypeId;
    scale.custom_gui = kTrScaleGuiId;
    scale.scale_horizontally = true;
    scale.animatable = false;
    scale.hidden = false;
    d.SetParameter(scale);
}

}  // namespace

// Expects a freshly loaded description: rows that are only ever hidden here rely on the resource
// for their visible state, so adapting the same description twice for different settings could
// leave rows hidden.
void AdaptProjectorDescription(Description& d, const BaseContainer& bc,
                               const ProjectorDescriptionFacts& facts) {
    const bool custom = IsCustomProjector(&bc);
    const bool nomodel = !custom && bc.GetInt32(kProjectorModel) < 1;
    const bool lock = bc.GetBool(kProjectorLensLock);
    // True when there is no catalogue projector to describe, either because the projector is
    // custom or because no model is picked yet; the catalogue rows depend on it.
    const bool g = custom || nomodel;
    const auto hide = [&d](Int32 id, bool hidden) { d.SetHidden(id, hidden); };

    // 1. How many of the drawn items are on.
    d.SetName(kDescDrawnCount,
              String(std::to_string(facts.drawn) + " of " + std::to_string(kDrawnItemsTotal) + " drawn"));
    d.SetName(kDescToggleDrawn, facts.drawn > 0 ? "Hide all" : "Show all");

    // 2. Kept in the container only.
    for (Int32 id : std::initializer_list<Int32>{kProjectorKind, kProjectorBrand, kProjectorModel,
                                                 kCustomSections, kHiddenRow1008, kProjectorPlacementMode,
                                                 kFrameChoice, kHandAccessory, kCustomLensSpare}) {
        hide(id, true);
    }

    // 3. The catalogue choice.
    hide(kProjectorLens, g);
    hide(kLensRow, g);
    // The cover row and the locked-lens row take turns: with a model picked, an open lens shows
    // the first and a locked lens the second.
    hide(kProjectorLensCover, g || lock);
    hide(kLockedLensRow, g || !lock);
    hide(kProjectorLensLock, g);
    hide(kCatalogueInfo, g);
    hide(kCustomInfo, !custom);

    // 4. The custom sections.
    if (!custom) {
        for (Int32 id : kCustomOnly) hide(id, true);
    }

    // 5. The calculation area.
    const Int32 sections = bc.Contains(kCustomSections) ? (bc.GetInt32(kCustomSections) | 1 | 2) : ~0;
    hide(kDescCalcArea, nomodel);
    hide(kDescCalcInputs, nomodel);
    hide(kDescCalcDetails, nomodel || (sections & kShowCalcDetailsBit) == 0);
    hide(kDescCalcResults, false);
    hide(kDescScaleArea, nomodel);

    // 6. Information sheet, formula range, quad pixel and bank.
    hide(kDescInfoArea, g || !bc.GetBool(kShowInfoSheet, true));
    hide(kProjectorFormulaRange, g || !lock);
    const bool quad = facts.record && facts.record->from_database && facts.record->quad_pixel_drive;
    for (Int32 id : kQuadPixelRows) hide(id, g || !quad);
    // Bank is a roll about the aim at a target. A projector free from its target takes its roll
    // from its own Y axis, so the row would have no use.
    hide(kProjectorBank, nomodel || bc.GetBool(kProjectorFreeFromTarget));

    // 7. Stacking.
    const Int32 frame = EffectiveFrameChoice(&bc);
    hide(kStackTypedPitch, PitchKnownElsewhere(bc, frame, custom, facts.record));
    hide(kDescCustomFrameArea, frame != 1);
    // The summary texts are stored in the container under the same ids as their rows, so an empty
    // text hides its own row and leaves no gap in the panel.
    for (Int32 id = kDescStackSummaryFirst; id <= kDescStackSummaryLast; ++id) {
        hide(id, bc.GetString(id).IsEmpty());
    }

    // 8. What a custom projector shows of its sections.
    if (custom) {
        const Int32 lens_type = bc.GetInt32(kCustomLensType);
        const bool l2 = bc.GetBool(kShowLensL2, true);
        const bool l3 = bc.GetBool(kShowLensL3);
        const bool rotation = bc.GetBool(kShowLensRotation);
        const bool centre_x = bc.GetBool(kShowCentreX);
        const bool centre_y = bc.GetBool(kShowCentreY);
        // A lens row needs both a fitting type and its own switch. L2 and rotation apply to any
        // type but 0, L3 only to type 2. L2 is on by default, while L3 and rotation must be
        // switched on.
        hide(kCustomLensL2, !(lens_type != 0 && l2));
        hide(kCustomLensL3, !(lens_type == 2 && l3));
        hide(kCustomLensRotation, !(lens_type != 0 && rotation));
        hide(kCustomCentreX, !centre_x);
        hide(kCustomCentreY, !centre_y);
        // The same stored length is shown under two names: for lens type 0 it is the protrusion,
        // otherwise the first of the lens lengths.
        d.SetName(kCustomLensL1, lens_type != 0 ? "L1" : "Protrusion");
        for (Int32 id : std::initializer_list<Int32>{kCustomFrameWidth, kCustomFrameHeight, kCustomFrameDepth,
                                                     kCustomFrameTube}) {
            hide(id, frame != 1);
        }
        // Only hides and never shows again, so a set bit leaves the row as the resource or an
        // earlier step had it.
        for (const SectionBit& s : kSectionBits) {
            if ((sections & s.bit) == 0) hide(s.id, true);
        }
        hide(kDescCustomBody, (sections & kBodyBits) == 0);
        hide(kDescCustomMatrix, (sections & kMatrixBits) == 0);
        // The lens heading must stay while at least one row below it is visible. Any lens bit or
        // the X centre settles that at once, whatever the lens type.
        bool lens_group = (sections & kLensBits) != 0 || centre_x;
        if (!lens_group) {
            // Follows the row conditions above: type 0 can show only the Y centre, type 1 adds L2
            // and rotation, type 2 adds L3 as well. With no lens bits, type 1 and L2 left at its
            // default, the heading stays. If a row condition changes, change this switch too.
            switch (lens_type) {
                case 0:
                    lens_group = centre_y;
                    break;
                case 1:
                    lens_group = centre_y || l2 || rotation;
                    break;
                case 2:
                    lens_group = centre_y || l2 || rotation || l3;
                    break;
                default:
                    break;
            }
        }
        hide(kDescCustomLens, !lens_group);
    }

    // 9. The lock toggle's pictures.
    if (DescParameter* p = d.FindParameter(kProjectorLensLock)) {
        // The pictures are set on the parameter's own settings, and only when the loaded
        // description contains the toggle.
        p->settings.SetInt32(kDescIconOn, kLockIconOn);
        p->settings.SetInt32(kDescIconOff, kLockIconOff);
    }

    // 10. The catalogue cycles; without a catalogue the resource's stay.
    if (!custom && facts.database) BuildCycles(d, bc, facts);

    // 11. The throw-ratio scale.
    AddThrowRatioScale(d);
}

// Fails only when an argument is missing or the resource cannot be loaded. A node that is not an
// object, or has no container, still gets the plain resource and is reported as loaded.
bool ProjectorGenerator::GetDDescription(const GeListNode* node, Description* description,
                                         DescFlagsDesc& flags) const {
    if (!node || !description) return false;
    if (!description->LoadDescription(node->GetType())) return false;
    const auto* object = dynamic_cast<const BaseObject*>(node);
    const BaseContainer* bc = object ? object->GetDataInstance() : nullptr;
    if (bc) {
        ProjectorDescriptionFacts facts;
        // The attribute manager asks on the main thread; the record cache is this node's own state.
        facts.record = const_cast<ProjectorGenerator*>(this)->GetCachedModelRecord(bc);
        // A custom projector needs no catalogue, and its null pointer makes the menu step skip.
        // Otherwise this local handle must outlive the adapting call, since the facts carry only a
        // raw pointer.
        const auto database = IsCustomProjector(bc) ? nullptr : AcquireProjectorDatabase();
        facts.database = database.get();
        Int32 total = 0;
        CountDrawnOverlayItems(object, facts.drawn, total);
        AdaptProjectorDescription(*description, *bc, facts);
    }
    // Set after the adaptation, and added to the caller's flags without clearing those already
    // there.
    flags |= DescFlagsDesc::Loaded;
    return true;
}

}  // namespace cinema
