// Adding a catalogue projector to the scene, the step both pickers end in: a "Custom Projector" object for a
// model and lens, named after them ("Brand Model – Lens"), inserted as the document's first object in one
// undo step, selected, evaluated once and announced. The catalog command adds at once; the search window
// packs the values into a job for the main thread, which inserts into the document active when it runs.
#pragma once

#include <optional>
#include <string>

#include "db/projector_database.h"
#include "host/document.h"
#include "host/string.h"
#include "host/types.h"
#include "ui/search/search_state.h"

namespace cinema {

// The tab-visibility mask of a picked projector: every bit but the sign bit, so that every tab shows.
inline constexpr Int32 kAllTabsShown = 0x7FFFFFFF;

// The brand's label and a blank (nothing for a missing brand or an empty label), the model's display name
// ("Projector" for a missing model), and for a lens id above 0 that the catalogue has, " – " and its Label,
// else its Ref, else "Lens". "Projector" without a catalogue.
std::string ProjectorObjectName(const common_ketra::ProjectorDatabase* database, Int32 brandId,
                                Int32 projectorId, Int32 lensId);

// The values a picked projector's container gets, in this order: the catalogue source 5000 = 0, 1010 = 1,
// brand 1001, model 1002, lens 1003 (only above 0), throw ratio 2008 (only above 0), the tab mask 5011 and
// the name 1005. What is not written keeps the object's own value.
void WritePickedProjectorValues(BaseContainer& data, Int32 brandId, Int32 projectorId, Int32 lensId,
                                double throwRatio, const String& name);

// Main thread: creates the object (nothing when the host refuses it), names it, gives it its protection
// tag, writes its values; inserts it first with undo, syncs its slide, selects it alone, evaluates the
// document once, captures its handle-6 drag state and posts an update event. Nothing without a document.
void InsertProjectorObject(BaseDocument* document, Int32 brandId, Int32 projectorId, Int32 lensId,
                           double throwRatio, const String& name);

// The catalog's path: the name from the current catalogue (held only while the name is built), then
// InsertProjectorObject with the values as given. Nothing without a document.
void AddProjectorToScene(BaseDocument* document, Int32 brandId, Int32 projectorId, Int32 lensId,
                         double throwRatio);

// The search window's job: values only; it inserts into the document active when it runs.
struct AddProjectorJob {
    Int32 projectorId = 0;
    Int32 lensId = 0;
    Int32 brandId = 0;
    double throwRatio = 0.0;
    String name;

    void operator()() const;
};

// The job for a model and lens of the window's own catalogue; none for a model id of 0 or less or a model
// the catalogue does not know. A lens without a relation to the model is dropped (ratio 0); with one, the
// ratio is its commercial minimum.
std::optional<AddProjectorJob> MakeAddProjectorJob(const SearchState& dialog, Int32 projectorId,
                                                   Int32 lensId);

// The search window's path: queues that job on the main thread. False (nothing queued) without a job, without
// an active document or when the queue refuses it; the window closes only on true.
bool AddSelectedProjector(const SearchState& dialog, Int32 projectorId, Int32 lensId);

}  // namespace cinema
