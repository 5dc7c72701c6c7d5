// The planning summary of an opened venue: after the host program evaluated the scene ("-open FILE"), one
// block per projector (name, model, lens, throw ratio, throw distance, image size, lens shift and whether
// the rig fits it, lumens and illuminance, resolution, the figures held or replaced, an image that lands on
// nothing) and one per "Sonde" probe (the lines its panel shows) on the application console. A catalogue
// projector whose model the catalogue does not know is named and fails the run.
#pragma once

#include <string>
#include <vector>

#include "db/projector_database.h"
#include "host/document.h"
#include "host/object.h"
#include "projector/illumination/lux_measure.h"

namespace cinema {

// The switch of the host program that opens a venue.
inline constexpr const char* kVenueOpenSwitch = "-open";

// What the summary says of one projector.
struct ProjectorSummary {
    std::vector<std::string> lines;
    bool failed = false;  // the model is not in the catalogue, or there is no catalogue
};

// Brings the projector's optics up to date (the update its build runs) and describes it: its figures, its
// resolution, what it uses in place of what it was asked, and, when `lands_on_nothing`, that its image lights
// no surface. `database` may be null (no catalogue). Never throws.
ProjectorSummary SummariseProjector(BaseObject* projector, const common_ketra::ProjectorDatabase* database,
                                    bool lands_on_nothing = false);

// What a "Sonde" shows: its name and place, then the lines of its lux panel (measured anew at its position
// with its own occlusion and show settings, with the document's `lights` when given), or why it cannot be
// measured (a place, or an occluder, beyond the occlusion rays' reach). Nothing for another object.
std::vector<std::string> SummariseSonde(BaseObject* sonde, BaseDocument* document,
                                        const LuxLights* lights = nullptr);

// Every projector of the document in tree order, then every "Sonde"; `failed` tells whether a projector
// failed (a probe that cannot be measured says so in its line).
std::vector<std::string> SummariseVenue(BaseDocument* document, bool& failed);

// Remembers whether the command line opens a venue; answers whether it does.
bool ParseVenueCommandLine(int argc, const char* const* argv);
// At program start, when a venue was opened: prints the active document's summary and sets the program's
// exit code to 1 when a projector failed. Answers whether it printed.
bool RunVenueSummary();
// Forgets the command line (tests).
void ResetVenueSummary();

}  // namespace cinema
