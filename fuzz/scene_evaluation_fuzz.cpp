// A hostile scene carried as far as a run of the host program takes it: read with every plugin registered,
// told it was loaded, evaluated pass after pass (generators, scene hooks, queued jobs), summarised as a venue
// and rendered small. Nothing may crash, hang or meet undefined behaviour; whatever refuses does so with a
// message.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "host/bitmap.h"
#include "host/document.h"
#include "host/jobs.h"
#include "host/render.h"
#include "host/render_data.h"
#include "host/scene_file.h"
#include "host/user_actions.h"
#include "plugin_fuzz_start.h"
#include "venue/venue_summary.h"

namespace {

constexpr int kPasses = 3;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace cinema;
    halyx_fuzz::StartPluginOnce();
    String error;
    const auto doc = ReadSceneText(std::string_view(reinterpret_cast<const char*>(data), size), &error);
    if (!doc) {
        if (error.IsEmpty()) {
            std::fprintf(stderr, "refused without a message\n");
            std::abort();
        }
        return 0;
    }
    SetActiveDocument(doc.get());
    SendDocumentInfo(doc.get(), MSG_DOCUMENTINFO_TYPE_LOAD);
    for (int pass = 0; pass < kPasses; ++pass) {
        doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS::NONE);
        maxon::RunMainThreadJobs();
    }
    bool failed = false;
    (void)SummariseVenue(doc.get(), failed);
    // A small picture: the scene's own resolution could be any size.
    BaseContainer settings = *doc->GetActiveRenderData()->GetDataInstance();
    settings.SetInt32(RDATA_XRES, 32);
    settings.SetInt32(RDATA_YRES, 18);
    BaseBitmap* bitmap = BaseBitmap::Alloc();
    String failure;
    (void)RenderDocument(doc.get(), settings, bitmap, 0, nullptr, &failure);
    BaseBitmap::Free(bitmap);
    SetActiveDocument(nullptr);
    maxon::RunMainThreadJobs();
    return 0;
}
