/*
 * Answers an accessory function by name, either on a temporary catalogue or by passing the case
 * straight on. ParityLotL7 looks the name up in a small table whose entries build a
 * ScratchCatalogue, fill it with rows and call GeneratorLotL7 with its database, projector id and
 * lens id. The scratch catalogue's two id maps, one for each direction, are what all translation
 * here reads, so it must be prepared before a request is translated and must live until the answer
 * has been mapped back.
 */
#include "function_catalogue/lot_l7.h"

#include <limits>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "function_catalogue/generator_lot_l7.h"
#include "json/json_int32.h"
#include "math/frame_choice.h"

namespace cinema {

namespace {

using nlohmann::json;

// Ids that no link row states move this far up in the copy, above the catalogue's own.
constexpr std::int64_t kForeignIdOffset = 900000;
// The probe row is written with this id and looked up by it again in ProbeRowAnswer, so both uses
// have to agree.
constexpr std::int32_t kProbeAccessoryId = 1;
constexpr const char* kProbeTypeOfConflicts = "Cap";

// The range test is on the translated id, but the error names the id the case gave: 2147483647
// without a link row becomes 2148383647 and is reported as 2147483647.
std::int32_t InCopyRange(std::int64_t translated, std::int64_t given) {
    if (translated > std::numeric_limits<std::int32_t>::max() ||
        translated < std::numeric_limits<std::int32_t>::min()) {
        throw std::runtime_error("accessory id out of range: " + std::to_string(given));
    }
    return static_cast<std::int32_t>(translated);
}

std::int64_t IntoCopy(const ScratchCatalogue& scratch, std::int32_t id) {
    if (const auto row = scratch.probe_to_catalogue.find(id); row != scratch.probe_to_catalogue.end())
        return row->second;
    // The sum is formed in 64 bits, so a large id cannot overflow here; InCopyRange decides
    // afterwards whether it still fits.
    return id >= 1 ? id + kForeignIdOffset : id;
}

std::int64_t OutOfCopy(const ScratchCatalogue& scratch, std::int64_t id) {
    // Tested before the cast, because narrowing could turn an id such as 4294967297 into 1 and hit
    // an unrelated row.
    if (id >= std::numeric_limits<std::int32_t>::min() && id <= std::numeric_limits<std::int32_t>::max()) {
        const auto row = scratch.catalogue_to_probe.find(static_cast<std::int32_t>(id));
        // The row map goes first, so a row whose own id in the copy lies above 900000 still
        // returns to its case id instead of losing the offset.
        if (row != scratch.catalogue_to_probe.end()) return row->second;
    }
    return id > kForeignIdOffset ? id - kForeignIdOffset : id;
}

// Undoes FrameChoiceIntoCopy: 901007 less 1000 is 900007, which without a row becomes 7 and
// returns as 1007. Values up to the offset carry no positive accessory id and stay.
std::int64_t FrameChoiceOutOfCopy(const ScratchCatalogue& scratch, std::int64_t value) {
    const std::int64_t offset = common_ketra::kCatalogueFrameChoiceOffset;
    if (value <= offset) return value;
    return OutOfCopy(scratch, value - offset) + offset;
}

// An integer member's value, when it has one within 64 signed bits.
bool SignedValueOf(const json& value, std::int64_t& out) {
    // The library counts unsigned numbers as integers too, so they are handled first; one above
    // the signed maximum would otherwise change its value in the conversion.
    if (value.is_number_unsigned()) {
        const std::uint64_t u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
        out = static_cast<std::int64_t>(u);
        return true;
    }
    if (!value.is_number_integer()) return false;
    out = value.get<std::int64_t>();
    return true;
}

// The four names on a scratch copy: two with the case's link rows, two with one probe row.
json LinkPathAnswer(const std::string& function, const json& input) {
    const json& links = input.at("links");
    ScratchCatalogue scratch;
    PrepareAccessoryScratchDatabase(scratch, links);
    const json request = AccessoryRequestIntoCopy(input, scratch);
    json answer =
        GeneratorLotL7(function, request, scratch.database.get(), scratch.projector_id, scratch.lens_id);
    // Needed only on this path, whose callers know the case's own numbering; the probe path
    // returns its answer unmapped.
    MapAccessoryIdsBack(answer, scratch);
    return answer;
}

// Builds a catalogue whose link list is the single probe row, so the answer depends on the given
// label and conflict value; the request carries nothing but the row's translated id.
json ProbeRowAnswer(const std::string& function, const std::string& type_label, std::int32_t conflict) {
    ScratchCatalogue scratch;
    PrepareAccessoryScratchDatabase(scratch, WriteAccessoryRowJson(type_label, conflict));
    const json request = {{"id_accessory", AccessoryIdIntoCopy(scratch, kProbeAccessoryId)}};
    return GeneratorLotL7(function, request, scratch.database.get(), scratch.projector_id, scratch.lens_id);
}

json AccessoryConflictBlocksAnswer(const std::string& function, const json& input) {
    return ProbeRowAnswer(function, kProbeTypeOfConflicts, JsonToInt32(input.at("conflict")));
}

json IsAutomaticAccessoryTypeAnswer(const std::string& function, const json& input) {
    return ProbeRowAnswer(function, input.at("type_label").get<std::string>(), 0);
}

struct L7Function {
    std::string_view name;
    json (*answer)(const std::string& function, const json& input);
};

constexpr L7Function kL7Functions[] = {
    {"ResolveAccessories", LinkPathAnswer},
    {"ListAccessoryChoices", LinkPathAnswer},
    {"AccessoryConflictBlocks", AccessoryConflictBlocksAnswer},
    {"IsAutomaticAccessoryType", IsAutomaticAccessoryTypeAnswer},
};

}  // namespace

json ParityLotL7(const std::string& function, const json& input) {
    for (const L7Function& entry : kL7Functions) {
        if (function == entry.name) return entry.answer(function, input);
    }
    // Names outside the table get a null database and zero ids, so their input must hold
    // everything they need.
    return GeneratorLotL7(function, input, nullptr, 0, 0);
}

json WriteAccessoryRowJson(const std::string& type_label, std::int32_t conflict) {
    return json::array({{{"id_accessory", kProbeAccessoryId},
                         {"label", "Probe"},
                         {"ref", "P1"},
                         {"type_label", type_label},
                         {"is_frame", false},
                         {"frame_type_label", ""},
                         {"conflict", conflict}}});
}

std::int32_t AccessoryIdIntoCopy(const ScratchCatalogue& scratch, std::int32_t id) {
    return InCopyRange(IntoCopy(scratch, id), id);
}

std::int32_t FrameChoiceIntoCopy(const ScratchCatalogue& scratch, std::int32_t value) {
    const std::int32_t id = common_ketra::AccessoryIdFromFrameChoice(value);
    // A menu value without a positive accessory id is not an accessory, so it passes through
    // untouched and unchecked.
    if (id <= 0) return value;
    return InCopyRange(IntoCopy(scratch, id) + common_ketra::kCatalogueFrameChoiceOffset, value);
}

json AccessoryRequestIntoCopy(const json& input, const ScratchCatalogue& scratch) {
    json request = input;
    request.erase("links");
    if (const auto frame = request.find("frame_choice"); frame != request.end()) {
        *frame = FrameChoiceIntoCopy(scratch, JsonToInt32(*frame));
    }
    if (const auto hand = request.find("hand_ids"); hand != request.end()) {
        json ids = json::array();
        // Order and duplicates in the list are kept; one id out of range raises and abandons the
        // whole request.
        for (const std::int32_t id : JsonInt32List(*hand)) ids.push_back(AccessoryIdIntoCopy(scratch, id));
        *hand = std::move(ids);
    }
    return request;
}

void MapAccessoryIdsBack(json& answer, const ScratchCatalogue& scratch) {
    if (answer.is_object()) {
        for (auto member : answer.items()) {
            const std::string& key = member.key();
            json& value = member.value();
            std::int64_t id = 0;
            // Only integers under the three known keys are replaced. Anything else under them,
            // such as a null or a nested object, falls through to the recursion, which leaves
            // scalars alone.
            if (SignedValueOf(value, id)) {
                if (key == "id_accessory") {
                    value = OutOfCopy(scratch, id);
                    continue;
                }
                if (key == "value" || key == "frame_choice") {
                    value = FrameChoiceOutOfCopy(scratch, id);
                    continue;
                }
            }
            MapAccessoryIdsBack(value, scratch);
        }
    } else if (answer.is_array()) {
        for (json& element : answer) MapAccessoryIdsBack(element, scratch);
    }
}

}  // namespace cinema
