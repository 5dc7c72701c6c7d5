// Copies of the outdoor facade with as many projectors as a test asks for: shared by the end-to-end runs
// of the report at a venue's scale and the plugin's tests of how such a report is laid out.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace halyx_test {

// The outdoor facade (`venue`, its scene file as read) with `projectors` machines on its projector line, in
// rows of 16 in front of the face, each row higher and farther back than the one before. Every frame's
// render lights the scene with all of them, each throwing its test card, so a frame costs in proportion to
// the projectors: to keep the runs short the machines are custom ones of 320 x 200 pixels (the facade's
// 16:10, so the report's tiles keep their shape, with a card that takes a thirty-sixth of the time to make)
// and the luma overlay, which the report does not show, is off.
inline nlohmann::json FacadeWith(nlohmann::json venue, int projectors) {
    using nlohmann::json;
    for (json& post : venue["render"]["video_posts"]) post["enabled"] = false;
    for (json& object : venue["objects"]) {
        if (object.value("name", "") != "Projector line") continue;
        json model = object["children"].at(0);
        for (json& entry : model["data"]) {
            if (entry["id"] == 5000) entry["int32"] = 1;  // a custom projector
        }
        model["data"].push_back({{"id", 5001}, {"int32", 320}});
        model["data"].push_back({{"id", 5002}, {"int32", 200}});
        json line = json::array();
        for (int i = 0; i < projectors; ++i) {
            json p = model;
            p["name"] = "Facade " + std::to_string(i + 1);
            const int column = i % 16;
            const int row = i / 16;
            p["matrix"]["off"] = {-900 + 120 * column, 150 + 60 * row, -800 - 40 * row};
            for (json& entry : p["data"]) {
                if (entry["id"] == 9020) entry["int32"] = i + 1;  // the selection order
            }
            line.push_back(std::move(p));
        }
        object["children"] = std::move(line);
    }
    return venue;
}

}  // namespace halyx_test
