// The gadget group "L8": throw-ratio number texts, axis ticks, the throw-ratio scale graduation and the
// image-ratio text.
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "json/json_int32.h"
#include "json/json_members.h"
#include "json/parity_dispatch.h"
#include "math/axis_ticks.h"
#include "math/number_text.h"
#include "ui/gui/am_gadgets.h"

namespace cinema {

namespace {

using nlohmann::json;

// Raises the JSON library's error when the key is missing or does not hold a number; there is no
// default.
double Number(const json& in, const char* key) {
    return in.at(key).get<double>();
}

// Goes through the function the GUIs draw with, so a replayed text cannot drift from a drawn one.
std::string Text(double value, int style, int decimals, bool trim) {
    return GadgetNumberText(value, style, decimals, trim).Utf8();
}

// A list input: null counts as empty, anything else but an array raises the JSON library's type error.
std::vector<json> ListOf(const json& value) {
    if (value.is_null()) return {};
    return value.get<std::vector<json>>();
}

struct Span {
    double lo;
    double hi;
};

// [lo, hi]: the second element is read first; a span that is not an array, or holds fewer than two elements,
// raises the JSON library's error.
Span ReadSpan(const json& span) {
    // The order decides the error of a doubly wrong span: ["a"] fails on the missing second
    // element, not on the type of the first.
    const double hi = span.at(1).get<double>();
    const double lo = span.at(0).get<double>();
    return {lo, hi};
}

json FormatThrowRatioAnswer(const json& in) {
    // The three names stand for the styles 1, 2 and 3 of GadgetNumberText. The gauge style 0 has
    // no name here, so asking for it ends in the error below.
    const std::string style = in.at("style").get<std::string>();
    const double tr = Number(in, "tr");
    std::string text;
    if (style == "Compact") {
        text = Text(tr, 1, 2, false);
    } else if (style == "Field") {
        text = Text(tr, 2, 2, false);
    } else if (style == "Fixed") {
        // A missing "trim" counts as false, but one that is present with another type, null
        // included, raises a type error.
        const bool trim = in.value("trim", false);
        const std::int32_t decimals = JsonInt32Or(in, "decimals", 2);
        text = Text(tr, 3, decimals, trim);
    } else {
        throw std::runtime_error("am_gadgets has no TR style " + style);
    }
    return {{"text", text}};
}

json TrScaleGraduationAnswer(const json& in) {
    // "hi" is read before "lo", so when both are missing the error is about "hi".
    const double hi = Number(in, "hi");
    const double lo = Number(in, "lo");
    return TrScaleGraduationJson(lo, hi);
}

json LogAxisTicksAnswer(const json& in) {
    const double hi = Number(in, "hi");
    const double lo = Number(in, "lo");
    return {{"ticks", common_ketra::LogAxisTicks(lo, hi)}};
}

json EvenAxisTicksAnswer(const json& in) {
    // Unlike the two functions above, "lo" is read first here, which matters for the error when
    // both are missing.
    const double lo = Number(in, "lo");
    const double hi = Number(in, "hi");
    const common_ketra::AxisTicks even = common_ketra::EvenAxisTicks(lo, hi);
    json out = {{"ticks", even.ticks}, {"step", even.step}};
    // The decimals come from the throw-ratio graduation and are given only for spans up to a
    // factor of 3: 1..3 has the member, 1..3.1 does not.
    if (hi <= 3.0 * lo) out["decimals"] = TrScaleGraduationJson(lo, hi).at("step_decimals");
    return out;
}

json InfoSheetRatioAnswer(const json& in) {
    // The vertical values are read before the horizontal ones, while InfoSheetRatioText takes the
    // horizontal ones first; keep the two orders apart when editing.
    const std::int32_t matrix_v = JsonToInt32(in.at("matrix_v"));
    const std::int32_t matrix_h = JsonToInt32(in.at("matrix_h"));
    const double ratio_v = Number(in, "ratio_v");
    const double ratio_h = Number(in, "ratio_h");
    return {{"text", InfoSheetRatioText(ratio_h, ratio_v, matrix_h, matrix_v).Utf8()}};
}

// Answers many spans and values at once. Entry i of "graduation" and of "log_ticks" belongs to
// span i, and entry i of "texts" to value i. A null list gives an empty array, but the keys
// themselves must be present.
json GridAnswer(const json& in) {
    json graduation = json::array();
    for (const json& span : ListOf(in.at("spans"))) {
        const Span s = ReadSpan(span);
        graduation.push_back(TrScaleGraduationJson(s.lo, s.hi));
    }
    json log_ticks = json::array();
    // A second pass over the same spans: all graduations are done before the first logarithmic
    // ticks, so a malformed span raises in the first pass.
    for (const json& span : ListOf(in.at("spans"))) {
        const Span s = ReadSpan(span);
        log_ticks.push_back(common_ketra::LogAxisTicks(s.lo, s.hi));
    }
    json texts = json::array();
    for (const json& value : ListOf(in.at("trs"))) {
        const double tr = value.get<double>();
        json fixed = json::array();
        for (int decimals = 0; decimals <= 4; ++decimals) {
            // The position is the number of decimals and each entry is the pair untrimmed,
            // trimmed: fixed[2][1] is the trimmed text with two decimals.
            fixed.push_back(json::array({Text(tr, 3, decimals, false), Text(tr, 3, decimals, true)}));
        }
        json::object_t text;
        AddJsonMember(text, "compact", Text(tr, 1, 2, false));
        AddJsonMember(text, "field", Text(tr, 2, 2, false));
        AddJsonMember(text, "fixed", std::move(fixed));
        texts.push_back(std::move(text));
    }
    json::object_t answer;
    AddJsonMember(answer, "graduation", std::move(graduation));
    AddJsonMember(answer, "log_ticks", std::move(log_ticks));
    AddJsonMember(answer, "texts", std::move(texts));
    return json(std::move(answer));
}

// The names callers use; the order of the entries carries no meaning as long as the names differ.
constexpr ParityEngineFunction kL8Functions[] = {
    {"Grid", GridAnswer},
    {"LogAxisTicks", LogAxisTicksAnswer},
    {"EvenAxisTicks", EvenAxisTicksAnswer},
    {"InfoSheetRatio", InfoSheetRatioAnswer},
    {"FormatThrowRatio", FormatThrowRatioAnswer},
    {"TrScaleGraduation", TrScaleGraduationAnswer},
};

}  // namespace

String GadgetNumberText(double value, int style, int decimals, bool trim) {
    return String(common_ketra::FormatThrowRatio(value, static_cast<std::int32_t>(style), decimals, trim));
}

String TrScaleTickLabel(const common_ketra::AxisTicks& graduation, double tick, bool end) {
    // A step of 0 or less marks a logarithmic axis, whose ticks share no step and hence no number
    // of decimals.
    if (graduation.step <= 0.0) return GadgetNumberText(tick, 1, 2, false);
    // With 1 decimal in the graduation, an inner tick is written with 1 and an end tick with 2,
    // then trimmed.
    return end ? GadgetNumberText(tick, 3, graduation.decimals + 1, true)
               : GadgetNumberText(tick, 3, graduation.decimals, false);
}

json TrScaleGraduationJson(double lo, double hi) {
    const common_ketra::AxisTicks graduation = common_ketra::TrScaleGraduation(lo, hi);
    const std::vector<double>& ticks = graduation.ticks;
    json labels = json::array();
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        // The first and the last tick count as ends; a single tick is both. Labels stay parallel
        // to the ticks, and an axis without ticks gives an empty list.
        labels.push_back(TrScaleTickLabel(graduation, ticks[i], i == 0 || i + 1 == ticks.size()).Utf8());
    }
    json::object_t answer;
    AddJsonMember(answer, "even_step", graduation.step);
    AddJsonMember(answer, "labels", std::move(labels));
    AddJsonMember(answer, "step_decimals", graduation.decimals);
    AddJsonMember(answer, "ticks", ticks);
    return json(std::move(answer));
}

String InfoSheetRatioText(double ratio_h, double ratio_v, int matrix_h, int matrix_v) {
    const auto [w, h] = common_ketra::ReduceImageRatio(ratio_h, ratio_v, matrix_h, matrix_v, true);
    // A side of 0 or less means that no ratio could be formed, and the caller gets an empty text
    // instead of something like "0/9".
    if (w <= 0 || h <= 0) return String();
    return String(std::to_string(w) + "/" + std::to_string(h));
}

json& GadgetL8Function(json& output, const std::string& name, const json& input) {
    // The assignment happens after the answer is finished, so when an error is raised the previous
    // output is still there.
    output = AnswerByName(kL8Functions, name, input, "am_gadgets: no L8 function ");
    return output;
}

}  // namespace cinema
