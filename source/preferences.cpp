/*
 * Reads and writes the numeric preferences held in one world container and turns the beam-fade
 * gradient into flat knot entries and back. Readers take the container as it is, use a row's
 * default for a missing container or entry and clamp the result, so they never create anything.
 * Writers go through EditPreferences, which first makes the container and fills in missing
 * defaults. Two pieces of state live outside the container: the gradient revision counter and a
 * lens-loss override for each thread.
 */
#include "preferences.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "host/document.h"
#include "host/world.h"
#include "net/network_settings.h"

namespace cinema {

namespace {

// Columns are identifier, default, minimum, maximum and kind. MissesDefaults, FillDefaults and
// FindPreferenceRange walk this table, so a new row gets its default stored and its range applied
// without more code. The array size is written out and must grow with the rows: a size larger than
// the list would leave zeroed rows with identifier 0.
constexpr std::array<PreferenceRange, 21> kTable = {{
    {kPrefReal1000, 0.3, 0.0, 1.0, kPreferenceReal},
    {kPrefReal1001, 0.1, 0.0, 1.0, kPreferenceReal},
    {kPrefHandleIconSize, 28.0, 12.0, 64.0, kPreferenceInteger},
    {kPrefIconSizeLimit, 22.0, 10.0, 48.0, kPreferenceInteger},
    {kPrefOverlayOpacity, 0.2, 0.0, 1.0, kPreferenceReal},
    {kPrefGaugeOrientation, 0.0, 0.0, 1.0, kPreferenceInteger},
    {kPrefGaugeBarThickness, 4.0, 2.0, 24.0, kPreferenceInteger},
    {kPrefGaugeLengthFraction, 0.9, 0.1, 1.0, kPreferenceReal},
    {kPrefBeamFadeEnabled, 1.0, 0.0, 1.0, kPreferenceBool},
    {kPrefCameraMapping, 1.0, 0.0, 1.0, kPreferenceBool},
    {kPrefOwnLightCount, 3.0, 0.0, 100.0, kPreferenceInteger},
    {kPrefOverlayX, 0.0, 0.0, 1.0, kPreferenceReal},
    {kPrefOverlayY, 1.0, 0.0, 1.0, kPreferenceReal},
    {kPrefOverlayScale, 1.0, 0.25, 4.0, kPreferenceReal},
    {kPrefLumaLegendX, 0.0, 0.0, 1.0, kPreferenceReal},
    {kPrefLumaLegendY, 1.0, 0.0, 1.0, kPreferenceReal},
    {kPrefLumaLegendScale, 1.0, 0.25, 4.0, kPreferenceReal},
    {kPrefUpdateCheck, 1.0, 0.0, 1.0, kPreferenceBool},
    {kPrefLensLoss, 0.0, 0.0, 1.0, kPreferenceBool},
    {kPrefOverlayPictureSize, 0.12, 0.01, 1.0, kPreferenceReal},
    {kPrefCardNameScale, 0.7, 0.05, 1.0, kPreferenceReal},
}};

// Kept apart from kTable, so PreferenceTable() does not list them. The default -1 lies inside the
// range and means that no position is stored. GaugePosition takes row 0 as x and row 1 as y, so
// their order matters.
constexpr std::array<PreferenceRange, 2> kGaugePositionRows = {{
    {kPrefGaugePositionX, -1.0, -1.0, 1.0, kPreferenceReal},
    {kPrefGaugePositionY, -1.0, -1.0, 1.0, kPreferenceReal},
}};

std::atomic<Int32> g_gradient_revision{0};

// The lens-loss answer of an optics case evaluated on this thread.
thread_local std::optional<bool> t_lens_loss_override;

// Clamping happens on reading too, so a value stored outside its range does no harm to callers: a
// bar thickness stored as 100 comes back as 24.
Float ReadRow(const BaseContainer* prefs, const PreferenceRange& row) {
    Float v = row.def;
    if (prefs) {
        if (const GeData* d = prefs->GetDataPointer(row.id)) v = d->GetFloat(row.def);
    }
    return ClampPreference(v, row);
}

// The identifier must have a row in one of the two tables, since the lookup result is used without
// a null test.
Float Read(Int32 id) {
    const auto prefs = GetWorldPluginData(kPreferencesId);
    return ReadRow(prefs.get(), *FindPreferenceRange(id));
}

// Flags are stored as reals as well, so the middle of 0..1 decides: 0.49 reads as false, 0.5 as
// true.
bool ReadBool(Int32 id) {
    return Read(id) >= 0.5;
}

// Whole-number reading of a stored real: plus 0.5, truncated; 0 for what is not a finite number.
Int32 RoundStored(Float v, Int32 def) {
    // The caller chooses the answer for NaN and infinity through `def`.
    if (!std::isfinite(v)) return def;
    // Halves round up for positive values: 2.5 becomes 3.0 and gives 3. Truncation goes towards
    // zero, so -1.2 becomes -0.7 and gives 0. The clamp keeps the value inside the 32-bit range,
    // because converting a larger real to an integer is undefined.
    return static_cast<Int32>(std::clamp(v + 0.5, -2.0e9, 2.0e9));
}

// Rounds to the nearest 1/steps: 0.1234 with 500 steps is 61.7, rounded to 62, giving 0.124.
Float RoundTo(Float v, Float steps) {
    return std::round(v * steps) / steps;
}

// A read-only test, so that EnsurePreferenceDefaults opens an edit only when an entry is missing.
// It must check the same identifiers that FillDefaults writes; one checked here but not filled
// there would cause an edit on every call.
bool MissesDefaults(const BaseContainer& prefs) {
    for (const PreferenceRange& row : kTable) {
        if (!prefs.Contains(row.id)) return true;
    }
    return !prefs.Contains(kPrefGaugePositionX) || !prefs.Contains(kPrefGaugePositionY) ||
           !prefs.Contains(kPrefGradientKnotCount);
}

// Writes only absent entries, so values the user has already stored stay as they are.
void FillDefaults(BaseContainer& prefs) {
    for (const PreferenceRange& row : kTable) {
        if (!prefs.Contains(row.id)) prefs.SetFloat(row.id, row.def);
    }
    if (!prefs.Contains(kPrefGaugePositionX)) prefs.SetFloat(kPrefGaugePositionX, -1.0);
    if (!prefs.Contains(kPrefGaugePositionY)) prefs.SetFloat(kPrefGaugePositionY, -1.0);
    // The knot count stands for the whole gradient: when it is present, no knot is touched. If no
    // writable gradient can be had, the count stays absent and the next call tries again.
    if (!prefs.Contains(kPrefGradientKnotCount)) {
        GeData value = MakeGradientData();
        Gradient* gradient = GetWritableGradient(value);
        DefaultBeamFadeGradient(gradient);
        if (gradient) StoreGradientKnots(prefs, *gradient);
    }
}

cinema::OverlayPlacement ReadPlacement(Int32 id_x, Int32 id_y, Int32 id_scale) {
    const auto prefs = GetWorldPluginData(kPreferencesId);
    return {ReadRow(prefs.get(), *FindPreferenceRange(id_x)),
            ReadRow(prefs.get(), *FindPreferenceRange(id_y)),
            ReadRow(prefs.get(), *FindPreferenceRange(id_scale))};
}

// Each knot takes four consecutive identifiers: the bias of knot 2 is 1100 + 8 + 2 = 1110. With 16
// knots the last identifier is 1163; a limit of 18 would run over kPrefLensLoss at 1170.
Int32 KnotId(Int32 knot, Int32 component) {
    return kPrefGradientKnotFirst + 4 * knot + component;
}

}  // namespace

std::span<const PreferenceRange> PreferenceTable() {
    return kTable;
}

// NaN is tested first because each comparison with it is false, so std::min and std::max would
// both hand it through unchanged.
Float ClampPreference(Float value, const PreferenceRange& row) {
    if (std::isnan(value)) return row.def;
    value = std::min(value, row.max);
    return std::max(value, row.min);
}

// The result points into a constant table, so it stays valid for the whole run. An identifier in
// neither table gives null.
const PreferenceRange* FindPreferenceRange(Int32 id) {
    for (const PreferenceRange& row : kTable) {
        if (row.id == id) return &row;
    }
    for (const PreferenceRange& row : kGaugePositionRows) {
        if (row.id == id) return &row;
    }
    return nullptr;
}

// For a range of 100 to 300, pixel 150 gives 0.25 and pixel 350 gives 1. The comparison also keeps
// a zero width out of the division.
Float OverlayLayout::FractionX(Float px) const {
    return x_from < x_to ? std::clamp((px - x_from) / (x_to - x_from), 0.0, 1.0) : 0.0;
}

Float OverlayLayout::FractionY(Float py) const {
    return y_from < y_to ? std::clamp((py - y_from) / (y_to - y_from), 0.0, 1.0) : 0.0;
}

Float ProjectorPreferences::GetReal1000() {
    return Read(kPrefReal1000);
}
Float ProjectorPreferences::GetReal1001() {
    return Read(kPrefReal1001);
}
Float ProjectorPreferences::GetReal1010() {
    return Read(kPrefHandleIconSize);
}
Float ProjectorPreferences::GetReal1011() {
    return Read(kPrefIconSizeLimit);
}
Float ProjectorPreferences::GetReal1012() {
    return Read(kPrefOverlayOpacity);
}
Float ProjectorPreferences::GetReal1182() {
    return Read(kPrefOverlayPictureSize);
}
Float ProjectorPreferences::GetReal1183() {
    return Read(kPrefCardNameScale);
}
Float ProjectorPreferences::GaugeBarThickness() {
    return Read(kPrefGaugeBarThickness);
}
Float ProjectorPreferences::GaugeLengthFraction() {
    return Read(kPrefGaugeLengthFraction);
}
// Read already gives a finite number from 0 to 100, so the fallback 3 does not come into play
// here. A stored 2.6 gives 3.
Int32 ProjectorPreferences::GetCount1051() {
    return RoundStored(Read(kPrefOwnLightCount), 3);
}
bool ProjectorPreferences::GaugeOrientation() {
    return ReadBool(kPrefGaugeOrientation);
}
bool ProjectorPreferences::BeamFadeEnabled() {
    return ReadBool(kPrefBeamFadeEnabled);
}
bool ProjectorPreferences::GetFlag1050() {
    return ReadBool(kPrefCameraMapping);
}
bool ProjectorPreferences::UpdateCheckEnabled() {
    return ReadBool(kPrefUpdateCheck);
}
// The override of the calling thread comes first, and the container is then not read at all.
bool ProjectorPreferences::LensLossPreference() {
    if (t_lens_loss_override) return *t_lens_loss_override;
    return ReadBool(kPrefLensLoss);
}

// The previous answer is saved in the initialiser, before the body overwrites it, so scopes can
// nest: an inner one gives back the outer one's answer, and the outermost gives back the empty
// state. The object must be destroyed on the thread that made it, since the override belongs to
// the thread.
ScopedLensLossOverride::ScopedLensLossOverride(bool apply_loss) : previous_(t_lens_loss_override) {
    t_lens_loss_override = apply_loss;
}

ScopedLensLossOverride::~ScopedLensLossOverride() {
    t_lens_loss_override = previous_;
}

Filename ProjectorPreferences::GetFileName1180() {
    const auto prefs = GetWorldPluginData(kPreferencesId);
    return prefs ? prefs->GetFilename(kPrefOverlayPicture) : Filename();
}

// On false, x and y keep what the caller put there. One negative value is enough: a stored 0.5 and
// -1 counts as no position.
bool ProjectorPreferences::GaugePosition(Float& x, Float& y) {
    const auto prefs = GetWorldPluginData(kPreferencesId);
    const Float px = ReadRow(prefs.get(), kGaugePositionRows[0]);
    const Float py = ReadRow(prefs.get(), kGaugePositionRows[1]);
    if (px < 0.0 || py < 0.0) return false;
    x = px;
    y = py;
    return true;
}

cinema::OverlayPlacement ProjectorPreferences::OverlayPlacement() {
    return ReadPlacement(kPrefOverlayX, kPrefOverlayY, kPrefOverlayScale);
}

cinema::OverlayPlacement ProjectorPreferences::LumaLegendPlacement() {
    return ReadPlacement(kPrefLumaLegendX, kPrefLumaLegendY, kPrefLumaLegendScale);
}

Int32 ProjectorPreferences::GradientRevision() {
    return g_gradient_revision.load();
}
void ProjectorPreferences::BumpGradientRevision() {
    ++g_gradient_revision;
}

// A negative x clears the position by storing -1 for both, whatever y is. With a valid x, a
// negative y is stored too, and GaugePosition then still reports no position.
bool ProjectorPreferences::SetGaugePosition(Float x, Float y) {
    return EditPreferences([&](BaseContainer& prefs) {
        if (x < 0.0) {
            prefs.SetFloat(kPrefGaugePositionX, -1.0);
            prefs.SetFloat(kPrefGaugePositionY, -1.0);
        } else {
            prefs.SetFloat(kPrefGaugePositionX, std::clamp(x, -1.0, 1.0));
            prefs.SetFloat(kPrefGaugePositionY, std::clamp(y, -1.0, 1.0));
        }
    });
}

bool ProjectorPreferences::SetGaugeSize(Float length_fraction, Float bar_thickness) {
    return EditPreferences([&](BaseContainer& prefs) {
        prefs.SetFloat(
            kPrefGaugeLengthFraction,
            ClampPreference(RoundTo(length_fraction, 500.0), *FindPreferenceRange(kPrefGaugeLengthFraction)));
        prefs.SetFloat(kPrefGaugeBarThickness, ClampPreference(std::round(bar_thickness),
                                                               *FindPreferenceRange(kPrefGaugeBarThickness)));
    });
}

bool ProjectorPreferences::SetOverlayPlacement(const cinema::OverlayPlacement& placement) {
    return StorePreferenceClamped(kPrefOverlayX, kPrefOverlayY, kPrefOverlayScale, placement);
}

bool ProjectorPreferences::SetLumaLegendPlacement(const cinema::OverlayPlacement& placement) {
    return StorePreferenceClamped(kPrefLumaLegendX, kPrefLumaLegendY, kPrefLumaLegendScale, placement);
}

// Without a container both texts are passed on empty.
void ProjectorPreferences::ApplyNetworkSettings() {
    const auto prefs = GetWorldPluginData(kPreferencesId);
    const std::string proxy = prefs ? prefs->GetString(kPrefProxy).Utf8() : std::string();
    const std::string bundle = prefs ? prefs->GetFilename(kPrefCaBundle).Utf8() : std::string();
    common_ketra::ApplyNetworkPreferences(proxy, bundle);
}

void ProjectorPreferences::Save() {
    SaveWorldPreferences();
}

std::shared_ptr<const BaseContainer> EnsurePreferenceDefaults() {
    auto prefs = GetWorldPluginData(kPreferencesId);
    if (!prefs) {
        // Storing can fail, so the container is fetched again and tested instead of being taken as
        // made.
        SetWorldPluginData(kPreferencesId, BaseContainer(kPreferencesId));
        prefs = GetWorldPluginData(kPreferencesId);
        if (!prefs) return nullptr;
    }
    // Fetched again after the edit so that the caller gets the container with the defaults in it.
    // If the edit is refused, the container is returned without them, which the readers can
    // handle.
    if (MissesDefaults(*prefs) && EditWorldPluginData(kPreferencesId, FillDefaults)) {
        prefs = GetWorldPluginData(kPreferencesId);
    }
    return prefs;
}

// Making the container first lets a writer work before any preference has been stored.
bool EditPreferences(const std::function<void(BaseContainer&)>& edit) {
    if (!EnsurePreferenceDefaults()) return false;
    return EditWorldPluginData(kPreferencesId, edit);
}

// All three values go in with one edit. An identifier without a row is skipped while the others
// are still stored, and the answer does not show it. NaN passes through the rounding and becomes
// the row's default; a scale of 0.2 becomes 0.25.
bool StorePreferenceClamped(Int32 id_x, Int32 id_y, Int32 id_scale,
                            const cinema::OverlayPlacement& placement) {
    const std::array<std::pair<Int32, Float>, 3> values = {
        {{id_x, placement.x}, {id_y, placement.y}, {id_scale, placement.scale}}};
    return EditPreferences([&](BaseContainer& prefs) {
        for (const auto& [id, value] : values) {
            const PreferenceRange* row = FindPreferenceRange(id);
            if (!row) continue;
            prefs.SetFloat(id, ClampPreference(RoundTo(value, 1000.0), *row));
        }
    });
}

// Knots past the sixteenth are dropped, and the stored count is the reduced one. Knot colours are
// not stored. Entries left from an earlier, longer gradient stay in the container but are ignored,
// because loading stops at the count.
void StoreGradientKnots(BaseContainer& container, const Gradient& gradient) {
    const Int32 n = gradient.GetKnotCount();
    const Int32 stored = std::min(n, kMaxGradientKnots);
    container.SetFloat(kPrefGradientKnotCount, stored);
    for (Int32 i = 0; i < stored; ++i) {
        const GradientKnot knot = gradient.GetKnot(i);
        container.SetFloat(KnotId(i, 0), knot.pos);
        container.SetFloat(KnotId(i, 1), knot.brightness);
        container.SetFloat(KnotId(i, 2), knot.bias);
        container.SetFloat(KnotId(i, 3), knot.interpolation);
    }
}

// The tests come before the first change, so on false the gradient is as it was and the caller can
// put the default in.
bool LoadGradientKnots(const BaseContainer* container, Gradient* gradient) {
    if (!container || !gradient || !container->Contains(kPrefGradientKnotCount)) return false;
    const Int32 n = RoundStored(container->GetFloat(kPrefGradientKnotCount), 0);
    if (n <= 1) return false;
    gradient->SetData(kGradientPropertyMode, GeData(Int32(1)));
    // Emptied first, or the loaded knots would join those already there.
    gradient->FlushKnots();
    for (Int32 i = 0; i < std::min(n, kMaxGradientKnots); ++i) {
        GradientKnot knot;
        // The stored form has no colour, so each knot is white and its level comes from the
        // brightness alone.
        knot.col = Vector(1.0, 1.0, 1.0);
        knot.brightness = container->GetFloat(KnotId(i, 1), 1.0);
        knot.pos = container->GetFloat(KnotId(i, 0), 0.0);
        knot.bias = container->GetFloat(KnotId(i, 2), 0.5);
        knot.index = i;
        knot.interpolation = RoundStored(container->GetFloat(KnotId(i, 3), 0.0), 0);
        gradient->InsertKnot(knot);
    }
    return true;
}

// Places two knots, the fewest LoadGradientKnots accepts, so the default can be loaded back once
// stored. A null gradient is ignored, which lets callers pass the result of GetWritableGradient
// untested.
void DefaultBeamFadeGradient(Gradient* gradient) {
    if (!gradient) return;
    gradient->SetData(kGradientPropertyMode, GeData(Int32(1)));
    gradient->FlushKnots();
    gradient->InsertKnot({Vector(1.0, 1.0, 1.0), 0.27, 0.0, 0.2476, 0, 3});
    gradient->InsertKnot({Vector(0.0, 0.0, 0.0), 0.0, 0.66, 0.5, 1, 3});
}

void PreferenceGradient(GeData& value) {
    value = MakeGradientData();
    if (Gradient* gradient = GetWritableGradient(value)) {
        const auto prefs = GetWorldPluginData(kPreferencesId);
        if (!LoadGradientKnots(prefs.get(), gradient)) DefaultBeamFadeGradient(gradient);
        return;
    }
    // Reached when the first value gave no writable gradient. The second try may fail as well, so
    // a caller must still test the gradient it takes from the value.
    value = MakeGradientData();
    DefaultBeamFadeGradient(GetWritableGradient(value));
}

// A count below 2 is refused because the step divides by count - 1; five samples fall at 0, 0.25,
// 0.5, 0.75 and 1. Nothing is written to `out` on false. Only the x component of each sampled
// colour is used.
bool SampleBeamFadeRows(const BaseDocument* document, Float* out, Int32 count) {
    if (!out || count < 2) return false;
    GeData value;
    PreferenceGradient(value);
    const Gradient* gradient = GetGradient(value);
    if (!gradient) return false;
    const auto render = gradient->PrepareRenderData(GradientRenderContext{document});
    if (!render) return false;
    for (Int32 i = 0; i < count; ++i) {
        out[i] = std::clamp(render->CalcGradientPixel(Float(i) / Float(count - 1)).x, 0.0, 1.0);
    }
    return true;
}

// Packs the knots into a temporary container under the preference identifiers, so they pass
// through the same loading code as the stored gradient, with the same limit of 16. `out` is
// emptied only after the preparation has succeeded, so on false it keeps its content.
bool GradientKnots::Sample(const std::vector<Float>& positions, std::vector<Float>& out) const {
    BaseContainer temp;
    temp.SetFloat(kPrefGradientKnotCount, static_cast<Float>(knots.size()));
    for (std::size_t i = 0; i < knots.size() && i < static_cast<std::size_t>(kMaxGradientKnots); ++i) {
        for (Int32 j = 0; j < 4; ++j) temp.SetFloat(KnotId(static_cast<Int32>(i), j), knots[i][j]);
    }
    Gradient gradient;
    if (!LoadGradientKnots(&temp, &gradient)) return false;
    const auto render = gradient.PrepareRenderData(GradientRenderContext{GetActiveDocument()});
    if (!render) return false;
    out.clear();
    out.reserve(positions.size());
    for (const Float p : positions) out.push_back(std::clamp(render->CalcGradientPixel(p).x, 0.0, 1.0));
    return true;
}

}  // namespace cinema
