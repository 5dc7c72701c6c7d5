// Card settings from JSON: configures a "Test Pattern" shader's container from an object of named card
// settings. Image blocks name a picture by its size; a fixed test picture of that size is synthesised,
// saved as a PNG file in the case's scratch folder and referenced by its full path.
#pragma once

#include <span>

#include <nlohmann/json.hpp>

#include "host/bitmap.h"
#include "host/container.h"
#include "host/types.h"
#include "json/scratch_folder.h"

namespace cinema {

enum class CardSettingKind { Int, Real, Bool, Colour, Text };

struct CardSetting {
    const char* key;
    Int32 id;
    CardSettingKind kind;
};

// The 60 plain card settings.
std::span<const CardSetting> CardSettingTable();

// Writes each member of `settings` (an object; null or an empty array writes nothing) into the container, in
// the order of the members' keys. Raises on the first bad member, the members before it staying written:
// "unknown card setting " + key, "unknown " + block key + " field " + field, "no picture bitmap",
// "picture not saved: " + path, the colour error of ReadColorJson and the JSON library's own errors.
// Picture files are written into `pictures`, which must outlive every use of the container's card.
void ApplyCardSettingsJson(BaseContainer& container, const nlohmann::json& settings, ScratchFolder& pictures);

// The number of the last picture file of this process (0 before the first); it never goes back.
Int32 PictureFileCounter();

// The test picture of w x h pixels: red rising to the right, green downward, blue a XOR pattern and, with
// `alpha`, a round opaque centre fading out towards the border. Null when the bitmap cannot be made. The
// caller owns it.
BaseBitmap* SynthesiseCardPicture(Int32 width, Int32 height, bool alpha);

}  // namespace cinema
