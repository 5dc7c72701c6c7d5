/*
 * Builds a projector casing from the user's sizes and saves it as a projector or lens preset. The
 * object's container is the shared state: ReadBuilderCasing reads it, SanitizeProceduralCasing
 * corrects the values and ResolveProceduralCasingFrame places the lens, in this order, for the
 * build, the material and the save alike. The casing material is prepared in Message on the main
 * thread, apart from the building of the geometry. A save button leads through Message to
 * SaveBuilderPreset, which writes the JSON file and, for a projector, a texture beside it.
 */
#include "projector/assembly/projector_builder.h"

#include <exception>
#include <new>
#include <numbers>
#include <string>

#include "host/bitmap.h"
#include "host/description.h"
#include "host/dialogs.h"
#include "host/events.h"
#include "host/file_io.h"
#include "host/jobs.h"
#include "host/plugins.h"
#include "host/polygon_object.h"
#include "model/custom_projector_preset.h"
#include "model/procedural_preset.h"
#include "projector/assembly/casing_material.h"
#include "projector/record/casing_frame.h"
#include "registration.h"
#include "resources/command_icons.h"

namespace cinema {

namespace {

// The container holds the lens rotation in radians, while the casing and the presets use degrees.
constexpr Float kRadiansToDegrees = 180.0 / std::numbers::pi;

// The words of one kind of save.
struct SaveKind {
    // `word` and `label` go into the messages to the user; the two ids name the container entries
    // for the name read and the status written.
    const char* word;
    const char* label;
    Int32 name_id;
    Int32 status_id;
};

constexpr SaveKind kProjectorSave{"projector", "Projector Name", kBuilderProjectorName,
                                  kBuilderProjectorStatus};
constexpr SaveKind kLensSave{"lens", "Lens Name", kBuilderLensName, kBuilderLensStatus};

const char* const kCheckRights =
    "\n\nCheck that you are allowed to write in this folder and that the file is not open elsewhere.";

void Refuse(const std::string& text) {
    MessageDialog(String(text));
}

// The preset record of the sanitised casing, of the kind, named as typed.
common_ketra::ProceduralPreset PresetOf(const CasingParams& casing, bool lens, const std::string& name) {
    common_ketra::ProceduralPreset preset;
    preset.name = name;
    if (!lens) {
        preset.kind = 0;
        // The lens offsets saved are those of the resolved frame, not the typed ones, so the
        // preset holds the position the build uses.
        const CasingFrame frame = ResolveProceduralCasingFrame(casing);
        // Presets are in metres and the casing in centimetres: a width of 40 is saved as 0.4.
        preset.body.width = casing.body_width / 100.0;
        preset.body.height = casing.body_height / 100.0;
        preset.body.depth = casing.body_depth / 100.0;
        preset.body.offsetX = frame.lens_offset_x / 100.0;
        preset.body.offsetY = frame.lens_offset_y / 100.0;
    } else {
        // A lens preset fills only the lens part. Its lengths are divided by 100 as well, but the
        // rotation is already in degrees and goes over as it is.
        preset.kind = 1;
        preset.lens.type = casing.lens_type;
        preset.lens.diameter = casing.lens_diameter / 100.0;
        preset.lens.l1 = casing.lens_l1 / 100.0;
        preset.lens.l2 = casing.lens_l2 / 100.0;
        preset.lens.l3 = casing.lens_l3 / 100.0;
        preset.lens.rotationDeg = casing.lens_rotation;
    }
    return preset;
}

// False (nothing to write) when another preset's file has the stem and the user keeps it.
bool MayReplace(const Filename& file, const std::string& name) {
    if (!maxon::IoFileExists(maxon::Url::FromFilename(file))) return true;
    const auto bytes = maxon::IoReadFile(maxon::Url::FromFilename(file));
    common_ketra::ProceduralPreset existing;
    // A file that parses and carries exactly this name is the same preset saved again, so it is
    // replaced without a question. Different names can share one file stem, which is why the
    // stored name is compared and not the path.
    if (bytes &&
        common_ketra::ParseProceduralPreset(
            std::string_view(reinterpret_cast<const char*>(bytes.GetValue().data()), bytes.GetValue().size()),
            existing) &&
        existing.name == name) {
        return true;
    }
    // A file that cannot be read or parsed also gets the question; the name in brackets is left
    // out when none was found.
    const std::string question = "The file " + file.Utf8() + " holds another preset" +
                                 (existing.name.empty() ? std::string() : " (\"" + existing.name + "\")") +
                                 ".\n\nReplace it with \"" + name + "\"?";
    return QuestionDialog(DialogKind::YesNo, String(question)) == DialogAnswer::Yes;
}

bool WriteTextFile(const Filename& file, const std::string& text) {
    BaseFile* out = BaseFile::Alloc();
    if (!out) return false;
    const bool written =
        out->Open(file, FileOpenMode::Write) && out->WriteBytes(text.data(), Int64(text.size()));
    // Closing can fail too, so its result counts towards success. It runs even after a failed open
    // or write, and the file object is freed on each of these paths.
    const bool closed = out->Close();
    BaseFile::Free(out);
    return written && closed;
}

}  // namespace

// Entries missing from the container take the values of a default CasingParams. The result is
// still unchecked: callers pass it through SanitizeProceduralCasing before they use it.
CasingParams ReadBuilderCasing(const BaseContainer& bc) {
    const CasingParams d;
    CasingParams c;
    c.body_width = bc.GetFloat(kBuilderBodyWidth, d.body_width);
    c.body_height = bc.GetFloat(kBuilderBodyHeight, d.body_height);
    c.body_depth = bc.GetFloat(kBuilderBodyDepth, d.body_depth);
    c.lens_offset_x = bc.GetFloat(kBuilderLensOffsetX, d.lens_offset_x);
    c.lens_offset_y = bc.GetFloat(kBuilderLensOffsetY, d.lens_offset_y);
    c.lens_type = bc.GetInt32(kBuilderLensType, d.lens_type);
    c.lens_diameter = bc.GetFloat(kBuilderLensDiameter, d.lens_diameter);
    c.lens_l1 = bc.GetFloat(kBuilderLensL1, d.lens_l1);
    c.lens_l2 = bc.GetFloat(kBuilderLensL2, d.lens_l2);
    c.lens_l3 = bc.GetFloat(kBuilderLensL3, d.lens_l3);
    // A stored rotation of pi / 2 becomes 90 degrees; Init does the reverse when it writes the
    // default.
    c.lens_rotation = bc.GetFloat(kBuilderLensRotation, 0.0) * kRadiansToDegrees;
    return c;
}

NodeData* ProjectorBuilderObject::Alloc() {
    return new (std::nothrow) ProjectorBuilderObject();
}

bool ProjectorBuilderObject::Init(GeListNode* node, bool is_clone_init) {
    if (!node) return false;
    // A clone keeps the values it was copied with, so no defaults are written over them.
    if (is_clone_init) return true;
    BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
    if (!bc) return false;
    const common_ketra::CustomProjectorFields d = common_ketra::DefaultCustomProjectorFields();
    bc->SetString(kBuilderProjectorName, String("Custom Projector"));
    // The library's defaults are in metres and are converted to the centimetres that
    // ReadBuilderCasing expects.
    bc->SetFloat(kBuilderBodyWidth, MetresToStoredCm(d.body_width));
    bc->SetFloat(kBuilderBodyHeight, MetresToStoredCm(d.body_height));
    bc->SetFloat(kBuilderBodyDepth, MetresToStoredCm(d.body_depth));
    bc->SetFloat(kBuilderLensOffsetX, MetresToStoredCm(d.lens_offset_x));
    bc->SetFloat(kBuilderLensOffsetY, MetresToStoredCm(d.lens_offset_y));
    bc->SetString(kBuilderLensName, String("Custom Lens"));
    // A default type other than 1 or 2 is stored as 0.
    bc->SetInt32(kBuilderLensType, d.lens_type == 1 || d.lens_type == 2 ? d.lens_type : 0);
    bc->SetFloat(kBuilderLensDiameter, MetresToStoredCm(d.lens_diameter));
    bc->SetFloat(kBuilderLensL1, MetresToStoredCm(d.lens_l1));
    bc->SetFloat(kBuilderLensL2, MetresToStoredCm(d.lens_l2));
    bc->SetFloat(kBuilderLensL3, MetresToStoredCm(d.lens_l3));
    bc->SetFloat(kBuilderLensRotation, d.lens_rotation_deg / kRadiansToDegrees);
    return true;
}

bool ProjectorBuilderObject::Message(GeListNode* node, Int32 type, void* data) {
    auto* op = dynamic_cast<BaseObject*>(static_cast<BaseList2D*>(node));
    if (!op) return true;
    if (type == kMsgDescriptionCommand) {
        const auto* command = static_cast<const DescriptionCommand*>(data);
        // An empty or missing command gives id 0, which is meant to match neither save button.
        const Int32 id = command && !command->id.IsEmpty() ? command->id[0].id : 0;
        if (id == kBuilderSaveProjector || id == kBuilderSaveLens)
            SaveBuilderPreset(op, id == kBuilderSaveLens);
        return true;
    }
    // Materials may be made on the main thread only, so the casing material is made or brought up
    // to date here and not in GetVirtualObjects. Messages that arrive on another thread skip it.
    if ((type == kMsgDescriptionValidate || type == kMsgMenuPrepare) && maxon::IsMainThread()) {
        // The menu message can bring its document in `data`; otherwise the object's own document
        // is used, and without one nothing is made.
        BaseDocument* document =
            type == kMsgMenuPrepare && data ? static_cast<BaseDocument*>(data) : op->GetDocument();
        const BaseContainer* bc = op->GetDataInstance();
        if (!document || !bc) return true;
        CasingParams casing = ReadBuilderCasing(*bc);
        SanitizeProceduralCasing(casing);
        CustomCasingMaterialFromParams(document, casing, ResolveProceduralCasingFrame(casing));
    }
    return true;
}

bool ProjectorBuilderObject::GetDDescription(const GeListNode* node, Description* description,
                                             DescFlagsDesc&) const {
    if (!node || !description) return false;
    if (!description->LoadDescription(node->GetType())) return false;
    const BaseContainer* bc = static_cast<const BaseList2D*>(node)->GetDataInstance();
    const Int32 lens_type = bc ? bc->GetInt32(kBuilderLensType) : 0;
    // Type 0 hides the second and third lengths and the rotation, type 1 hides only the third
    // length, and type 2 shows them all.
    description->SetHidden(kBuilderLensL2, lens_type == 0);
    description->SetHidden(kBuilderLensL3, lens_type != 2);
    description->SetHidden(kBuilderLensRotation, lens_type == 0);
    return true;
}

BaseObject* ProjectorBuilderObject::GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) {
    const BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
    if (!bc) return nullptr;
    // Nothing has changed since the last build, so the existing cache is returned and no new
    // objects are made.
    if (op->IsCacheCurrent()) return op->GetCache();
    CasingParams casing = ReadBuilderCasing(*bc);
    SanitizeProceduralCasing(casing);
    const CasingFrame frame = ResolveProceduralCasingFrame(casing);
    // The light leaves the lens at the builder's own origin.
    const Vector origin = -frame.lens_exit;

    // The root is the only part the build cannot do without; a body or lens that cannot be made is
    // left out and the rest is still returned.
    BaseObject* root = BaseObject::Alloc(kNullObjectType);
    if (!root) return nullptr;
    root->SetName(bc->GetString(kBuilderProjectorName));
    root->GetDataInstance()->SetInt32(kNullDisplay, kNullDisplayNone);

    // Body and lens get the same origin, which keeps them together: with the lens exit at (10, 5,
    // -60) both move by (-10, -5, 60), and the exit lands on zero.
    BaseObject* body = casing.CreateBodyMeshObject(origin);
    if (body) {
        // Only the mesh body wears the casing material; the cube is the fallback when no mesh
        // could be made. Without a hierarchy helper the document is passed as null.
        ApplyCustomCasingMaterial(body, hh ? hh->document : nullptr, casing, frame);
    } else {
        body = casing.CreateBodyCube(origin);
    }
    if (body) {
        body->SetName(String("Body"));
        body->InsertUnderLast(root);
    }
    if (BaseObject* lens = casing.CreateLensObject(frame, origin)) {
        lens->SetName(bc->GetString(kBuilderLensName));
        lens->InsertUnderLast(root);
    }
    return root;
}

// Tells whether the object is a builder with a container. The name is worked out only when the
// caller passes a place for it, so null turns the call into a plain test.
bool BuilderCasingMaterialName(const BaseObject* object, String* name) {
    if (!object || object->GetType() != kProjectorBuilderObjectId || !object->GetDataInstance()) return false;
    if (name) {
        CasingParams casing = ReadBuilderCasing(*object->GetDataInstance());
        SanitizeProceduralCasing(casing);
        *name = CasingMaterialNameFromParams(casing, ResolveProceduralCasingFrame(casing));
    }
    return true;
}

// Checks the folder and the name before it touches a file, and each refusal tells the user what is
// wrong. The JSON file is written first, then a projector's texture, and the status is set only
// after everything has succeeded.
void SaveBuilderPreset(BaseObject* object, bool lens) {
    BaseContainer* bc = object ? object->GetDataInstance() : nullptr;
    if (!bc) return;
    const SaveKind& kind = lens ? kLensSave : kProjectorSave;
    const std::string word = kind.word;
    const Filename folder = bc->GetFilename(kBuilderSaveFolder);
    if (!folder.IsPopulated()) {
        Refuse(
            "The " + word + " preset was not saved: no save folder is set.\n\n" +
            "Choose a folder in \"Save Folder\" at the top of the Projector Builder, then press Save again.");
        return;
    }
    if (!IsExistingDirectory(folder)) {
        Refuse("The " + word + " preset was not saved: the save folder does not exist.\n\n" + folder.Utf8() +
               "\n\nCreate it, or choose another folder in \"Save Folder\".");
        return;
    }
    const std::string name = bc->GetString(kind.name_id).Utf8();
    // The stem only names the files; the preset itself keeps the name as typed.
    const std::string stem = common_ketra::SafeFileStem(name);
    if (stem.empty()) {
        Refuse("The " + word + " preset was not saved: \"" + kind.label + "\" is empty.\n\n" +
               "The file is named after it. Fill it in, then press Save again.");
        return;
    }
    const Filename json_file = folder + Filename(stem + ".json");
    CasingParams casing = ReadBuilderCasing(*bc);
    SanitizeProceduralCasing(casing);
    // A user who keeps the existing file ends the save here without a message, and nothing has
    // been written.
    if (!MayReplace(json_file, name)) return;

    std::string text;
    bool written = false;
    // Writing the preset text can throw, so the exception is caught here and reported like any
    // other failed write.
    try {
        text = common_ketra::WriteProceduralPreset(PresetOf(casing, lens, name));
        written = WriteTextFile(json_file, text);
    } catch (const std::exception&) {
        written = false;  // a name that is not UTF-8 cannot be written
    }
    if (!written) {
        Refuse("The " + word + " preset was not saved: the file could not be written.\n\n" +
               json_file.Utf8() + kCheckRights);
        return;
    }
    std::string status = "Saved " + json_file.Utf8();
    if (!lens) {
        const std::string png_name = stem + ".png";
        const Filename png_file = folder + Filename(png_name);
        // The JSON file is already on disk at this point. A failed texture does not take it back,
        // so the message says the preset was saved, and the status keeps its earlier text.
        if (!RenderCasingTexture(png_file, casing, ResolveProceduralCasingFrame(casing))) {
            Refuse("The projector preset was saved, but its texture could not be written.\n\n" +
                   png_file.Utf8() + kCheckRights);
            return;
        }
        status += " and " + png_name;
    }
    // The status goes into the object's container as well as the status bar, so the description is
    // marked dirty and an event is added to bring the new text into view.
    bc->SetString(kind.status_id, String(status));
    StatusSetText(String(status));
    object->SetDirty(DirtyFlags::Description);
    EventAdd();
}

bool RegisterProjectorBuilderObject() {
    // The description is registered first, and the object plugin is not registered without it.
    if (!RegisterDescription(kProjectorBuilderObjectId, "oprojectorbuilder")) return false;
    BaseBitmap* icon = GetCommandIcon(kIconGenerator);
    const bool registered =
        RegisterObjectPlugin(kProjectorBuilderObjectId, "Projector Builder", 4,
                             &ProjectorBuilderObject::Alloc, "oprojectorbuilder", icon, 0);
    // The icon still belongs to this function after the call and is freed whether or not the
    // registration succeeded.
    BaseBitmap::Free(icon);
    return registered;
}

}  // namespace cinema
