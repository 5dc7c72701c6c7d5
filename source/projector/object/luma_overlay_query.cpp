/*
 * Keeps one registered function pointer, held atomically because it may be replaced while views
 * draw.
 */
#include "projector/object/luma_overlay_query.h"

#include <atomic>

namespace cinema {

namespace {

std::atomic<LumaOverlayQuery> g_luma_overlay_query{nullptr};

}  // namespace

void SetLumaOverlayQuery(LumaOverlayQuery query) {
    g_luma_overlay_query.store(query);
}

bool LumaOverlayShown(const BaseDocument* document, const BaseDraw* view) {
    // Loaded once, so the null test and the call use the same function.
    const LumaOverlayQuery query = g_luma_overlay_query.load();
    return query && query(document, view);
}

}  // namespace cinema
