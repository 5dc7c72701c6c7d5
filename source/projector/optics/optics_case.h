// An optics case: one projector's optics problem given as JSON (a "context" naming the model, lens, matrix,
// lumens and lens relations, and "inputs" with the calculation mode and the typed values), turned into the
// parameters of a scratch projector and a resolved record that the optics update runs on. Lengths arrive in
// metres and are stored in centimetres.
//
// Required keys are read with the JSON library's strict access: a missing key raises its out-of-range error
// ("key '...' not found"), a value of another kind its type error.
#pragma once

#include <vector>

#include <nlohmann/json.hpp>

#include "db/catalogue_records.h"
#include "host/container.h"
#include "preferences.h"
#include "projector/optics/optics_update.h"
#include "projector/record/resolved_projector.h"

namespace cinema {

struct OpticsCase {
    BaseContainer parameters;  // the scratch projector's parameters
    ResolvedProjector resolved;
    std::vector<common_ketra::RelationRecord> relations;
    Float lumens = 0.0;

    OpticsCase() = default;
    ~OpticsCase();
    OpticsCase(const OpticsCase&) = delete;
    OpticsCase& operator=(const OpticsCase&) = delete;
};

// How the keys of a relation row are read. Strict: as the JSON library's value() (a key of another kind
// raises its type error, a boolean counts as a number, the losses are not read). Lenient: a key of another
// kind keeps the default (a boolean is no number), a row that is no object gives the defaults, the losses
// are read; never fails.
enum class RelationKeyRule { kStrict, kLenient };
common_ketra::RelationRecord ReadRelationJson(const nlohmann::json& row, RelationKeyRule rule);

// One relation row of a case (catalogue column names as keys); never fails.
common_ketra::RelationRecord ReadRelationRowJson(const nlohmann::json& row);

// Fills the case's relations, lumens, resolved record and parameters from the context object. Raises the
// JSON library's errors and "C4D doubles the pixels of a loaded database record only"; the case may be left
// partly filled.
void ReadOpticsContextJson(const nlohmann::json& context, OpticsCase& optics_case);
// Writes 2001, 2002, 60015, 2003, 2004, 2005, 2008, 2014, 60014 and 1004 from the inputs object.
void ReadOpticsInputsJson(const nlohmann::json& inputs, OpticsCase& optics_case);

// "lens_loss_preference" of the context (required boolean).
bool ReadLensLossPreferenceJson(const nlohmann::json& context);

// The evaluation scope of a case: the lens-loss answer of this thread overridden, then the case's relations
// injected; on every way out the relations are cleared first, then the lens-loss answer is put back. Other
// threads and the stored preferences are not touched. The case must outlive the scope.
class OpticsCaseScope {
public:
    OpticsCaseScope(const OpticsCase& optics_case, bool apply_loss)
        : loss_(apply_loss), relations_(&optics_case.relations) {}

private:
    ScopedLensLossOverride loss_;
    ScopedInjectedOpticsRelations relations_;
};

}  // namespace cinema
