// The optics update of a "Custom Projector" object: from its parameters and, for a catalogue projector, its
// catalogue record, the solver's input and request, the solved screen width, throw distance and ratio, pixel
// size and illuminance, the stacked rig's clamped gap and shifts, and every derived parameter written back in
// one pass (results, texts, the calculation block 2015, the throw-ratio scale 2017, the info sheet and the
// stack summary). Lengths are centimetres; the solver runs with 100 units per metre.
//
// An evaluated optics case gives its own relation list through ScopedInjectedOpticsRelations. The list is
// kept per thread, so that a projector updated on another thread meanwhile still reads the catalogue.
#pragma once

#include <vector>

#include "db/catalogue_records.h"
#include "host/container.h"
#include "host/object.h"
#include "math/lens_window.h"
#include "math/optics_solver.h"
#include "projector/record/resolved_projector.h"
#include "projector/record/stack_frame.h"

namespace cinema {

// The relation list this thread's optics case injects, or null.
const std::vector<common_ketra::RelationRecord>* InjectedOpticsRelations();

// Points this thread's injected relations at a list for the scope and restores the previous list on every
// way out. The list must outlive the scope.
class ScopedInjectedOpticsRelations {
public:
    explicit ScopedInjectedOpticsRelations(const std::vector<common_ketra::RelationRecord>* relations);
    ~ScopedInjectedOpticsRelations();
    ScopedInjectedOpticsRelations(const ScopedInjectedOpticsRelations&) = delete;
    ScopedInjectedOpticsRelations& operator=(const ScopedInjectedOpticsRelations&) = delete;

private:
    const std::vector<common_ketra::RelationRecord>* previous_;
};

// Recomputes the object's optics and writes every derived parameter. `cached_record` is the object's filled
// record (or null: the catalogue is asked); `target_drag` tells the solver that the target is being dragged,
// which leaves the screen-width request alone. Nothing without a container; never throws.
void UpdateProjectorOptics(BaseObject* object, const ResolvedProjector* cached_record, bool target_drag);

// The status text of 3003 for a feasibility status ("Feasible", "Out of range", "Unknown"); null for others.
const char* FeasibilityStatusText(Int32 status);

// Whether `out` holds a catalogue record: false without a container or for a custom projector; a copy of the
// cached record when one is given; else the catalogue fill of model 1002 (false for none, no catalogue or an
// unknown model).
bool ResolveObjectDatabaseRecord(const BaseContainer* container, const ResolvedProjector* cached_record,
                                 ResolvedProjector& out);

// The catalogue record a step reads: the cached record in place when it is a catalogue record, else
// `local` filled as ResolveObjectDatabaseRecord fills it; none for a custom projector or when no catalogue
// record resolves.
const ResolvedProjector* CatalogueRecordInUse(const BaseContainer* container, const ResolvedProjector* cached,
                                              ResolvedProjector& local);

// The solver's input: relations, ids, lens lock and formula switch, the custom matrix, lumens (times the
// machine count) and range, replaced by the record's matrix, lumens and pixel scale when it is a catalogue
// record; the lens-loss preference; 100 units per metre.
common_ketra::OpticsInput BuildOpticsInput(const BaseContainer* container, bool has_record,
                                           const ResolvedProjector* record, double machine_count);
// The calculation block's request: mode index, widths, distance, pixel size, illuminance, ratio, the scene
// distance (0 when 2014 is set) and the stored cover count.
common_ketra::OpticsRequest BuildOpticsRequest(const BaseContainer* container, bool target_drag);

// The cover count stored in 1004 (strtol rules, 0 for no number); -1 for an empty text or no container.
Int32 MountedLensIndex(const BaseContainer* container);

// Lowers the extra cross gap 7013 to what the image circle allows (whole millimetres) and keeps 60026;
// true when the gap changed.
bool ClampStackGapOnObject(BaseContainer* container, const ResolvedProjector* record,
                           const StackFrameInfo& frame, Float screen_width);
// Clamps the stored shifts 2009 and 2010 so that every unit stays inside the image circle (each written only
// when it changes) and always writes the fit flag 60019.
void ClampStoredShiftOnObject(BaseContainer* container, const ResolvedProjector* record,
                              const StackFrameInfo& frame, Float screen_width);

// The lens windows of the object's projector at the screen width and throw distance 2003, from the injected
// relations or the catalogue; false (empty) without a container, a model or a catalogue.
bool CollectObjectLensWindows(const BaseContainer* container, Float screen_width, Int32 columns, Int32 rows,
                              std::vector<common_ketra::LensWindow>& out);

// The resolved throw-ratio range of the object at the width; the result is whether it is trusted.
bool ResolveOpticsRangeOnObject(const BaseContainer* container, const ResolvedProjector* cached_record,
                                Float screen_width, Float& out_min, Float& out_max);

// The injected relations whatever the id, else the catalogue's relations of the projector (none below 1).
std::vector<common_ketra::RelationRecord> RelationsForOpticsInput(Int32 projector_id);

// 2 for a catalogue record with quad-pixel drive switched on (2019), else 1.
Int32 ProjectorPixelScaleOnObject(const BaseContainer* container, const ResolvedProjector* record);

}  // namespace cinema
