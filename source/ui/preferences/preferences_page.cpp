/*
 * Connects the host's preferences page to values kept in the world container, not in the page's
 * own node. Reading converts the stored number to the type the page shows. Writing converts and
 * clamps the input, stores it, and only then refreshes the interface and runs the follow-up work
 * that the value needs. Table rows share one path, while the gradient, the proxy and the file
 * names have their own branches. Ids that are not recognised go to the base class.
 */
#include "ui/preferences/preferences_page.h"

#include <new>

#include "connection_test.h"
#include "host/document.h"
#include "host/events.h"
#include "host/plugins.h"
#include "host/world.h"
#include "preferences.h"
#include "projector/object/plugin_materials.h"
#include "projector/object/slides.h"
#include "projector/record/projector_functions.h"
#include "registration.h"

namespace cinema {

namespace {

constexpr const char* kDescriptionResource = "projectorprefs";

// Returns whether the edit succeeded; SetDParameter relies on this to refuse a value that was not
// kept.
bool StorePreference(Int32 id, const GeData& value) {
    return EditPreferences([&](BaseContainer& prefs) { prefs.SetData(id, value); });
}

// Writes all placements in one edit and refreshes once afterwards, so no redraw is asked for with
// only half of them reset.
void ResetPlacements() {
    EditPreferences([](BaseContainer& prefs) {
        prefs.SetFloat(kPrefGaugePositionX, -1.0);
        prefs.SetFloat(kPrefGaugePositionY, -1.0);
        prefs.SetFloat(kPrefGaugeLengthFraction, 0.9);
        prefs.SetFloat(kPrefGaugeBarThickness, 4.0);
        for (const Int32 id : {kPrefOverlayX, kPrefOverlayY, kPrefOverlayScale, kPrefLumaLegendX,
                               kPrefLumaLegendY, kPrefLumaLegendScale}) {
            const PreferenceRange* row = FindPreferenceRange(id);
            // The table default passes through the same clamp as user input, so a reset cannot
            // store a number outside the row's range.
            prefs.SetFloat(id, ClampPreference(row->def, *row));
        }
    });
    RefreshInterface();
    EventAdd();
}

// The value of a table row as the page shows it.
GeData PageValue(const PreferenceRange& row, Float stored) {
    const Float v = ClampPreference(stored, row);
    switch (row.kind) {
        case kPreferenceInteger:
            // The cast drops the fraction, so adding a half first rounds a positive value to the
            // nearest integer: 2.6 becomes 3.1 and then 3.
            return GeData(static_cast<Int32>(v + 0.5));
        case kPreferenceBool:
            return GeData(Int32(v >= 0.5 ? 1 : 0));
        default:
            return GeData(v);
    }
}

// Call this after the value has been stored, since the work it starts is meant to see the new
// setting. Ids not listed need nothing beyond the general refresh.
void RunSideEffects(Int32 id) {
    BaseDocument* doc = GetActiveDocument();
    switch (id) {
        case kPrefReal1000:
        case kPrefReal1001:
            ApplyPreferencesToPluginMaterials(doc);
            break;
        case kPrefLensLoss:
            MarkAllProjectorsDirty(doc);
            break;
        case kPrefOverlayPictureSize:
        case kPrefCardNameScale:
            SyncAllProjectorSlides(doc);
            break;
        default:
            break;
    }
}

}  // namespace

NodeData* ProjectorPreferencesPage::Alloc() {
    return new (std::nothrow) ProjectorPreferencesPage();
}

bool ProjectorPreferencesPage::Init(GeListNode* node, bool is_clone_init) {
    // The empty id and null description ask for initial values without naming a single parameter;
    // a clone is treated like a new node.
    return InitValues(DescID(), nullptr);
}

bool ProjectorPreferencesPage::GetDDescription(const GeListNode* node, Description* description,
                                               DescFlagsDesc& flags) const {
    if (!description || !description->LoadDescription(kPreferencesId)) return false;
    // The flag is set only once the description has really loaded, because it tells the host that
    // the description is there to use.
    flags |= DescFlagsDesc::Loaded;
    return PreferencePageData::GetDDescription(node, description, flags);
}

// The defaults must exist before values are offered, so a failure there ends the call. The table
// covers the numeric preferences; the gradient, the picture, the proxy and the certificate bundle
// are not in it and are added by hand.
bool ProjectorPreferencesPage::InitValues(const DescID& id, Description* description) {
    if (!EnsurePreferenceDefaults()) return false;
    for (const PreferenceRange& row : PreferenceTable()) {
        InitPreferenceValue(row.id, GeData(row.def), description, id);
    }
    GeData gradient;
    PreferenceGradient(gradient);
    InitPreferenceValue(kPrefBeamFadeGradient, gradient, description, id);
    InitPreferenceValue(kPrefOverlayPicture, GeData(Filename()), description, id);
    InitPreferenceValue(kPrefProxy, GeData(String()), description, id);
    InitPreferenceValue(kPrefCaBundle, GeData(Filename()), description, id);
    return true;
}

bool ProjectorPreferencesPage::GetDParameter(const GeListNode* node, const DescID& id, GeData& value,
                                             DescFlagsGet& flags) const {
    if (id.IsEmpty()) return PreferencePageData::GetDParameter(node, id, value, flags);
    const Int32 param = id[0].id;
    // The container can be missing. The text and file branches then answer with empty values and
    // the table branch with the row's default.
    const auto prefs = GetWorldPluginData(kPreferencesId);
    if (param == kPrefBeamFadeGradient) {
        PreferenceGradient(value);
    } else if (param == kPrefProxy) {
        value = GeData(prefs ? prefs->GetString(kPrefProxy) : String());
    } else if (param == kPrefCaBundle || param == kPrefOverlayPicture) {
        value = GeData(prefs ? prefs->GetFilename(param) : Filename());
    } else if (const PreferenceRange* row = FindPreferenceRange(param)) {
        // Switches and integers are read as floats too, because SetDParameter stores every table
        // value as a float; PageValue turns them back.
        value = PageValue(*row, prefs ? prefs->GetFloat(param, row->def) : row->def);
    } else {
        return PreferencePageData::GetDParameter(node, id, value, flags);
    }
    flags |= DescFlagsGet::ParameterRead;
    return true;
}

bool ProjectorPreferencesPage::SetDParameter(GeListNode* node, const DescID& id, const GeData& value,
                                             DescFlagsSet& flags) {
    if (id.IsEmpty()) return PreferencePageData::SetDParameter(node, id, value, flags);
    const Int32 param = id[0].id;
    // A value that could not be stored answers false, so the host does not show it as taken.
    if (param == kPrefBeamFadeGradient) {
        const Gradient* gradient = GetGradient(value);
        if (!gradient ||
            !EditPreferences([&](BaseContainer& prefs) { StoreGradientKnots(prefs, *gradient); })) {
            return false;
        }
        // The revision moves only after the knots have been stored, so anyone who notices the
        // change can read the new gradient.
        ProjectorPreferences::BumpGradientRevision();
        RefreshInterface();
        EventAdd();
    } else if (param == kPrefProxy || param == kPrefCaBundle) {
        // The value is rebuilt as a string or a file name according to the id, which matches the
        // getter GetDParameter uses for it.
        const GeData stored = param == kPrefProxy ? GeData(value.GetString()) : GeData(value.GetFilename());
        if (!StorePreference(param, stored)) return false;
        RefreshInterface();
        ProjectorPreferences::ApplyNetworkSettings();
    } else if (param == kPrefOverlayPicture) {
        if (!StorePreference(param, GeData(value.GetFilename()))) return false;
        RefreshInterface();
        SyncAllProjectorSlides(GetActiveDocument());
        EventAdd();
    } else if (const PreferenceRange* row = FindPreferenceRange(param)) {
        Float v = row->kind == kPreferenceBool ? (value.GetBool() ? 1.0 : 0.0) : value.GetFloat(row->def);
        // Real fields of a 0..1 range also take percentages.
        if (row->kind == kPreferenceReal && v > 1.0 && row->max <= 1.0) v /= 100.0;
        v = ClampPreference(v, *row);
        if (!StorePreference(param, GeData(v))) return false;
        // A changed orientation also drops the stored gauge position, writing the same -1 pair as
        // ResetPlacements. It comes before the refresh so that both changes appear together.
        if (param == kPrefGaugeOrientation) {
            EditPreferences([](BaseContainer& prefs) {
                prefs.SetFloat(kPrefGaugePositionX, -1.0);
                prefs.SetFloat(kPrefGaugePositionY, -1.0);
            });
        }
        RefreshInterface();
        RunSideEffects(param);
        EventAdd();
    } else {
        return PreferencePageData::SetDParameter(node, id, value, flags);
    }
    flags |= DescFlagsSet::ParameterWritten;
    return true;
}

bool ProjectorPreferencesPage::Message(GeListNode* node, Int32 type, void* data) {
    // The page's buttons arrive as description commands. The two handled here answer true; other
    // commands and messages continue to the base class.
    if (type == kMsgDescriptionCommand && data) {
        const auto* command = static_cast<const DescriptionCommand*>(data);
        if (command->id[0].id == kPrefResetPlacements) {
            ResetPlacements();
            return true;
        }
        if (command->id[0].id == kPrefTestConnection) {
            RunConnectionTest();
            return true;
        }
    }
    return PreferencePageData::Message(node, type, data);
}

bool RegisterProjectorPreferencesPage() {
    EnsurePreferenceDefaults();
    // The description goes first because the page registered next refers to it by the same
    // resource name.
    if (!RegisterDescription(kPreferencesId, kDescriptionResource)) return false;
    return RegisterPreferencePlugin(kPreferencesId, "Halyx Engine", 0, ProjectorPreferencesPage::Alloc,
                                    kDescriptionResource, 0, 0);
}

}  // namespace cinema
