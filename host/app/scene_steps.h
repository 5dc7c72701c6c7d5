// What the host program does with a scene file: open it as the active document, evaluate it until its
// generators are built, render its camera into a PNG, save it. Every step answers an empty text on success,
// else the message to show.
#pragma once

#include <string>

namespace cinema {
class BaseDocument;
}

namespace halyx_host {

// Evaluation passes run at most this often before the host gives up waiting for the document to settle.
inline constexpr int kMaxEvaluationPasses = 8;

// The outcome of evaluating a document.
struct EvaluationResult {
    int passes = 0;        // passes run
    bool settled = false;  // the last pass changed nothing
};

// Evaluates the document pass after pass (the document's execution passes, its generators' caches and scene
// hooks), then the main-thread jobs the pass queued. Stops after the first pass that leaves the document's
// change count, its materials and its objects' data dirty counts and global matrices as they were, or after
// `max_passes`.
EvaluationResult EvaluateDocument(cinema::BaseDocument* document, int max_passes = kMaxEvaluationPasses);

// Refuses a render path that is not a ".png" file or that names the scene file itself.
std::string CheckRenderPath(const std::string& render_path, const std::string& scene_path);

// Renders the document's render view at the render settings' resolution with the enabled video posts and
// writes the picture as a PNG (beside the file, then moved into place). The render view looks through its
// scene camera, else through the document's first camera object; a document without a camera is refused.
std::string RenderDocumentToPng(cinema::BaseDocument* document, const std::string& png_path);

}  // namespace halyx_host
