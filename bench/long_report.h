// The demo report with text sections appended until it lays out on at least 20 A4 pages, for the
// benchmarks of the report's editor and window.
#pragma once

#include <string>

#include "report/rb_model.h"
#include "report/rb_pagination.h"

namespace cinema {

struct LongReport {
    RbSceneData scene;
    RbReport report;
    RbPageList pages;
    RbPageMap map;

    LongReport() {
        scene.document_name = "bench hall";
        scene.database_version = "1.10";
        report = RbDemoReport(scene);
        std::string paragraph;
        for (int i = 0; i < 40; ++i) paragraph += "Projector rigging notes for the balcony and the stage. ";
        while (true) {
            pages = RbLayoutPages(report, scene, {});
            if (pages.size() >= 20) break;
            RbSection& section = report.sections.emplace_back();
            section.id = report.next_id++;
            section.title = "Notes " + std::to_string(section.id);
            for (int b = 0; b < 3; ++b) {
                RbBlock block = RbNewBlock(report, kRbBlockText);
                block.text = paragraph;
                section.blocks.push_back(block);
            }
        }
        map = RbContinuousLayout(report, scene, {});
    }
};

}  // namespace cinema
