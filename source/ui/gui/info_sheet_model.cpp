/*
 * Turns a catalogue description of a projector and lens into the title, frame line and caption /
 * value sections of the datasheet, and answers the same content as JSON. BuildInfoSheetModel looks
 * up the description, then appends the sections in a fixed order; the formatters above it turn
 * missing numbers into empty strings, which a cell carries as "no value". The JSON entry point
 * finds a function by name, fills a new model from the input and runs the same builder. The inputs
 * have to be set and old sections cleared before a build, because sections are appended.
 */
#include "ui/gui/info_sheet_model.h"

#include <string>

#include "db/catalogue_json.h"
#include "json/json_int32.h"
#include "json/parity_dispatch.h"
#include "math/accessory_choices.h"
#include "math/number_text.h"
#include "ui/gui/am_gadgets.h"

namespace cinema {

namespace {

using common_ketra::FormatFixed;
using common_ketra::ProjectorDescription;
using nlohmann::json;

// Marks a missing part inside a pair or triple; a value that is missing as a whole stays empty
// instead.
inline constexpr const char* kNotGiven = "N.C";

// A number printed with `decimals` and `suffix` when it is given (not negative), else empty.
std::string Single(double value, int decimals, const char* suffix = "") {
    // Zero counts as given, so a loss of 0 prints as "0.0 %". A NaN fails the comparison and gives
    // an empty string.
    return value >= 0.0 ? FormatFixed(value, decimals) + suffix : std::string();
}

// A count printed when it is at least 1, else empty.
std::string Count(std::int32_t value) {
    return value >= 1 ? std::to_string(value) : std::string();
}

// "a / b" when at least one is given, the missing one "N.C"; empty when both are missing.
std::string Pair(const std::string& a, const std::string& b) {
    if (a.empty() && b.empty()) return std::string();
    // "1200" with an empty second part becomes "1200 / N.C".
    return (a.empty() ? kNotGiven : a) + " / " + (b.empty() ? kNotGiven : b);
}

// The suffix goes to each given half: 30 and -1 with " deg" become "30 deg / N.C".
std::string NumberPair(double a, double b, int decimals, const char* suffix = "") {
    return Pair(Single(a, decimals, suffix), Single(b, decimals, suffix));
}

void AddCell(InfoSheetSection& section, const char* caption, const std::string& value) {
    section.cells.push_back({String(caption), String(value)});
}

std::string Resolution(const ProjectorDescription& d) {
    if (d.resolution_h <= 0 || d.resolution_v <= 0) return std::string();
    return std::to_string(d.resolution_h) + " x " + std::to_string(d.resolution_v);
}

std::string Dimensions(const ProjectorDescription& d) {
    if (!(d.width > 0.0 || d.height > 0.0 || d.depth > 0.0)) return std::string();
    return FormatFixed(d.width, 3) + " x " + FormatFixed(d.height, 3) + " x " + FormatFixed(d.depth, 3) +
           " m";
}

std::string Power(const ProjectorDescription& d) {
    if (d.power_strike < 0.0 && d.power_normal < 0.0 && d.power_eco < 0.0) return std::string();
    const auto part = [](double watts) {
        return watts >= 0.0 ? FormatFixed(watts, 0) : std::string(kNotGiven);
    };
    // The unit stands once, after the triple: -1, 800 and -1 give "N.C / 800 / N.C W".
    return part(d.power_strike) + " / " + part(d.power_normal) + " / " + part(d.power_eco) + " W";
}

std::string LightLoss(const ProjectorDescription& d) {
    // Equal losses collapse into one figure: 20 and 20 print "20.0 %", while 10 and 20 print "10.0
    // % / 20.0 %". Two missing losses are equal as well, but the first test sends them on to
    // NumberPair, which gives an empty string.
    if (d.light_loss_wide >= 0.0 && d.light_loss_wide == d.light_loss_tele) {
        return Single(d.light_loss_wide, 1, " %");
    }
    return NumberPair(d.light_loss_wide, d.light_loss_tele, 1, " %");
}

// The lens light loss at the live throw ratio, interpolated over the commercial range.
std::string LossAtCurrentThrow(const ProjectorDescription& d, const InfoSheetModel& model) {
    // Comes before the ratio is looked at, because with differing projectors the stored ratio
    // belongs to only one of them.
    if (model.live_several) return "Multiple";
    const double t = model.live_throw_ratio;
    // Written as a negated comparison so that a NaN ratio is turned away together with zero and
    // negative ones.
    if (!d.relation_found || !(t > 0.0)) return std::string();
    const double wide = d.light_loss_wide;
    const double tele = d.light_loss_tele;
    const double lo = d.commercial_min;
    const double hi = d.commercial_max;
    double loss = 0.0;
    if (wide >= 0.0 && tele >= 0.0) {
        // The test on the range comes first and keeps the division below from meeting a zero
        // width; a collapsed range answers the wide loss.
        if (hi <= lo || t <= lo) {
            loss = wide;
        } else if (t >= hi) {
            loss = tele;
        } else {
            // With losses of 10 and 20 over a range of 1.0 to 2.0, a ratio of 1.25 gives 10 + 10 *
            // 0.25 / 1.0 = 12.5, printed as "12.5 %".
            loss = wide + (tele - wide) * (t - lo) / (hi - lo);
        }
    } else if (wide >= 0.0) {
        // With only one end known there is nothing to interpolate, so that loss holds for the
        // whole range.
        loss = wide;
    } else if (tele >= 0.0) {
        loss = tele;
    } else {
        return std::string();
    }
    return FormatFixed(loss, 1) + " %";
}

std::string ThrowRatioRange(const ProjectorDescription& d) {
    if (!d.relation_found || !(d.commercial_max > 0.0)) return std::string();
    const std::string hi =
        common_ketra::FormatThrowRatio(d.commercial_max, common_ketra::ThrowRatioTextStyle::Field);
    // A missing minimum, or one equal to the maximum, leaves a single figure instead of a range.
    if (d.commercial_min > 0.0 && d.commercial_min != d.commercial_max) {
        return common_ketra::FormatThrowRatio(d.commercial_min, common_ketra::ThrowRatioTextStyle::Field) +
               " - " + hi;
    }
    return hi;
}

InfoSheetSection Imaging(const ProjectorDescription& d) {
    InfoSheetSection s{String("IMAGING"), {}};
    AddCell(s, "CHIP TECHNOLOGY", d.chip_technology);
    AddCell(s, "LAMP TYPE", d.lamp_type);
    // quad_pixel_on chooses this caption, while the separate has_quad_pixel fills the Yes / No
    // cell at the end of the section.
    AddCell(s, d.quad_pixel_on ? "ENHANCED RESOLUTION" : "NATIVE RESOLUTION", Resolution(d));
    AddCell(s, "IMAGE RATIO",
            InfoSheetRatioText(d.image_ratio_h, d.image_ratio_v, d.matrix_h, d.matrix_v).Utf8());
    AddCell(s, "CHIP SIZE", Single(d.chip_size_d, 2, " in"));
    AddCell(s, "REFRESH RATE", Single(d.refresh_rate, 0, " Hz"));
    AddCell(s, "CONTRAST", d.contrast_ratio >= 1 ? std::to_string(d.contrast_ratio) + ":1" : std::string());
    AddCell(s, "QUAD PIXEL DRIVE", d.has_quad_pixel ? "Yes" : "No");
    return s;
}

InfoSheetSection Luminosity(const ProjectorDescription& d) {
    InfoSheetSection s{String("LUMINOSITY"), {}};
    AddCell(s, "CENTER LUMENS", std::string());
    AddCell(s, "NORMAL (ISO / ANSI)", NumberPair(d.lumens_normal_iso, d.lumens_normal_ansi, 0));
    AddCell(s, "ECO (ISO / ANSI)", NumberPair(d.lumens_eco_iso, d.lumens_eco_ansi, 0));
    return s;
}

InfoSheetSection Physical(const ProjectorDescription& d, const common_ketra::FittedFrame* frame) {
    InfoSheetSection s{String("PHYSICAL AND ELECTRICAL"), {}};
    AddCell(s, "DIMENSIONS (W x H x D)", Dimensions(d));
    AddCell(s, "WEIGHT", Single(d.weight, 1, " kg"));
    AddCell(s, "CHASSIS COLOUR", d.chassis_color);
    AddCell(s, "LENS MOUNTING", d.lens_mounting);
    AddCell(s, "POWER (STRIKE / NORMAL / ECO)", Power(d));
    AddCell(s, "MAX TILT (V / H)", NumberPair(d.vertical_inclination, d.horizontal_inclination, 0, " deg"));
    AddCell(s, "STACK MAX WITH NO FRAME", Count(d.stack_max));
    // The pointer is set only for a frame resolved from the catalogue, so a custom frame adds no
    // stacking limits. The extra cell makes 8 instead of 7, which still takes four rows.
    if (frame) {
        AddCell(s, "WITH FRAME (TABLE / CEILING)",
                Pair(Count(frame->stack_max_table), Count(frame->stack_max_ceiling)));
    }
    return s;
}

InfoSheetSection Lens(const ProjectorDescription& d, const InfoSheetModel& model) {
    InfoSheetSection s{String("LENS"), {}};
    // The two cells are kept without values, so the section still appears when no lens is found.
    if (!d.lens_found) {
        AddCell(s, "MODEL", std::string());
        AddCell(s, "REFERENCE", std::string());
        return s;
    }
    AddCell(s, "MODEL", d.lens_label.empty() ? d.lens_model_3d_name : d.lens_label);
    AddCell(s, "REFERENCE", d.lens_ref);
    AddCell(s, "TYPE", d.lens_type);
    AddCell(s, "F-VALUE", NumberPair(d.min_f_value, d.max_f_value, 1));
    // The preference decides over both loss cells, so the section has 7 cells or 5, which is 4
    // rows or 3. Switching it therefore changes the panel's height.
    if (model.loss_shown) {
        AddCell(s, "LIGHT LOSS (WIDE / TELE)", LightLoss(d));
        AddCell(s, "AT CURRENT THROW", LossAtCurrentThrow(d, model));
    }
    AddCell(s, "THROW RATIO", ThrowRatioRange(d));
    return s;
}

std::string Title(const ProjectorDescription& d, std::int32_t id) {
    if (!d.label.empty()) return d.label;
    if (!d.model_3d_name.empty()) return d.model_3d_name;
    // The last resort uses the id, so a found projector has a title even when the catalogue holds
    // no name for it.
    return "Reference " + std::to_string(id);
}

std::string Subtitle(const ProjectorDescription& d) {
    if (!d.brand.empty() && !d.series.empty()) return d.brand + " - " + d.series;
    // A single known part stands without the dash; with both missing the subtitle is empty.
    return d.brand.empty() ? d.series : d.brand;
}

// The frame line; answers the catalogue frame when one was resolved.
bool ResolveFrameLine(InfoSheetModel& model, const common_ketra::ProjectorDatabase& catalogue,
                      common_ketra::FittedFrame& frame) {
    // A custom frame fills the line but answers false, because there is no catalogue record to
    // take stacking limits from.
    if (model.frame_id == -1) {
        model.frame = String("Frame");
        model.frame_ref = String("Custom Frame");
        return false;
    }
    if (model.frame_id <= 0) return false;
    // The output is written even when the answer turns out false, so the caller may use it only
    // after true.
    frame = common_ketra::ResolveFrameOfChoice(catalogue, model.id_projector, 0, model.frame_id);
    if (!frame.has_frame) return false;
    const common_ketra::AccessoryRecord* accessory = catalogue.FindAccessory(frame.id_accessory);
    // Checked before the strings are set, so a failed lookup leaves both of them empty.
    if (!accessory) return false;
    model.frame = String("Frame");
    model.frame_ref = String(accessory->Ref.empty() ? accessory->Label : accessory->Ref);
    return true;
}

// The catalogue is not needed here; the parameter is present so that the function fits the table's
// signature.
json ParseIdAnswer(const json& in, const common_ketra::ProjectorDatabase*) {
    return common_ketra::ParseId(in.at("text").get<std::string>());
}

json InfoSheetAnswer(const json& in, const common_ketra::ProjectorDatabase* catalogue) {
    InfoSheetModel model;
    model.quad_pixel = in.value("quad_pixel", false);
    model.live_several = in.value("live_several", false);
    model.live_throw_ratio = in.value("live_tr", 0.0);
    model.loss_shown = in.value("loss_shown", false);
    model.frame_id = JsonInt32Or(in, "frame_ref", 0);
    model.id_lens = JsonInt32Or(in, "id_lens", 0);
    // The projector id is the one required entry, as at() throws when it is missing; the entries
    // above fall back to defaults.
    model.id_projector = JsonToInt32(in.at("id_projector"));
    // Without a positive id or a catalogue the builder is skipped, and the answer has no sections
    // and the model's default empty_reason.
    if (model.id_projector > 0 && catalogue) BuildInfoSheetModel(model, *catalogue);
    return InfoSheetModelJson(model);
}

// Pairs a request name with its handler. The handlers share one signature, so the table can be a
// constant array of plain function pointers.
struct L12Function {
    std::string_view name;
    json (*answer)(const json& input, const common_ketra::ProjectorDatabase* catalogue);
};

constexpr L12Function kL12Functions[] = {
    {"ParseId", ParseIdAnswer},
    {"InfoSheet", InfoSheetAnswer},
};

}  // namespace

// The inputs are left alone, which lets the panel set the ids first and clear the old content
// afterwards.
void InfoSheetModel::ClearContent() {
    sections.clear();
    title = subtitle = frame = frame_ref = String();
    empty_reason = String(kNoModelSelected);
}

void BuildInfoSheetModel(InfoSheetModel& model, const common_ketra::ProjectorDatabase& catalogue) {
    const ProjectorDescription d =
        catalogue.DescribeProjector(model.id_projector, model.id_lens, model.quad_pixel);
    if (!d.found) {
        // An unknown id ends here with no title or sections, so the panel shows this reason, for
        // example "Model 42 is not in this database."
        model.empty_reason =
            String("Model " + std::to_string(model.id_projector) + " is not in this database.");
        return;
    }
    model.title = String(Title(d, model.id_projector));
    model.subtitle = String(Subtitle(d));
    common_ketra::FittedFrame frame;
    const bool catalogue_frame = ResolveFrameLine(model, catalogue, frame);
    model.sections.push_back(Imaging(d));
    model.sections.push_back(Luminosity(d));
    // The section only copies text out of the frame, so passing the address of a local is enough.
    model.sections.push_back(Physical(d, catalogue_frame ? &frame : nullptr));
    model.sections.push_back(Lens(d, model));
}

json InfoSheetModelJson(const InfoSheetModel& model) {
    // Started as an explicit array so that a model without sections answers [] and not null.
    json sections = json::array();
    for (const InfoSheetSection& section : model.sections) {
        json cells = json::array();
        for (const InfoSheetCell& cell : section.cells) {
            cells.push_back(json::array({cell.caption.Utf8(), cell.value.Utf8()}));
        }
        // The JSON library reads a list of pairs that each begin with a string as an object, which
        // gives the two named members.
        sections.push_back({{"caption", section.caption.Utf8()}, {"cells", cells}});
    }
    return {{"sections", sections},
            {"title", model.title.Utf8()},
            {"subtitle", model.subtitle.Utf8()},
            {"frame", model.frame.Utf8()},
            {"frame_ref", model.frame_ref.Utf8()},
            {"empty_reason", model.empty_reason.Utf8()}};
}

json& GadgetInfoSheetModel(json& output, const std::string& name, const json& input,
                           const common_ketra::ProjectorDatabase* catalogue) {
    const L12Function& function =
        EntryByName(std::span<const L12Function>(kL12Functions), name, "am_gadgets: no L12 function ");
    // The answer is stored in the caller's object, and the returned reference is that same object.
    output = function.answer(input, catalogue);
    return output;
}

}  // namespace cinema
