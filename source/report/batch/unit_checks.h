// The report builder's checks of its own building blocks, run before anything is laid out or rendered:
// number formatting, WinAnsi folding, text metrics and wrapping, frame layouts, the lens-range marks of
// a stacked rig and the round trip of a report through a document. One log line per check, in order.
#pragma once

#include "report/rb_model.h"
#include "report/test_log.h"

namespace cinema {

// The editor's self test first, then the checks; never stops early. `scene` is the fixture scene.
void RunReportUnitChecks(TestLog& log, const RbSceneData& scene);

// One projector "Left", a rig of 2 x 1 at 3840 x 2400: its second machine's lens had to go to -90 %
// vertically (beyond its range) and lands 12 cm off the shared image, pitched 8.83 degrees.
RbSceneData LensRangeFixtureScene();

// Section 1 "Placement" holding block 1, a placement table with both options on.
RbReport LensRangeFixtureReport();

// The demo report of the scene with its second section's flag set and a rigs table, both options off,
// appended to its first section: a round trip of it carries more than defaults.
RbReport RoundTripFixtureReport(const RbSceneData& scene);

}  // namespace cinema
