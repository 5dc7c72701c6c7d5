// The projector generator's side of lot "L11": the gobo texture's edge and window, the model text the test
// card shows behind a name, and the bitmaps the viewport paints itself (beam fade ramp, screen fill tile, a
// projector's solid tile and name band), answered by size and pixel digests. The ramps and the tile stay
// with their process-wide caches; the two icon tiles are made on a scratch projector generator, digested,
// and freed with it.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace cinema {

// Replaces `output` with the answer and returns it. "GoboEdge", "GoboWindow", "ModelBehind",
// "BeamFadeRamp" and "ScreenFillTile" need no generator; every other name first makes a scratch
// ProjectorGenerator (node data of its own, outside any object and document, from the host's allocator),
// raising "no scratch generator" when that is refused, then answers "IcSolidTile" and "IcNameBand" or raises
// "generator: no L11 function " + the name. Also raises "bitmap window out of range" for a band larger than
// its texture and the JSON library's errors for a missing or mistyped input; `output` is then left as it was.
nlohmann::json& GeneratorLotL11(nlohmann::json& output, const std::string& function,
                                const nlohmann::json& input);

}  // namespace cinema
