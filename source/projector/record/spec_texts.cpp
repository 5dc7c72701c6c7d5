/*
 * Turns catalogue values into the texts of two displays: a list of label and value lines for the
 * spec card, and string parameters in the projector's container for the Info tab. Both ask the
 * catalogue for one description of the model and format it field by field. They differ in how they
 * show a missing value: the card keeps the line with an empty text, while the tab writes a dash.
 * The small formatters return an empty string or a dash accordingly, so check which one a caller
 * expects before exchanging them.
 */
#include "projector/record/spec_texts.h"

#include <cmath>
#include <string>

#include "math/frame_choice.h"
#include "math/number_text.h"
#include "projector/record/projector_params.h"
#include "projector/record/row_state.h"

namespace cinema {

namespace {

using common_ketra::FormatFixed;

constexpr const char* kDash = "-";
// Stands for the missing half of a pair whose other half is known; a pair with both halves missing
// has no such text.
constexpr const char* kNotCommunicated = "N.C";

std::string Fixed(double value, int decimals) {
    return FormatFixed(value, decimals);
}

// The card's values of an empty cell stay empty; the Info tab shows "-".
std::string OrDash(std::string text) {
    return text.empty() ? std::string(kDash) : text;
}

// Overwrites the listed parameters, so that no text of an earlier model stays behind. A parameter
// that InfoTab fills must be in kInfoTabParameters too, or a reset leaves its old text standing.
void ResetInfoTab(BaseContainer& container) {
    for (const Int32 id : kInfoTabParameters) container.SetString(id, String(kDash));
}

// A limit below 1 counts as unknown: table 3 and ceiling -1 give "3 / N.C", and two unknown limits
// give an empty text.
String FrameStackLimits(const common_ketra::AccessoryFrameRow& frame) {
    const std::string table = FormatPositiveInt(frame.StackMaxTableMount, "").Utf8();
    const std::string ceiling = FormatPositiveInt(frame.StackMaxCeilingMount, "").Utf8();
    if (table.empty() && ceiling.empty()) return String();
    return String((table.empty() ? std::string(kNotCommunicated) : table) + " / " +
                  (ceiling.empty() ? std::string(kNotCommunicated) : ceiling));
}

}  // namespace

String TextOrDash(std::string_view text) {
    return String(text.empty() ? std::string_view(kDash) : text);
}

// One positive value is enough to show both, so 10000 and 0 give "10000 / 0 lm"; the dash appears
// when neither is above 0.
String FormatLumensPair(double a, double b) {
    if (a <= 0.0 && b <= 0.0) return String(kDash);
    return String(Fixed(a, 0) + " / " + Fixed(b, 0) + " lm");
}

// Zero is a real value here and is printed; a negative number marks an unknown one and gives an
// empty text.
String FormatNonNegative(double value, int decimals, std::string_view suffix) {
    if (value < 0.0) return String();
    return String(Fixed(value, decimals) + std::string(suffix));
}

// Here 0 counts as unknown as well, unlike in FormatNonNegative: 2000 with ":1" gives "2000:1",
// and 0 gives an empty text.
String FormatPositiveInt(Int32 value, std::string_view suffix) {
    if (value < 1) return String();
    return String(std::to_string(value) + std::string(suffix));
}

// The suffix follows a complete pair only: 10000 and 9000 with " lm" give "10000 / 9000 lm", while
// 10000 and -1 give "10000 / N.C".
String FormatIsoAnsiPair(double iso, double ansi, std::string_view suffix) {
    const std::string i = FormatNonNegative(iso, 0, "").Utf8();
    const std::string a = FormatNonNegative(ansi, 0, "").Utf8();
    if (i.empty() && a.empty()) return String();
    if (!i.empty() && !a.empty()) return String(i + " / " + a + std::string(suffix));
    if (!i.empty()) return String(i + " / " + kNotCommunicated);
    return String(std::string(kNotCommunicated) + " / " + a);
}

String FormatImageRatioString(double ratio_h, double ratio_v, Int32 matrix_h, Int32 matrix_v) {
    const std::string text = common_ketra::FormatImageRatio(ratio_h, ratio_v, matrix_h, matrix_v, true);
    return String(text.empty() ? std::string(kDash) : text);
}

std::string FormatThrowRatioString(double throw_ratio) {
    // Through the host's string type, as the texts the host shows.
    return ContainerStringToStd(String(
        common_ketra::FormatThrowRatio(throw_ratio, common_ketra::ThrowRatioTextStyle::Gauge, 2, false)));
}

bool SpecCard(const common_ketra::ProjectorDatabase* database, Int32 projector_id, Int32 frame_choice,
              std::vector<SpecCardLine>& lines) {
    // Cleared before the checks, so a false answer comes with an empty list and not with the lines
    // of an earlier projector.
    lines.clear();
    if (projector_id < 1 || !database) return false;
    // Lens 0 and no quad pixel: the card describes the model itself, whatever lens the object has.
    const common_ketra::ProjectorDescription d = database->DescribeProjector(projector_id, 0, false);
    if (!d.found) return false;
    const auto add = [&lines](const char* label, String value) {
        lines.push_back({String(label), std::move(value)});
    };

    add("RESOLUTION", d.matrix_h > 0 && d.matrix_v > 0
                          ? String(std::to_string(d.matrix_h) + " x " + std::to_string(d.matrix_v))
                          : String());
    // Both sides must be above 0, which also keeps the division valid; 16 and 10 give "1.60:1".
    add("RATIO", d.image_ratio_h > 0.0 && d.image_ratio_v > 0.0
                     ? String(Fixed(d.image_ratio_h / d.image_ratio_v, 2) + ":1")
                     : String());
    add("CHIP", String(d.chip_technology));
    add("LUMENS (ISO / ANSI)", FormatIsoAnsiPair(d.lumens_normal_iso, d.lumens_normal_ansi, " lm"));
    add("ECO (ISO / ANSI)", FormatIsoAnsiPair(d.lumens_eco_iso, d.lumens_eco_ansi, " lm"));
    add("CONTRAST", FormatPositiveInt(d.contrast_ratio, ":1"));
    add("WEIGHT", FormatNonNegative(d.weight, 1, " kg"));
    add("POWER", FormatNonNegative(d.power_normal, 0, " W"));
    add("REFRESH", FormatNonNegative(d.refresh_rate, 0, " Hz"));
    add("MAX STACK", FormatPositiveInt(d.stack_max, ""));
    add("TILT", FormatNonNegative(d.vertical_inclination, 0, " deg"));
    // The catalogue keeps body sizes in metres; the card's label promises centimetres.
    add("SIZE (CM)", d.width > 0.0 && d.height > 0.0 && d.depth > 0.0
                         ? String(Fixed(d.width * 100.0, 0) + " x " + Fixed(d.height * 100.0, 0) + " x " +
                                  Fixed(d.depth * 100.0, 0))
                         : String());

    // A catalogue frame is coded as 1000 + IdAccessory, so choice 1042 means accessory 42. The
    // custom frame, choice 1, has no accessory id and is handled in the other branch; with no
    // frame chosen the card ends at the size line.
    const Int32 accessory = common_ketra::AccessoryIdFromFrameChoice(frame_choice);
    if (accessory > 0) {
        const common_ketra::ProjectorFrame frame = database->FindProjectorFrame(projector_id, accessory);
        // Both records are needed: without the accessory there is no name, and without the frame
        // row no stack limits. If either is missing, both lines are left out. The name shown is
        // the Ref, with the Label as the substitute.
        if (frame.accessory && frame.frame) {
            add("FRAME",
                String(frame.accessory->Ref.empty() ? frame.accessory->Label : frame.accessory->Ref));
            add("STACK WITH FRAME (TABLE / CEILING)", FrameStackLimits(*frame.frame));
        }
    } else if (frame_choice == 1) {
        add("FRAME", String("Custom Frame"));
    }
    return true;
}

void InfoTab(BaseContainer& container, const common_ketra::ProjectorDatabase* database) {
    const Int32 model = container.GetInt32(kProjectorModel);
    // The kind is tested beside the model because a custom projector's container can still hold a
    // catalogue model number, whose data must not be shown.
    if (IsCustomProjector(&container) || model < 1 || !database) {
        ResetInfoTab(container);
        return;
    }
    // Unlike the card, the tab describes the object's own setup, so its lens and quad-pixel choice
    // go into the query.
    const common_ketra::ProjectorDescription d = database->DescribeProjector(
        model, container.GetInt32(kProjectorLens), container.GetBool(kProjectorQuadPixel));
    if (!d.found) {
        ResetInfoTab(container);
        return;
    }
    const auto set = [&container](Int32 id, const std::string& text) {
        container.SetString(id, String(OrDash(text)));
    };
    // For texts whose formatter already puts in the dash; they need no OrDash.
    const auto set_string = [&container](Int32 id, const String& text) { container.SetString(id, text); };

    set(6010, d.brand);
    set(6011, d.display_name);
    set(6012, d.ref);
    set(6020, d.chip_technology);
    set(6021, d.lamp_type);
    // A matrix of 1920 x 1200 with a quad resolution of 3840 x 2400 gives "1920 x 1200 -> 3840 x
    // 2400 (XPR)". With a matrix side below 1 the text stays empty and shows as a dash, whatever
    // the quad resolution.
    std::string resolution;
    if (d.matrix_h >= 1 && d.matrix_v >= 1) {
        resolution = std::to_string(d.matrix_h) + " x " + std::to_string(d.matrix_v);
        if (d.quad_resolution_h > 0) {
            resolution += " -> " + std::to_string(d.quad_resolution_h) + " x " +
                          std::to_string(d.quad_resolution_v) + " (XPR)";
        }
    }
    set(6022, resolution);
    set_string(6023, FormatImageRatioString(d.image_ratio_h, d.image_ratio_v, d.matrix_h, d.matrix_v));
    set(6024, d.has_quad_pixel ? "Yes" : "No");
    set(6025, d.chip_size_d > 0.0 || d.chip_size_l > 0.0
                  ? Fixed(d.chip_size_d, 2) + "\" diag / " + Fixed(d.chip_size_l, 2) + "\""
                  : std::string());
    set(6026, d.refresh_rate > 0.0 ? Fixed(d.refresh_rate, 0) + " Hz" : std::string());
    set(6027, d.contrast_ratio >= 1 ? std::to_string(d.contrast_ratio) + ":1" : std::string());
    set_string(6030, FormatLumensPair(d.lumens_normal_iso, d.lumens_normal_ansi));
    set_string(6031, FormatLumensPair(d.lumens_eco_iso, d.lumens_eco_ansi));
    set(6040, d.width > 0.0 || d.height > 0.0 || d.depth > 0.0
                  ? Fixed(d.width, 3) + " x " + Fixed(d.height, 3) + " x " + Fixed(d.depth, 3) + " m"
                  : std::string());
    set(6041, d.weight > 0.0 ? Fixed(d.weight, 1) + " kg" : std::string());
    set(6042, d.chassis_color);
    set(6043, d.lens_mounting);
    set(6044, d.power_normal > 0.0 || d.power_eco > 0.0 || d.power_strike > 0.0
                  ? Fixed(d.power_normal, 0) + " / " + Fixed(d.power_eco, 0) + " / " +
                        Fixed(d.power_strike, 0) + " W"
                  : std::string());
    // A NaN differs from 0 too.
    const bool tilted = !(d.vertical_inclination == 0.0) || !(d.horizontal_inclination == 0.0);
    set(6045, tilted ? Fixed(d.vertical_inclination, 0) + "\u00b0 / " + Fixed(d.horizontal_inclination, 0) +
                           "\u00b0"
                     : std::string());
    set(6046, d.stack_max >= 1 ? std::to_string(d.stack_max) : std::string());
    if (d.lens_found) {
        set(6050, d.lens_ref);
        set(6051, d.lens_display_name);
        set(6052, d.lens_type);
        // Appended piece by piece: a literal put before a temporary string trips a false -Wrestrict.
        std::string f_values;
        // One positive value is enough to show the range; 1.7 and 2.5 give "F1.7 - F2.5".
        if (d.min_f_value > 0.0 || d.max_f_value > 0.0) {
            f_values = "F";
            f_values += Fixed(d.min_f_value, 1);
            f_values += " - F";
            f_values += Fixed(d.max_f_value, 1);
        }
        set(6053, f_values);
    } else {
        // Written even without a lens, so that the texts of a lens shown before turn into dashes.
        for (const Int32 id : {6050, 6051, 6052, 6053}) set(id, std::string());
    }
}

}  // namespace cinema
