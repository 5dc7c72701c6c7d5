/*
 * Answers named picture and geometry queries as JSON, some with plain functions and some with
 * methods of a projector generator. Two tables keep these apart: the entry point searches the
 * plain one first, and only when the name is not there does it construct a scratch generator and
 * search the second. The generator lives until the answer has been turned into JSON, so bitmaps it
 * caches are still there while they are read.
 */
#include "function_catalogue/generator_lot_l11.h"

#include <new>
#include <span>
#include <stdexcept>
#include <string_view>

#include "host/document.h"
#include "host/memory.h"
#include "image/test_card_raster.h"
#include "json/json_int32.h"
#include "json/parity_dispatch.h"
#include "json/picture_json.h"
#include "projector/assembly/generated_images.h"
#include "projector/object/projector_generator.h"

namespace cinema {

namespace {

using nlohmann::json;

constexpr std::string_view kUnknownGeneratorL11Function = "generator: no L11 function ";

double Number(const json& in, const char* key) {
    return in.at(key).get<double>();
}

std::string Text(const json& in, const char* key) {
    return in.at(key).get<std::string>();
}

json WholeBitmap(const BaseBitmap* bitmap) {
    return BitmapToJson(bitmap, 0, 0, -1, -1);
}

json GoboEdgeAnswer(const json& in) {
    const bool for_render = in.at("for_render").get<bool>();
    const std::int32_t card_width = JsonToInt32(in.at("card_w"));
    const double side = Number(in, "side");
    return {{"value", common_ketra::GoboEdge(side, card_width, for_render)}};
}

json GoboWindowAnswer(const json& in) {
    const double aspect = Number(in, "aspect");
    const json& gobo_value = in.at("gobo");
    // Only u0, v0 and side come from the input; any other field of the record keeps the value it
    // has after default initialisation.
    common_ketra::GoboRecord gobo;
    gobo.u0 = Number(gobo_value, "u0");
    gobo.v0 = Number(gobo_value, "v0");
    gobo.side = Number(gobo_value, "side");
    const common_ketra::CardRect window = common_ketra::GoboWindow(gobo, aspect);
    return {{"window", json::array({window.u0, window.v0, window.u1, window.v1})}};
}

json ModelBehindAnswer(const json& in) {
    const String model(Text(in, "model"));
    const String name(Text(in, "name"));
    // The name goes first here although the model is read first above; both are String, so
    // swapping them would still compile.
    return {{"value", ModelBehind(name, model).GetUtf8()}};
}

// The active document serves only the preparation of the preference gradient.
json BeamFadeRampAnswer(const json& in) {
    return WholeBitmap(BeamFadeRamp(GetActiveDocument(), Number(in, "intensity")));
}

json ScreenFillTileAnswer(const json&) {
    return WholeBitmap(ScreenFillTile());
}

// A projector generator's node data by itself, from the host's allocator (zeroed, then constructed), and
// destroyed (with the icon bitmaps it caches) through the host's deleter on every way out.
class ScratchGenerator {
public:
    ScratchGenerator() {
        void* block = AllocateHostMemory(sizeof(ProjectorGenerator));
        if (!block) throw std::runtime_error("no scratch generator");
        // Constructed in place in the host's block, so it must never be released with delete; the
        // destructor below undoes the two steps separately.
        generator_ = new (block) ProjectorGenerator();
    }
    ~ScratchGenerator() {
        // Needs no null check: when the allocation fails the constructor throws, and the
        // destructor of an object that was never completed does not run. The generator must be
        // destroyed before its memory is freed.
        generator_->~ProjectorGenerator();
        FreeHostMemory(generator_);
    }
    // A copy would hold the same pointer and free the block twice.
    ScratchGenerator(const ScratchGenerator&) = delete;
    ScratchGenerator& operator=(const ScratchGenerator&) = delete;

    // Gives a mutable generator even from a const holder, which the entry point relies on: its
    // holder is const, yet the answer functions take a non-const reference.
    ProjectorGenerator& operator*() const { return *generator_; }

private:
    ProjectorGenerator* generator_ = nullptr;
};

struct GeneratorL11Function {
    std::string_view name;
    json (*answer)(const json& input, ProjectorGenerator& generator);
};

json IcSolidTileAnswer(const json&, ProjectorGenerator& generator) {
    return WholeBitmap(generator.IcSolidTile());
}

json IcNameBandAnswer(const json& in, ProjectorGenerator& generator) {
    const Int32 width = JsonToInt32(in.at("width"));
    const Int32 height = JsonToInt32(in.at("height"));
    const Int32 pad = JsonToInt32(in.at("pad"));
    const String name(Text(in, "name"));
    const BaseBitmap* texture = generator.IcNameBand(name, width, height, pad);
    if (!texture) return nullptr;
    json answer = WholeBitmap(texture);
    // The same texture again, this time with the requested width and height in place of the -1, -1
    // that WholeBitmap passes; for a width of 200 and a height of 40 the arguments are 0, 0, 200,
    // 40.
    answer["band"] = BitmapToJson(texture, 0, 0, width, height);
    // Taken from the generator that made the texture, and only after the IcNameBand call, so the
    // values belong to its state once the band is made.
    answer["u"] = generator.images.band_fill_u;
    answer["v"] = generator.images.band_fill_v;
    return answer;
}

constexpr ParityEngineFunction kFunctionsWithoutGenerator[] = {
    {"GoboEdge", GoboEdgeAnswer},
    {"GoboWindow", GoboWindowAnswer},
    {"ModelBehind", ModelBehindAnswer},
    {"BeamFadeRamp", BeamFadeRampAnswer},
    {"ScreenFillTile", ScreenFillTileAnswer},
};

constexpr GeneratorL11Function kFunctionsOnAGenerator[] = {
    {"IcSolidTile", IcSolidTileAnswer},
    {"IcNameBand", IcNameBandAnswer},
};

}  // namespace

json& GeneratorLotL11(json& output, const std::string& function, const json& input) {
    for (const ParityEngineFunction& entry : kFunctionsWithoutGenerator) {
        if (function == entry.name) {
            output = entry.answer(input);
            return output;
        }
    }
    // A name found in neither table also gets this far, so the generator is built and destroyed
    // again before the unknown-name error reaches the caller.
    const ScratchGenerator generator;
    const GeneratorL11Function& entry =
        EntryByName(std::span<const GeneratorL11Function>(kFunctionsOnAGenerator), function,
                    kUnknownGeneratorL11Function);
    // The answer is complete before output is assigned, so a failing call leaves the caller's
    // value unchanged.
    output = entry.answer(input, *generator);
    return output;
}

}  // namespace cinema
