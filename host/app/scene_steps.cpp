/*
 * Settles a document, vets a picture path and renders a document to PNG. The path check uses only
 * the two paths and the file system, so it can run before a document exists. Rendering settles its
 * preconditions first, in order: view, camera, render settings, output target. Only then does it
 * allocate a bitmap, render into it and save it, so a refused request costs no render.
 */
#include "scene_steps.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

#include "host/base_draw.h"
#include "host/bitmap.h"
#include "host/document.h"
#include "host/execution.h"
#include "host/jobs.h"
#include "host/object.h"
#include "host/output_file.h"
#include "host/render.h"
#include "host/render_data.h"
#include "host/settle.h"

namespace halyx_host {

namespace {

// The first camera the user can see: cameras hidden in the managers or the editor (helpers that plugins keep
// in the scene) are never chosen.
cinema::BaseObject* FirstCamera(cinema::BaseObject* first) {
    // Walks depth first: an object, then its children, then its next sibling. With siblings A and
    // B, a camera below A wins over B itself. A null start, as in an empty document, gives null.
    for (cinema::BaseObject* object = first; object; object = object->GetNext()) {
        if (object->GetType() == cinema::kCameraObjectType && !object->GetBit(cinema::BIT_HIDE_IN_MANAGER) &&
            !object->GetNBit(cinema::NBIT_EDITOR_HIDE)) {
            return object;
        }
        // A hidden camera is skipped, but its children are still searched.
        if (cinema::BaseObject* below = FirstCamera(object->GetDown())) return below;
    }
    return nullptr;
}

std::string RenderResultText(cinema::RENDERRESULT result) {
    switch (result) {
        case cinema::RENDERRESULT::OUTOFMEMORY:
            return "out of memory";
        case cinema::RENDERRESULT::ASSETMISSING:
            return "an asset is missing";
        case cinema::RENDERRESULT::SAVINGFAILED:
            return "saving failed";
        case cinema::RENDERRESULT::USERBREAK:
            return "the render was stopped";
        default:
            return "error " + std::to_string(static_cast<int>(result));
    }
}

}  // namespace

EvaluationResult EvaluateDocument(cinema::BaseDocument* document, int max_passes) {
    const cinema::SettleResult settled = cinema::EvaluateUntilSettled(document, max_passes);
    return {settled.passes, settled.settled};
}

std::string CheckRenderPath(const std::string& render_path, const std::string& scene_path) {
    std::string extension = std::filesystem::path(render_path).extension().string();
    // Lower-casing lets "shot.PNG" pass as ".png". The unsigned char parameter matters because
    // std::tolower is undefined for negative char values.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension != ".png") return "-render writes a PNG file: " + render_path + " does not end in .png";
    std::error_code ec;
    // Compares the files themselves, so two spellings of one path match. With the error code it
    // answers false instead of throwing, so a picture that does not exist yet passes.
    if (!scene_path.empty() && std::filesystem::equivalent(render_path, scene_path, ec))
        return "-render " + render_path + " would write over the scene file";
    return {};
}

std::string RenderDocumentToPng(cinema::BaseDocument* document, const std::string& png_path) {
    if (!document) return "there is no document to render";
    cinema::BaseDraw* view = document->GetRenderBaseDraw();
    if (!view) return "the document has no view to render";
    if (!view->GetSceneCamera(document)) {
        cinema::BaseObject* camera = FirstCamera(document->GetFirstObject());
        if (!camera) return "the scene has no camera to render from";
        // The chosen camera stays set on the view after the return.
        view->SetSceneCamera(camera);
    }
    cinema::RenderData* settings = document->GetActiveRenderData();
    const cinema::BaseContainer* data = settings ? settings->GetDataInstance() : nullptr;
    if (!data) return "the document has no render settings";
    // A target that is not one to write is refused before the render starts.
    if (const auto target = maxon::ResolveOutputTarget(png_path); !target)
        return "cannot write the picture: " + target.GetError().GetMessage();
    cinema::BaseBitmap* bitmap = cinema::BaseBitmap::Alloc();
    if (!bitmap) return "out of memory for the picture";
    std::string error;
    cinema::String failure;
    const cinema::RENDERRESULT result = cinema::RenderDocument(document, *data, bitmap, 0, nullptr, &failure);
    // From the allocation on, failures fill the error text instead of returning, so every path
    // reaches the Free below. Saving is tried only after a successful render, and the renderer's
    // own message is preferred over the text for its result code.
    if (result != cinema::RENDERRESULT::OK) {
        error = "the render failed: " + (failure.IsPopulated() ? failure.Utf8() : RenderResultText(result));
    } else if (const maxon::Result<void> saved =
                   bitmap->SaveFile(cinema::Filename(png_path.c_str()), cinema::kImageFormatPng);
               !saved) {
        error = "cannot write the picture: " + saved.GetError().GetMessage();
    }
    cinema::BaseBitmap::Free(bitmap);
    return error;
}

}  // namespace halyx_host
