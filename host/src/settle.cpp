#include "host/settle.h"

#include <cstring>
#include <vector>

#include "host/document.h"
#include "host/execution.h"
#include "host/jobs.h"
#include "host/object.h"

namespace cinema {

namespace {

// What an evaluation may change on the objects of the tree: their data dirty counts and their global
// matrices. Caches are left out: a generator may rebuild on every pass without changing anything.
void AppendObjectState(const BaseObject* first, std::vector<double>& state) {
    for (const BaseObject* object = first; object; object = object->GetNext()) {
        const Matrix m = object->GetMg();
        state.push_back(object->GetDirty(DirtyFlags::Data));
        state.push_back(object->GetDirty(DirtyFlags::Matrix));
        for (const Vector& v : {m.off, m.v1, m.v2, m.v3}) state.insert(state.end(), {v.x, v.y, v.z});
        AppendObjectState(object->GetDown(), state);
    }
}

// Bit for bit, so that a NaN in a matrix is the same NaN on the next pass.
bool SameState(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

std::vector<double> DocumentState(BaseDocument* document) {
    std::vector<double> state{static_cast<double>(document->GetChangeCount()),
                              static_cast<double>(document->GetMaterials().size())};
    AppendObjectState(document->GetFirstObject(), state);
    return state;
}

}  // namespace

SettleResult EvaluateUntilSettled(BaseDocument* document, int max_passes) {
    SettleResult result;
    if (!document) return result;
    while (result.passes < max_passes) {
        ++result.passes;
        const std::vector<double> before = DocumentState(document);
        document->ExecutePasses(nullptr, true, true, true, BUILDFLAGS::NONE);
        maxon::RunMainThreadJobs();
        if (SameState(DocumentState(document), before)) {
            result.settled = true;
            break;
        }
    }
    return result;
}

}  // namespace cinema
