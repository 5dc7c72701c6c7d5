// The test-card cases of lot "L11": the resolved layout, colour samples, viewport texture size, aspect-ratio
// text and rendered pixels of the numbered test card. Each case builds its card on a scratch "Test Pattern"
// shader from the card settings of its input, writes its answer into `out` and raises on failure; the shader,
// bitmaps and picture files it makes are gone when it returns.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace cinema {

using L11CardCase = void (*)(nlohmann::json& out, const nlohmann::json& input);

void L11CardParams(nlohmann::json& out, const nlohmann::json& input);
void L11CardSamples(nlohmann::json& out, const nlohmann::json& input);
void L11CardBakeSize(nlohmann::json& out, const nlohmann::json& input);
void L11CardRatioText(nlohmann::json& out, const nlohmann::json& input);
void L11RenderTestCard(nlohmann::json& out, const nlohmann::json& input);

// The case answering a test-card name ("CardParams", "CardSamples", "CardBakeSize", "CardRatioText",
// "RenderTestCard", matched exactly), or null.
L11CardCase FindL11TestCardCase(std::string_view name);

}  // namespace cinema
