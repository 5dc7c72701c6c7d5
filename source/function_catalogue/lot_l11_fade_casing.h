// The cases of lot "L11" that sample the beam fade gradient and the beam-fade preference ramp, and that make
// the custom casing texture: "BeamFadeAlpha", "BeamFadeGradient", "BeamFadePrefRows", "CasingShader" and
// "CasingSave". Each writes its answer into `out` and raises on failure. "CasingSave" saves its PNG into a
// private scratch folder of the case, reads it back and removes the folder when it returns.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace cinema {

using L11FadeCasingCase = void (*)(nlohmann::json& out, const nlohmann::json& input);

// The largest row count "BeamFadePrefRows" samples.
inline constexpr std::int32_t kMaxBeamFadePrefRows = 65536;

// {"value"} at "s" (required) of the fade knots (see SampleFadeKnots).
void L11BeamFadeAlpha(nlohmann::json& out, const nlohmann::json& input);
// {"values"} at the positions of "t" (required).
void L11BeamFadeGradient(nlohmann::json& out, const nlohmann::json& input);
// {"rows"}: the preference ramp at "count" (default 256) even positions from 0 to 1, prepared with the active
// document. Raises "the preference ramp could not be sampled" for a count below 2 (before anything is
// allocated) or when there is no ramp, and "BeamFadePrefRows: count out of range" above
// kMaxBeamFadePrefRows.
void L11BeamFadePrefRows(nlohmann::json& out, const nlohmann::json& input);
// {"ok", "width", "height", "rgb"} of the casing picture a scratch "Projector DB Texture" shader paints from
// "width", "height", "depth", "lens_diameter" (required), "offset_x", "offset_y" (0) and "unbranded"
// (false); "ok" false, 0, 0 and the digest of no bytes when the host refuses the shader.
void L11CasingShader(nlohmann::json& out, const nlohmann::json& input);
// The custom casing ("body_w" 80, "body_h" 40, "body_d" 110, "lens_x" 0, "lens_y" 0, "lens_diam" 10 cm)
// painted and saved as "halyx_parity_l11_casing_N.png", N from the process-wide counter: {"ok": false} when
// it is not saved, else {"ok", "width", "height", "rgb"} of the picture loaded back and {"file_bytes",
// "file"} of the file. Raises "the saved casing does not load" when the file does not load, and the
// file-system error when the scratch folder cannot be made.
void L11CasingSave(nlohmann::json& out, const nlohmann::json& input);

// The case answering one of the five names (matched exactly), or null.
L11FadeCasingCase FindL11FadeCasingCase(std::string_view name);

// The knots of "knots" (each [position, brightness, bias, interpolation]) when the input has them, else the
// two of "lens_alpha" (0.27), "end" (0.66) and "bias" (0.2476): (0, lens_alpha, bias, 3) and (end, 0, 0.5,
// 3); sampled at the positions into a JSON array. Raises "the gradient could not be sampled" when they make
// no gradient.
void SampleFadeKnots(nlohmann::json& out, const nlohmann::json& input, const std::vector<double>& positions);

// The casing files numbered so far in this process (the counter only grows), and the file name of number N.
std::uint32_t CasingFileCount();
std::string CasingFileName(std::uint32_t number);

}  // namespace cinema
