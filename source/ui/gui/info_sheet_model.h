// The content of the info sheet: the catalogue datasheet of a projector model and its lens as a title, a
// subtitle, the fitted frame and sections of caption / value cells, built from the catalogue and the
// projector state. The info-sheet GUI draws it; the gadget "InfoSheet" answers it as JSON.
#pragma once

#include <vector>

#include <nlohmann/json.hpp>

#include "db/projector_database.h"
#include "host/string.h"
#include "host/types.h"

namespace cinema {

inline constexpr const char* kNoModelSelected = "No model selected.";

struct InfoSheetCell {
    String caption;
    String value;  // empty when the catalogue gives no value
};

struct InfoSheetSection {
    String caption;
    std::vector<InfoSheetCell> cells;
};

struct InfoSheetModel {
    // Content.
    std::vector<InfoSheetSection> sections;
    String title;
    String subtitle;
    String frame;      // "Frame", empty when no frame is shown
    String frame_ref;  // the fitted frame's name, empty when no frame is shown
    String empty_reason = String(kNoModelSelected);
    // Inputs.
    Int32 id_projector = 0;  // 0 or less: none
    Int32 id_lens = 0;       // 0 or less: none
    Int32 frame_id = 0;      // catalogue frame accessory; -1 custom frame; 0 none
    bool different_models = false;
    bool loss_shown = false;
    Float live_throw_ratio = 0.0;
    bool live_several = false;
    bool quad_pixel = false;

    // Drops the sections and clears the strings; empty_reason becomes "No model selected.".
    void ClearContent();
};

// Fills the content from the inputs and the catalogue. Call only with id_projector above 0.
void BuildInfoSheetModel(InfoSheetModel& model, const common_ketra::ProjectorDatabase& catalogue);

// {"sections": [{"caption", "cells": [[caption, value], ...]}, ...], "title", "subtitle", "frame",
// "frame_ref", "empty_reason"}.
nlohmann::json InfoSheetModelJson(const InfoSheetModel& model);

}  // namespace cinema
