/*
 * Creates a projector object from catalogue ids and puts it into a document. AddProjectorToScene
 * looks the name up and inserts at once, while AddSelectedProjector checks the choice against the
 * search state and hands a job to the main thread. Both routes end in InsertProjectorObject, which
 * fills the object, records the undo step and selects the result.
 */
#include "ui/search/add_projector.h"

#include "database_access.h"
#include "host/events.h"
#include "host/jobs.h"
#include "math/auto_names.h"
#include "projector/object/names.h"
#include "projector/object/slides.h"
#include "projector/object/viewport_drags.h"
#include "projector/record/projector_functions.h"
#include "projector/record/projector_params.h"

namespace cinema {

// Without a database the name is plain "Projector". Ids that are not found contribute empty parts,
// and a lens id of 0 or less is not looked up.
std::string ProjectorObjectName(const common_ketra::ProjectorDatabase* database, Int32 brandId,
                                Int32 projectorId, Int32 lensId) {
    if (!database) return "Projector";
    static const std::string kNone;
    const common_ketra::LookupRow* brand = database->FindBrand(brandId);
    const common_ketra::ProjectorRecord* model = database->FindProjector(projectorId);
    const common_ketra::LensRecord* lens = lensId > 0 ? database->FindLens(lensId) : nullptr;
    // The automatic name's own rule: a model without Label and Ref is "Projector", a lens "Lens".
    return common_ketra::JoinAutoNameParts(common_ketra::ComposeAutoNameParts(
        brand ? brand->Label : kNone, model ? model->Label : kNone, model ? model->Ref : kNone,
        lens != nullptr, lens ? lens->Label : kNone, lens ? lens->Ref : kNone));
}

void WritePickedProjectorValues(BaseContainer& data, Int32 brandId, Int32 projectorId, Int32 lensId,
                                double throwRatio, const String& name) {
    data.SetInt32(kProjectorKind, kCatalogueProjector);
    data.SetInt32(kProjectorPlacementMode, 1);
    data.SetInt32(kProjectorBrand, brandId);
    data.SetInt32(kProjectorModel, projectorId);
    // Lens and throw ratio are optional: zero or less means not known, and the container then
    // keeps what it already holds.
    if (lensId > 0) data.SetInt32(kProjectorLens, lensId);
    if (throwRatio > 0.0) data.SetFloat(kProjectorThrowRatio, throwRatio);
    data.SetInt32(kCustomSections, kAllTabsShown);
    data.SetString(kProjectorShownName, name);
}

// Fills the object before it enters the document, so it never appears there without its values. A
// null document or a failed allocation ends the call with nothing changed.
void InsertProjectorObject(BaseDocument* document, Int32 brandId, Int32 projectorId, Int32 lensId,
                           double throwRatio, const String& name) {
    if (!document) return;
    BaseObject* object = BaseObject::Alloc(kProjectorObjectId);
    if (!object) return;
    object->SetName(name);
    object->SetDirty(DirtyFlags::Data);
    EnsureProjectorProtectionTag(object);
    WritePickedProjectorValues(*object->GetDataInstance(), brandId, projectorId, lensId, throwRatio, name);

    document->StartUndo();
    document->InsertObject(object, nullptr, nullptr);
    // The undo entry for a new object is added after the insertion, and the pair around it makes
    // adding the projector a single undo step.
    document->AddUndo(UNDOTYPE::NEWOBJ, object);
    document->EndUndo();
    SyncProjectorSlide(object);
    document->SetActiveObject(object, SELECTION_NEW);
    // The passes evaluate the scene with the new object in it, and the drag state is captured only
    // after that.
    document->ExecutePasses(nullptr, false, true, true, BUILDFLAGS::NONE);
    CaptureHandle6DragState(object);
    EventAdd();
}

void AddProjectorToScene(BaseDocument* document, Int32 brandId, Int32 projectorId, Int32 lensId,
                         double throwRatio) {
    if (!document) return;
    std::string name;
    {
        const auto database = AcquireProjectorDatabase();
        name = ProjectorObjectName(database.get(), brandId, projectorId, lensId);
    }
    InsertProjectorObject(document, brandId, projectorId, lensId, throwRatio, String(name));
}

void AddProjectorJob::operator()() const {
    // The active document is looked up when the job runs, so it may differ from the one active at
    // the request; if there is none, the insertion does nothing.
    InsertProjectorObject(GetActiveDocument(), brandId, projectorId, lensId, throwRatio, name);
}

// Gathers ids, ratio and finished name, so the job needs no database when it runs. A lens counts
// only if the database relates it to this projector: a relation with a minimum of 1.2 gives ratio
// 1.2, while without one both lens and ratio are 0 and neither is written to the object.
std::optional<AddProjectorJob> MakeAddProjectorJob(const SearchState& dialog, Int32 projectorId,
                                                   Int32 lensId) {
    if (projectorId <= 0 || !dialog.database) return std::nullopt;
    const common_ketra::ProjectorDatabase& database = *dialog.database;
    const common_ketra::ProjectorRecord* model = database.FindProjector(projectorId);
    if (!model) return std::nullopt;
    double ratio = 0.0;
    const common_ketra::RelationRecord* relation =
        lensId > 0 ? database.FindRelation(projectorId, lensId) : nullptr;
    if (relation) {
        ratio = relation->CommercialRatioMin;
    } else {
        lensId = 0;
    }
    return AddProjectorJob{projectorId, lensId, model->IdBrand, ratio,
                           String(ProjectorObjectName(&database, model->IdBrand, projectorId, lensId))};
}

bool AddSelectedProjector(const SearchState& dialog, Int32 projectorId, Int32 lensId) {
    if (!GetActiveDocument()) return false;
    std::optional<AddProjectorJob> job = MakeAddProjectorJob(dialog, projectorId, lensId);
    // The test on job comes first, so an empty result is never dereferenced and simply yields
    // false.
    return job && maxon::ExecuteOnMainThread(std::move(*job));
}

}  // namespace cinema
