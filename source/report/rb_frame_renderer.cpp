/*
 * Renders one frame of the report from a clone of the user's document, so that solo, test-pattern,
 * content and camera changes never touch the scene itself. A source key ("top", "view", "cam:" or
 * "proj:" plus an object key) selects the camera. RenderFrameUnguarded finds that camera in the
 * user's document, clones the document, edits the clone, inserts the camera and renders into a new
 * bitmap. Projectors in the clone are matched with the user's by their position in the two lists.
 * RbRenderFrame wraps this and turns exceptions into messages, while the top view also leaves a
 * log behind a mutex for RbLastTopViewLog.
 */
#include "report/rb_frame_renderer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>

#include "host/base_draw.h"
#include "host/camera.h"
#include "host/container.h"
#include "host/jobs.h"
#include "host/render.h"
#include "host/render_data.h"
#include "host_frames.h"
#include "json/host_handles.h"
#include "projector/illumination/scene_hook.h"
#include "projector/illumination/scene_sync_state.h"
#include "projector/object/lookups.h"
#include "projector/object/slides.h"
#include "projector/record/projector_params.h"
#include "projector/record/row_state.h"
#include "report/rb_numbers.h"

namespace cinema {

namespace {

// Top-view camera and light parameters.
inline constexpr Int32 kTopViewFocalMm = 100;
// Half of 36 over 100 is 0.18, the factor ComputeTopView uses to set the camera's distance, so
// these two values and that factor have to change together.
inline constexpr Int32 kTopViewApertureMm = 36;
// Render settings the frame render sets beside the resolution.
inline constexpr Int32 kRenderFilmAspect = 6006;
inline constexpr Int32 kRenderPixelAspect = 6008;
inline constexpr Int32 kRenderSetting6002 = 6002;
inline constexpr Int32 kRenderSetting5016 = 5016;
inline constexpr Int32 kRenderSwitchedOff[] = {6014, 5076, 5036, 5202};
inline constexpr Int32 kDocumentCopyFlags = 1024;

const char* const kNothingToRender = "Nothing to render.";
const char* const kOutOfMemory = "Out of memory.";
const char* const kNoProjectorCamera = "This projector has no camera yet: select it once so it is built.";
const char* const kCameraGone = "The camera of this frame is no longer in the scene.";

// Text of the latest top view; both readers and writers take the lock.
struct TopViewLog {
    std::mutex lock;
    std::string text;
};
TopViewLog& TheTopViewLog() {
    static TopViewLog log;
    return log;
}

using OwnedObject = ObjectHandle;
using OwnedDocument = DocumentHandle;
using OwnedBitmap = BitmapHandle;

// Builds the same form as a "proj:" source key, so the result can be compared directly with
// source, solo, pattern and content keys.
std::string ProjectorKey(const BaseObject* projector) {
    return "proj:" + RbObjectKey(ObjectGuidHash(projector));
}

bool Contains(const std::vector<std::string>& keys, const std::string& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// A pitch of minus 90 degrees, shared by the top-view camera and its light so that both face
// straight down.
Matrix LookingDown() {
    return HostMatrixFromRotationAngles(Vector(0.0, -std::numbers::pi / 2.0, 0.0));
}

// Grows a box that must already hold a point; callers set min and max to the first point
// themselves.
void Extend(Vector& min, Vector& max, const Vector& p) {
    min = Vector(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
    max = Vector(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
}

// Objects of these types add nothing to the scene bounds, though RbSceneBounds still visits their
// children.
bool IsNonGeometryType(Int32 type) {
    static constexpr Int32 kTypes[] = {5102, 5103, 5104, 5105, 5106, 5121, 5122, 5136, 5140};
    return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

// The top-view camera's matrix for the projectors (or the scene) at the picture's aspect; records the log.
Matrix ComputeTopView(BaseDocument* document, const std::vector<BaseObject*>& projectors,
                      const BaseObject* camera, Int32 width, Int32 height) {
    Vector min, max;
    bool found = false;
    for (const BaseObject* projector : projectors) {
        const BaseContainer* bc = projector->GetDataInstance();
        Vector p = bc ? bc->GetVector(kProjectorRigOffset) : Vector();
        // A stored offset of exactly zero counts as not set, and the object's own global position
        // is used instead.
        if (!bc || p.GetLength() == 0.0) p = projector->GetMg().off;
        if (!found) {
            min = max = p;
            found = true;
        } else {
            Extend(min, max, p);
        }
        // The written anchor point widens the box too, so the picture takes in more than the
        // projectors' own positions.
        if (bc && bc->GetBool(kProjectorAnchorWritten))
            Extend(min, max, bc->GetVector(kProjectorAnchorWorld));
    }
    if (found) {
        // Margins of 15 percent per side, at least 200. An x span of 2000 grows to 2600, and a
        // single projector without an anchor still gets a box of 400 by 400. The y range is left
        // as it is.
        const double dx = std::max(0.15 * (max.x - min.x), 200.0);
        const double dz = std::max(0.15 * (max.z - min.z), 200.0);
        min.x -= dx;
        max.x += dx;
        min.z -= dz;
        max.z += dz;
    } else {
        // Without projectors the scene's geometry sets the box, and an empty scene gets a cube of
        // 1000 a side around the origin.
        RbSceneBounds(document->GetFirstObject(), min, max, found);
        if (!found) {
            min = Vector(-500.0, -500.0, -500.0);
            max = Vector(500.0, 500.0, 500.0);
        }
    }
    const Vector centre = (min + max) * 0.5;
    Matrix m = LookingDown();
    const double aspect = std::max(static_cast<double>(width) / height, 0.1);
    // Half extents with 8 percent to spare, at least 50, so that a flat or tiny box does not bring
    // the camera right up to it.
    const double hx = std::max(0.5 * (max.x - min.x) * 1.08, 50.0);
    const double hz = std::max(0.5 * (max.z - min.z) * 1.08, 50.0);
    // At distance d the picture covers 0.18 * d to each side and 0.18 * d / aspect up and down,
    // and the larger need wins. For the default cube at an aspect of 1.6, hx and hz are 540, which
    // asks for 3000 and 4800, so d is 4800.
    const double d = std::max(hx / 0.18, hz * aspect / 0.18);
    // The distance counts from the top of the box, because the highest points are nearest the
    // camera and need the widest view.
    m.off = Vector(centre.x, max.y + d, centre.z);

    // Both values are read back from the camera object rather than taken from the constants, so
    // the log shows what the camera really holds; "?" stands when it has no container.
    std::string focal = "?", aperture = "?";
    if (const BaseContainer* bc = camera->GetDataInstance()) {
        focal = RbFixed(bc->GetFloat(kCameraFocus), 1);
        aperture = RbFixed(bc->GetFloat(kCameraAperture), 1);
    }
    // The viewing direction is multiplied by 100 because vectors are printed without decimals and
    // a unit vector would lose its fractions.
    std::string log = "bounds " + RbFormatVector(min) + " to " + RbFormatVector(max) + ", centre " +
                      RbFormatVector(centre) + ", camera at " + RbFormatVector(m.off) + " (" + RbFixed(d, 0) +
                      " cm back), focal read back " + focal + " mm, aperture " + aperture +
                      " mm, looking along " + RbFormatVector(m.v3 * 100.0);
    TopViewLog& shared = TheTopViewLog();
    const std::lock_guard<std::mutex> hold(shared.lock);
    shared.text = std::move(log);
    return m;
}

OwnedObject CloneWithoutTags(const BaseObject* camera) {
    OwnedObject clone(camera->GetClone());
    if (!clone) return nullptr;
    // Each tag is detached before it is freed, which also makes the next one first and so ends the
    // loop. A tag left in place, such as one that aims the camera, could turn the clone away from
    // the matrix set on it later.
    while (BaseTag* tag = clone->GetFirstTag()) {
        tag->Remove();
        BaseTag::Free(tag);
    }
    return clone;
}

// The camera a source key names, cloned without its tags, and its global matrix; null with the message set
// or left for the caller's "no longer in the scene".
OwnedObject FindFrameCamera(BaseDocument* document, const std::vector<BaseObject*>& projectors,
                            const std::string& key, Int32 width, Int32 height, Matrix& camera_matrix,
                            std::string& message, bool& out_of_memory) {
    // The top view has no counterpart in the scene, so its camera is allocated here and placed by
    // ComputeTopView. The parameters go in first because the log reads them back.
    if (key == "top") {
        OwnedObject camera(BaseObject::Alloc(kCameraObjectType));
        if (!camera) {
            out_of_memory = true;
            return nullptr;
        }
        if (BaseContainer* bc = camera->GetDataInstance()) {
            bc->SetFloat(kCameraFocus, kTopViewFocalMm);
            bc->SetFloat(kCameraAperture, kTopViewApertureMm);
        }
        camera_matrix = ComputeTopView(document, projectors, camera.get(), width, height);
        return camera;
    }
    BaseObject* found = nullptr;
    if (key == "view") {
        // The active view's scene camera comes first; a view that looks through none gives its
        // editor camera.
        if (BaseDraw* view = document->GetActiveBaseDraw()) {
            found = view->GetSceneCamera(document);
            if (!found) found = view->GetEditorCamera();
        }
    } else if (key.rfind("cam:", 0) == 0) {
        found = RbFindObjectByKey(document->GetFirstObject(), key.substr(4));
    } else if (key.rfind("proj:", 0) == 0) {
        // The camera is sought in the projector's built cache, so a projector that has not been
        // built gets its own message. The search stops at the matching key whether or not a camera
        // was found.
        for (BaseObject* projector : projectors) {
            if (ProjectorKey(projector) != key) continue;
            found = FindProjectorCamera(projector->GetCache());
            if (!found) message = kNoProjectorCamera;
            break;
        }
    }
    if (!found) return nullptr;
    // The global matrix is taken from the original, since the clone stands outside the hierarchy
    // and has lost its parents' transforms.
    camera_matrix = found->GetMg();
    OwnedObject clone = CloneWithoutTags(found);
    if (!clone) out_of_memory = true;
    return clone;
}

// The camera of the copy's projector that stands where the user's projector of `key` stands in the user's
// list, as the copy has built it; null when the copy holds none.
BaseObject* CopiedProjectorCamera(BaseDocument* copy, const std::vector<BaseObject*>& originals,
                                  const std::string& key) {
    // Keys are read from the originals only. The pairing relies on the clone listing its
    // projectors in the same order, and the shorter list limits the search.
    const std::vector<BaseObject*> copies = ListDocumentProjectors(copy);
    for (std::size_t i = 0; i < std::min(copies.size(), originals.size()); ++i) {
        if (ProjectorKey(originals[i]) == key) return FindProjectorCamera(copies[i]->GetCache());
    }
    return nullptr;
}

// What the renderer said of a failure, as a sentence after the failure code's: " Object \"Floor\": ...";
// empty when it said nothing.
std::string RenderersWords(std::string words) {
    // The early return also protects front() and back() below. For example, "object missing"
    // becomes " Object missing."; only the ASCII letters a to z are raised, so a first character
    // of several UTF-8 bytes stays intact.
    if (words.empty()) return words;
    if (words.front() >= 'a' && words.front() <= 'z')
        words.front() = static_cast<char>(words.front() - 'a' + 'A');
    if (words.back() != '.') words += '.';
    return " " + words;
}

// A projector switched off on the copy throws no slide by camera mapping either: its map cameras go, and the
// mapping tags that link them project nothing.
void FreeMapCameras(BaseObject* projector) {
    for (BaseObject* child = projector->GetDown(); child;) {
        // The sibling is fetched before the child may be freed, as the freed object can no longer
        // be asked for it. Only direct children carrying the mark are removed.
        BaseObject* next = child->GetNext();
        const BaseContainer* bc = child->GetDataInstance();
        if (child->GetType() == kCameraObjectType && bc && bc->GetInt32(kMapItemMark) == 1)
            BaseObject::Free(child);
        child = next;
    }
}

// Solo, test-pattern and content changes on the copy's projectors, paired by position with the user's.
void ChangeCopiedProjectors(BaseDocument* copy, const std::vector<BaseObject*>& originals,
                            const std::vector<std::string>& pattern_keys, const std::string& solo_key,
                            const std::vector<std::string>& content_keys) {
    const std::vector<BaseObject*> copies = ListDocumentProjectors(copy);
    const std::size_t n = std::min(copies.size(), originals.size());
    for (std::size_t i = 0; i < n; ++i) {
        BaseObject* projector = copies[i];
        const std::string key = ProjectorKey(originals[i]);
        BaseContainer* bc = projector->GetDataInstance();
        // The order of the cases sets their priority. With a solo key, every other projector is
        // switched off and its pattern or content key is ignored; the solo projector itself still
        // goes on to the cases below. A pattern key in turn beats a content key.
        if (!solo_key.empty() && solo_key != key) {
            SetProjectorRowFlag(projector, kRowActive, false);
            FreeMapCameras(projector);
        } else if (Contains(pattern_keys, key)) {
            // The test pattern is a slide switched on with no image file, so both are set before
            // the slide material is synced.
            SetProjectorRowFlag(projector, kRowSlide, true);
            if (bc) bc->SetFilename(kProjectorSlideImage, Filename());
            SyncSlideMaterial(projector);
        } else if (bc && Contains(content_keys, key)) {
            const ProjectorRowState state = ReadProjectorRowState(projector);
            // Content with a slide on but no image would show that same pattern; it becomes plain
            // white light with the slide off. Projectors with an image, or without a slide, are
            // left alone.
            if (state.slide && !bc->GetFilename(kProjectorSlideImage).IsPopulated()) {
                SetProjectorFlatColour(projector, Vector(1.0, 1.0, 1.0));
                SetProjectorRowFlag(projector, kRowSlide, false);
                SyncSlideMaterial(projector);
            }
        }
    }
}

// The render settings of the frame: a copy of the copy's active ones with the frame's changes.
BaseContainer FrameRenderSettings(BaseDocument* copy, Int32 width, Int32 height, Int32 quality,
                                  Int32 engine_override) {
    // A separate container, so these changes reach the renderer as an argument and leave the
    // render data of the copy as it was.
    BaseContainer settings;
    if (const BaseContainer* bc = copy->GetActiveRenderData()->GetDataInstance()) settings = *bc;
    // An override of 0 or more decides the engine alone, and antialiasing then stays as the scene
    // has it even at quality 0. Without an override, quality 0 means the standard engine, and any
    // other quality keeps the scene's engine.
    if (engine_override >= 0) {
        settings.SetInt32(RDATA_RENDERENGINE, engine_override);
    } else if (quality == 0) {
        settings.SetInt32(RDATA_RENDERENGINE, kRenderEngineStandard);
        settings.SetInt32(RDATA_ANTIALIASING, 1);
    }
    settings.SetInt32(RDATA_XRES, width);
    settings.SetInt32(RDATA_YRES, height);
    // The film aspect follows the requested size with square pixels, in place of the aspect the
    // scene was set up for.
    settings.SetFloat(kRenderFilmAspect, static_cast<double>(width) / height);
    settings.SetFloat(kRenderPixelAspect, 1.0);
    settings.SetInt32(kRenderSetting6002, 0);
    settings.SetInt32(kRenderSetting5016, 1);
    for (const Int32 id : kRenderSwitchedOff) settings.SetBool(id, false);
    return settings;
}

// Returns a bitmap that the caller owns, or null with the message set. The handles free the
// camera, copy and bitmap on each early return.
BaseBitmap* RenderFrameUnguarded(BaseDocument* document, const std::string& source_key, Int32 width,
                                 Int32 height, Int32 quality, const std::vector<std::string>& pattern_keys,
                                 std::string& message, double budget_s, Int32 engine_override,
                                 const std::string& solo_key, const std::vector<std::string>& content_keys) {
    // The positive height checked here is also what ComputeTopView and FrameRenderSettings rely on
    // when they divide by it.
    if (!document || width <= 0 || height <= 0 || !maxon::IsMainThread()) {
        message = kNothingToRender;
        return nullptr;
    }
    const std::vector<BaseObject*> projectors = ListDocumentProjectors(document);
    Matrix camera_matrix;
    bool out_of_memory = false;
    std::string found_message;
    OwnedObject camera = FindFrameCamera(document, projectors, source_key, width, height, camera_matrix,
                                         found_message, out_of_memory);
    if (out_of_memory) {
        message = kOutOfMemory;
        return nullptr;
    }
    if (!camera) {
        if (!found_message.empty()) {
            // Text already in the message when the call was made is kept; the general wording
            // fills only an empty one.
            message = found_message;
        } else if (message.empty()) {
            message = kCameraGone;
        }
        return nullptr;
    }
    // Everything from here on edits this clone. The user's projectors are used only for their
    // keys.
    OwnedDocument copy(document->GetClone(kDocumentCopyFlags));
    OwnedBitmap bitmap(BaseBitmap::Alloc());
    if (!copy || !bitmap || bitmap->Init(width, height, 24) != ImageResult::Ok) {
        message = kOutOfMemory;
        return nullptr;
    }
    // The changes come before the passes below, so that the projector's camera is built from the
    // changed state.
    if (!pattern_keys.empty() || !solo_key.empty() || !content_keys.empty())
        ChangeCopiedProjectors(copy.get(), projectors, pattern_keys, solo_key, content_keys);
    const BaseContainer settings = FrameRenderSettings(copy.get(), width, height, quality, engine_override);
    if (source_key.rfind("proj:", 0) == 0) {
        // A projector is seen through its camera as the render builds it. The user's build may be older than
        // a change the projector has not been rebuilt for yet (its gate moved with the scene's reach, say):
        // its camera would then clip short of the gate in the picture and see the gate's face alone. The copy
        // is built first, for the engine the render uses, and its projector's camera taken.
        if (BaseContainer* bc = copy->GetActiveRenderData()->GetDataInstance())
            bc->SetInt32(RDATA_RENDERENGINE, settings.GetInt32(RDATA_RENDERENGINE, kRenderEngineStandard));
        copy->ExecutePasses(nullptr, false, true, true, BUILDFLAGS::INTERNALRENDERER);
        // When the copy yields no camera, the clone and matrix already taken from the user's
        // document stay in use.
        if (const BaseObject* built = CopiedProjectorCamera(copy.get(), projectors, source_key)) {
            // The built camera belongs to the copy's cache, so a clone is inserted instead; the
            // assignment frees the earlier one.
            camera = CloneWithoutTags(built);
            if (!camera) {
                message = kOutOfMemory;
                return nullptr;
            }
            camera_matrix = built->GetMg();
        }
    }

    // Insertion hands the camera to the document, which frees it along with its other objects. The
    // handle has to let go first, or the camera would be freed twice.
    BaseObject* inserted_camera = camera.release();
    copy->InsertObject(inserted_camera, nullptr);
    // Set after insertion, when the camera has its final place at the top level of the document.
    inserted_camera->SetMg(camera_matrix);
    if (BaseDraw* view = copy->GetRenderBaseDraw()) view->SetSceneCamera(inserted_camera);
    // The top view brings its own distant white light, without shadows, pointing the same way as
    // the camera. It is added to whatever lights the scene already has.
    if (source_key == "top") {
        OwnedObject light(BaseObject::Alloc(kLightObjectType));
        if (!light) {
            message = kOutOfMemory;
            return nullptr;
        }
        if (BaseContainer* bc = light->GetDataInstance()) {
            bc->SetInt32(LIGHT_TYPE, LIGHT_TYPE_DISTANT);
            bc->SetFloat(LIGHT_BRIGHTNESS, 1.0);
            bc->SetVector(LIGHT_COLOR, Vector(1.0, 1.0, 1.0));
            bc->SetInt32(LIGHT_SHADOWTYPE, 0);
        }
        BaseObject* inserted_light = light.release();
        copy->InsertObject(inserted_light, nullptr);
        inserted_light->SetMg(LookingDown());
    }
    // One start time serves both the breaker and the check after the render, so the two measure
    // the same span.
    const double start = GeGetMilliSeconds();
    RbRenderBreak breaker(budget_s * 1000.0, start);
    String failure;
    const RENDERRESULT result =
        RenderDocument(copy.get(), settings, bitmap.get(), kRenderFlagsEvaluate, &breaker, &failure);
    // The document is released before the result is looked at; the bitmap and the settings are
    // held separately and outlive it.
    copy.reset();
    // A render that finishes is returned even if it ran past its budget.
    if (result == RENDERRESULT::OK) return bitmap.release();
    // Checked before the user break, since a render stopped by the breaker would otherwise be
    // reported as cancelled.
    if (budget_s > 0.0 && GeGetMilliSeconds() - start > budget_s * 1000.0) {
        message = "The render took longer than " + RbFixed(budget_s, 0) + " s and was stopped.";
    } else if (result == RENDERRESULT::USERBREAK) {
        message = "Render cancelled.";
    } else {
        message = "The render failed (code " + std::to_string(static_cast<Int32>(result)) + ")." +
                  RenderersWords(failure.Utf8());
    }
    return nullptr;
}

}  // namespace

// Asked by the renderer while it works. A budget of 0 or less sets no limit, so this breaker then
// never stops the render.
bool RbRenderBreak::TestBreak() {
    return budget_ms_ > 0.0 && GeGetMilliSeconds() - start_ms_ > budget_ms_;
}

BaseBitmap* RbRenderFrame(BaseDocument* document, const std::string& source_key, Int32 width, Int32 height,
                          Int32 quality, const std::vector<std::string>& pattern_keys, std::string& message,
                          double budget_s, Int32 engine_override, const std::string& solo_key,
                          const std::vector<std::string>& content_keys) {
    try {
        // An exception unwinds through the handles, which free what they still hold before a
        // message is set here. bad_alloc is caught first because it is itself a std::exception.
        return RenderFrameUnguarded(document, source_key, width, height, quality, pattern_keys, message,
                                    budget_s, engine_override, solo_key, content_keys);
    } catch (const std::bad_alloc&) {
        message = kOutOfMemory;
    } catch (const std::exception& e) {
        message = std::string("The render failed (") + e.what() + ").";
    }
    return nullptr;
}

// Returns a copy made under the lock, so a later top view cannot change the text in the caller's
// hands. It is empty until a top view has been computed.
std::string RbLastTopViewLog() {
    TopViewLog& log = TheTopViewLog();
    const std::lock_guard<std::mutex> hold(log.lock);
    return log.text;
}

void RbResetTopViewLogForTesting() {
    TopViewLog& log = TheTopViewLog();
    const std::lock_guard<std::mutex> hold(log.lock);
    log.text.clear();
}

// Walks siblings in a loop and children by recursion, each object before its children, and returns
// the first match. A null start gives null, which is also how the recursion ends.
BaseObject* RbFindObjectByKey(BaseObject* first, const std::string& digits) {
    for (BaseObject* op = first; op; op = op->GetNext()) {
        if (RbObjectKey(ObjectGuidHash(op)) == digits) return op;
        if (BaseObject* below = RbFindObjectByKey(op->GetDown(), digits)) return below;
    }
    return nullptr;
}

// Adds to the box passed in and carries `found` through the recursion. While it is false, min and
// max hold nothing of use, and the first corner met replaces them both.
void RbSceneBounds(BaseObject* first, Vector& min, Vector& max, bool& found) {
    for (BaseObject* op = first; op; op = op->GetNext()) {
        if (!IsNonGeometryType(op->GetType())) {
            const Vector r = op->GetRad();
            // Objects with no extent on any axis are skipped, so a bare group does not pull the
            // box towards its own position.
            if (r.x > 0.0 || r.y > 0.0 || r.z > 0.0) {
                const Vector c = op->GetMp();
                const Matrix mg = op->GetMg();
                for (int corner = 0; corner < 8; ++corner) {
                    // The bits of the corner number choose the signs: corner 5, binary 101, is +x,
                    // -y, +z. All eight corners are transformed because, once an object is
                    // rotated, two opposite ones no longer give its extent along the world axes.
                    const Vector p =
                        mg * Vector(c.x + (corner & 1 ? r.x : -r.x), c.y + (corner & 2 ? r.y : -r.y),
                                    c.z + (corner & 4 ? r.z : -r.z));
                    if (!found) {
                        min = max = p;
                        found = true;
                    } else {
                        Extend(min, max, p);
                    }
                }
            }
        }
        RbSceneBounds(op->GetDown(), min, max, found);
    }
}

std::string RbFormatVector(const Vector& v) {
    // Appended piece by piece: a literal put before a temporary string trips a false -Wrestrict.
    std::string text = "(";
    text += RbFixed(v.x, 0);
    text += ", ";
    text += RbFixed(v.y, 0);
    text += ", ";
    text += RbFixed(v.z, 0);
    text += ')';
    return text;
}

}  // namespace cinema
