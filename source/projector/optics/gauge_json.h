// The throw-ratio gauge's JSON side: lens windows and calculation modes read from JSON, and the gauge rules'
// answers (bar spans, lens picks, the throw-ratio scale) written as JSON. Stateless; the JSON library's
// errors reach the caller unchanged.
#pragma once

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/container.h"
#include "math/lens_window.h"

namespace cinema {

// A lens window from its keys (`lens_id`, `tr_min`, `tr_max`, `fit`, `is_default`, `commercial_min`,
// `commercial_max`, `formula_min`, `formula_max`, `has_formulas`), each optional with default 0 or false. A
// present key of the wrong type, or a value that is not an object, raises the JSON type error. Integer keys
// also take a boolean or a fractional number (truncated toward zero, limited to the 32-bit range).
common_ketra::LensWindow ReadGaugeWindowJson(const nlohmann::json& value);
// An array gives its elements in order, an object its member values in key order, null nothing; any other
// value is read as one window (and so fails).
std::vector<common_ketra::LensWindow> ReadGaugeWindowsJson(const nlohmann::json& value);

// The stored calculation mode of a mode text: "SW" 1, "L" 2, "Pixel" 3, "Lux" 4 (exact). A value that is not
// a string raises the JSON type error; another text "unknown mode: " followed by it.
std::int32_t ParseCalcMode(const nlohmann::json& value);

// [lo, hi] of the window's bar, or null when it has none.
nlohmann::json WriteGaugeBarSpanJson(const common_ketra::LensWindow& window);
// Whether a throw ratio dragged on the viewport gauge applies to the projector (mode 2001, ratio 2008); false
// without a container.
bool GaugeTrChangeAppliesOnObject(const BaseContainer* container, double new_tr);
// {"move_tr", "tr", "switch_lens", "is_auto_switch"}: what a click on the window's bar does.
nlohmann::json WriteGaugeLensPickJson(const common_ketra::LensWindow& window, double current_tr,
                                      std::int32_t current_lens_id);
// {"tr", "axis_min", "axis_max", "bands"}: the throw-ratio scale of the windows, at most `max_bands` bands
// (1 to 23 kept, any other value 24), each {"window_index", "lens_id", "tr_min", "tr_max", "active", "rgb"}.
nlohmann::json BuildTrScale(const std::vector<common_ketra::LensWindow>& windows, std::int32_t active_lens_id,
                            double tr, bool lens_locked, bool custom_bounds, double fallback_lo,
                            double fallback_hi, std::int32_t max_bands);

}  // namespace cinema
