// Display texts of a catalogue projector: the short labelled data card (the configuration dialog, the engine
// functions) and the 24 text parameters of a projector object's Info tab. Both read one description of the
// (projector, lens) pair; missing catalogue numbers show as empty card values or as "-" on the Info tab.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "db/projector_database.h"
#include "host/container.h"
#include "host/string.h"

namespace cinema {

struct SpecCardLine {
    String label;
    String value;  // may be empty

    bool operator==(const SpecCardLine&) const = default;
};

// The Info tab parameters, in the order of the reset.
inline constexpr std::array<Int32, 24> kInfoTabParameters = {6010, 6011, 6012, 6020, 6021, 6022, 6023, 6024,
                                                             6025, 6026, 6027, 6030, 6031, 6040, 6041, 6042,
                                                             6043, 6044, 6045, 6046, 6050, 6051, 6052, 6053};

// Clears `lines`, then for a projector of the catalogue: the twelve model lines and the frame lines of the
// frame choice (a catalogue frame of the projector: "FRAME" and its stack limits; 1, the custom frame: one
// "FRAME" line). False (no lines) for an id below 1, no catalogue or an unknown projector.
bool SpecCard(const common_ketra::ProjectorDatabase* database, Int32 projector_id, Int32 frame_choice,
              std::vector<SpecCardLine>& lines);

// Writes the Info tab texts of the model (1002) and lens (1003) of a catalogue projector's container (quad
// pixel 2019); "-" in all 24 for a custom projector, a model id below 1, no catalogue or an unknown model.
void InfoTab(BaseContainer& container, const common_ketra::ProjectorDatabase* database);

// The formatters (numbers always with a full stop, whatever the locale).
String TextOrDash(std::string_view text);
// "-" when both are at most 0, else "a / b lm" without decimals.
String FormatLumensPair(double a, double b);
// Empty below 0, else the number with `decimals` followed by the suffix (0 is formatted).
String FormatNonNegative(double value, int decimals, std::string_view suffix);
// Empty below 1, else the integer followed by the suffix.
String FormatPositiveInt(Int32 value, std::string_view suffix);
// Each number by FormatNonNegative without decimals: "iso / ansi" + suffix, "iso / N.C", "N.C / ansi", or
// empty for neither.
String FormatIsoAnsiPair(double iso, double ansi, std::string_view suffix);
// The catalogue's image ratio ("16:9"), else the reduced pixel matrix (8:5 written 16:10); "-" for none.
String FormatImageRatioString(double ratio_h, double ratio_v, Int32 matrix_h, Int32 matrix_v);
// The gauge's throw-ratio text: two decimals below 10, one below 100, none from 100 on ("10.00" for 9.999).
std::string FormatThrowRatioString(double throw_ratio);

}  // namespace cinema
