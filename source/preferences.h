// The user's preferences of the whole system, kept in the host's world container 1070099: a table of numeric
// preferences stored as reals with defaults and ranges, the stored gauge position, the beam-fade gradient
// stored knot by knot, two file names and the proxy text. Every reader and writer goes through here.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "host/container.h"
#include "host/gradient.h"
#include "host/string.h"
#include "host/types.h"

namespace cinema {

class BaseDocument;

// Identifier of the preferences page and of its world container.
inline constexpr Int32 kPreferencesId = 1070099;

// Preference identifiers.
enum PreferenceId : Int32 {
    kPrefReal1000 = 1000,
    kPrefReal1001 = 1001,
    kPrefHandleIconSize = 1010,
    kPrefIconSizeLimit = 1011,
    kPrefOverlayOpacity = 1012,
    kPrefGaugeOrientation = 1020,
    kPrefGaugeBarThickness = 1021,
    kPrefGaugeLengthFraction = 1022,
    kPrefGaugePositionX = 1023,
    kPrefGaugePositionY = 1024,
    kPrefResetPlacements = 1025,  // page button
    kPrefBeamFadeEnabled = 1030,
    kPrefBeamFadeGradient = 1031,  // page parameter of the gradient
    kPrefCameraMapping = 1050,
    kPrefOwnLightCount = 1051,
    kPrefOverlayX = 1060,
    kPrefOverlayY = 1061,
    kPrefOverlayScale = 1062,
    kPrefLumaLegendX = 1070,
    kPrefLumaLegendY = 1071,
    kPrefLumaLegendScale = 1072,
    kPrefUpdateCheck = 1090,
    kPrefGradientKnotCount = 1099,
    kPrefGradientKnotFirst =
        1100,  // knot i: 1100 + 4 i position, + 1 brightness, + 2 bias, + 3 interpolation
    kPrefLensLoss = 1170,
    kPrefOverlayPicture = 1180,
    kPrefOverlayPictureSize = 1182,
    kPrefCardNameScale = 1183,
    kPrefProxy = 1190,
    kPrefCaBundle = 1191,
    kPrefTestConnection = 1192,  // page button
};

inline constexpr Int32 kMaxGradientKnots = 16;

enum PreferenceKind : Int32 { kPreferenceReal = 0, kPreferenceInteger = 1, kPreferenceBool = 2 };

// One row of the preference table.
struct PreferenceRange {
    Int32 id;
    Float def;
    Float min;
    Float max;
    Int32 kind;
};

// The 21 table rows, in table order.
std::span<const PreferenceRange> PreferenceTable();
// The row of an identifier (the table rows and the gauge position 1023, 1024), or null.
const PreferenceRange* FindPreferenceRange(Int32 id);
// Clamped to the row's range (first the maximum, then the minimum); a value that is not a number gives the
// row's default.
Float ClampPreference(Float value, const PreferenceRange& row);

// Where a viewport overlay sits, as fractions of the free space it can move in, and its size factor.
struct OverlayPlacement {
    Float x = 0.0;
    Float y = 1.0;
    Float scale = 1.0;
};

// The free ranges of an overlay in the view, in pixels.
struct OverlayLayout {
    Float x_from = 0.0;
    Float x_to = 0.0;
    Float y_from = 0.0;
    Float y_to = 0.0;

    // (px - from) / (to - from) clamped to 0..1; 0 for an empty or reversed range.
    Float FractionX(Float px) const;
    Float FractionY(Float py) const;
};

// A gradient given as knots of four reals in storage order: position, brightness, bias, interpolation.
struct GradientKnots {
    std::vector<std::array<Float, 4>> knots;

    // Samples the gradient the knots make (prepared in the active document) at each position, clamped to
    // 0..1, into `out` (emptied first); false for fewer than two knots or a failed preparation.
    bool Sample(const std::vector<Float>& positions, std::vector<Float>& out) const;
};

class ProjectorPreferences {
public:
    static Float GetReal1000();
    static Float GetReal1001();
    static Float GetReal1010();
    static Float GetReal1011();
    static Float GetReal1012();
    static Float GetReal1182();
    static Float GetReal1183();
    static Float GaugeBarThickness();
    static Float GaugeLengthFraction();
    static Int32 GetCount1051();
    static bool GaugeOrientation();
    static bool BeamFadeEnabled();
    static bool GetFlag1050();
    static bool UpdateCheckEnabled();
    static bool LensLossPreference();
    static Filename GetFileName1180();
    // True, with both written, when neither stored value is negative (else the default placement).
    static bool GaugePosition(Float& x, Float& y);
    static cinema::OverlayPlacement OverlayPlacement();
    static cinema::OverlayPlacement LumaLegendPlacement();
    static Int32 GradientRevision();

    // Writers answer false when the preferences container cannot be had.
    static bool SetGaugePosition(Float x, Float y);
    static bool SetGaugeSize(Float length_fraction, Float bar_thickness);
    static bool SetOverlayPlacement(const cinema::OverlayPlacement& placement);
    static bool SetLumaLegendPlacement(const cinema::OverlayPlacement& placement);
    // Hands the proxy (1190) and the certificate bundle (1191) to the network configuration.
    static void ApplyNetworkSettings();
    // Asks the host to save its world preferences.
    static void Save();

    // Called by the preferences page each time it stores the gradient.
    static void BumpGradientRevision();
};

// For the scope, LensLossPreference answers `apply_loss` on this thread only (an evaluated optics case);
// other threads and the stored preferences are not touched. Restores this thread's previous answer on every
// way out.
class ScopedLensLossOverride {
public:
    explicit ScopedLensLossOverride(bool apply_loss);
    ~ScopedLensLossOverride();
    ScopedLensLossOverride(const ScopedLensLossOverride&) = delete;
    ScopedLensLossOverride& operator=(const ScopedLensLossOverride&) = delete;

private:
    std::optional<bool> previous_;
};

// Creates the world container when missing and fills in missing defaults; the container, or null.
std::shared_ptr<const BaseContainer> EnsurePreferenceDefaults();
// Edits the world container, made through EnsurePreferenceDefaults when missing; false when it cannot be had
// or the host refuses the edit.
bool EditPreferences(const std::function<void(BaseContainer&)>& edit);
// Rounds each value to the nearest 1/1000, clamps it to its row and stores it.
bool StorePreferenceClamped(Int32 id_x, Int32 id_y, Int32 id_scale,
                            const cinema::OverlayPlacement& placement);

void StoreGradientKnots(BaseContainer& container, const Gradient& gradient);
bool LoadGradientKnots(const BaseContainer* container, Gradient* gradient);
void DefaultBeamFadeGradient(Gradient* gradient);
// Fills the value with the stored gradient, or with the default gradient.
void PreferenceGradient(GeData& value);
// Samples the preference gradient, prepared in the document, at i / (count - 1) into out[0..count-1].
bool SampleBeamFadeRows(const BaseDocument* document, Float* out, Int32 count);

}  // namespace cinema
