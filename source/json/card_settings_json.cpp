/*
 * Turns a JSON object of named card settings into entries of a host container.
 * ApplyCardSettingsJson sends each key to the fixed table, whose kind picks the setter, or to the
 * writers of blocks and circle colours. Image blocks lead on to SavePicture, which synthesises a
 * bitmap, stores it as a PNG in the scratch folder and hands back the path for the container. File
 * names draw on one process-wide counter without a lock, so calls that save pictures must not
 * overlap.
 */
#include "json/card_settings_json.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "image/image_codec.h"
#include "json/host_handles.h"
#include "json/json_int32.h"
#include "json/picture_json.h"

namespace cinema {

namespace {

using json = nlohmann::json;
using K = CardSettingKind;

// Each row ties a JSON key to a container id and to the kind that selects the setter: "ratio_w"
// with 16 ends as SetInt32(1085, 16). The search takes the first row with a matching key, so keys
// must be unique, while the order of rows does not matter.
constexpr CardSetting kCardSettings[] = {
    {"disp_w", 1077, K::Int},
    {"disp_h", 1078, K::Int},
    {"ratio_w", 1085, K::Int},
    {"ratio_h", 1086, K::Int},
    {"pixel_scale", 1087, K::Int},
    {"line_width", 1021, K::Real},
    {"grid_step", 1100, K::Int},
    {"circle_skip", 1107, K::Int},
    {"arrow_height", 1101, K::Int},
    {"arrow_border", 1106, K::Real},
    {"show_frame", 1030, K::Bool},
    {"show_axes", 1102, K::Bool},
    {"show_axis_arrows", 1103, K::Bool},
    {"show_grid", 1020, K::Bool},
    {"show_grid_arrows", 1104, K::Bool},
    {"show_diagonals", 1031, K::Bool},
    {"show_diag_arrows", 1105, K::Bool},
    {"show_circles", 1033, K::Bool},
    {"monochrome", 1010, K::Bool},
    {"invert", 1011, K::Bool},
    {"bg", 1012, K::Colour},
    {"frame", 1110, K::Colour},
    {"axes", 1111, K::Colour},
    {"grid", 1014, K::Colour},
    {"arrow_fill", 1112, K::Colour},
    {"arrow_border_color", 1113, K::Colour},
    {"grid_arrow_fill", 1114, K::Colour},
    {"diag", 1115, K::Colour},
    {"tint", 1189, K::Bool},
    {"text_color", 1171, K::Colour},
    {"text_alpha", 1172, K::Real},
    {"text_border", 1173, K::Real},
    {"text_border_color", 1174, K::Colour},
    {"text_scale", 1192, K::Real},
    {"show_name", 1072, K::Bool},
    {"name", 1073, K::Text},
    {"name_x", 1074, K::Real},
    {"name_y", 1075, K::Real},
    {"name_height", 1188, K::Real},
    {"name_alpha", 1187, K::Real},
    {"show_model", 1180, K::Bool},
    {"model", 1181, K::Text},
    {"model_x", 1182, K::Real},
    {"model_y", 1183, K::Real},
    {"model_size", 1184, K::Real},
    {"model_alpha", 1185, K::Real},
    {"show_lens", 1120, K::Bool},
    {"lens", 1121, K::Text},
    {"lens_x", 1122, K::Real},
    {"lens_y", 1123, K::Real},
    {"lens_size", 1140, K::Real},
    {"lens_alpha", 1186, K::Real},
    {"show_res", 1076, K::Bool},
    {"res_x", 1079, K::Real},
    {"res_y", 1080, K::Real},
    {"res_size", 1150, K::Real},
    {"show_ratio", 1081, K::Bool},
    {"ratio_x", 1082, K::Real},
    {"ratio_y", 1083, K::Real},
    {"ratio_size", 1160, K::Real},
};
// Adding or removing a row means changing this number and the count stated in the header.
static_assert(std::size(kCardSettings) == 60);

// Within a block the offsets are 0 show, 1 text or picture, 2 x, 3 y, 4 size and 5 alpha. With
// three blocks the text ids end at 1225, below the image base, and no id in the table falls into
// either range.
constexpr Int32 kTextBlockBase = 1200;
constexpr Int32 kImageBlockBase = 1250;
constexpr Int32 kBlockStride = 10;
constexpr Int32 kCircleColours[] = {1116, 1117, 1118};
constexpr std::size_t kMaxBlocks = 3;
// The card build decodes no larger picture, so a larger one would only cost memory.
constexpr Int64 kMaxPicturePixels = common_ketra::kMaxDecodedPicturePixels;

Int32 g_picture_file_counter = 0;

// The pointer leads into the static table and stays valid; null tells the caller to try the block
// and circle keys.
const CardSetting* FindCardSetting(const std::string& key) {
    for (const CardSetting& s : kCardSettings) {
        if (key == s.key) return &s;
    }
    return nullptr;
}

// The value is converted before the setter runs, so one of the wrong type raises and leaves its id
// untouched. Int goes through JsonToInt32, where 2.9 becomes 2 and true becomes 1; Real takes
// whole numbers too, but raises on a boolean.
void WriteSetting(BaseContainer& bc, const CardSetting& s, const json& value) {
    switch (s.kind) {
        case K::Int:
            bc.SetInt32(s.id, JsonToInt32(value));
            break;
        case K::Real:
            bc.SetFloat(s.id, value.get<double>());
            break;
        case K::Bool:
            bc.SetBool(s.id, value.get<bool>());
            break;
        case K::Colour:
            bc.SetVector(s.id, ReadColorJson(value));
            break;
        case K::Text:
            bc.SetString(s.id, String(value.get<std::string>()));
            break;
    }
}

std::string NextPictureName() {
    // Moves before the name is built, so the first file is number 1. At 2147483647 it restarts at
    // 1, as adding one would overflow.
    g_picture_file_counter =
        g_picture_file_counter == std::numeric_limits<Int32>::max() ? 1 : g_picture_file_counter + 1;
    return "halyx_parity_l11_picture_" + std::to_string(g_picture_file_counter) + ".png";
}

// Synthesises the requested picture, saves it and answers its full path.
Filename SavePicture(const json& request, ScratchFolder& pictures) {
    const Int32 w = JsonToInt32(request.at("w"));
    const Int32 h = JsonToInt32(request.at("h"));
    const auto alphaField = request.find("alpha");
    // A request without "alpha" gets the alpha channel, whereas "w" and "h" are required and raise
    // when missing.
    const bool alpha = alphaField == request.end() ? true : alphaField->get<bool>();
    BitmapHandle bitmap(SynthesiseCardPicture(w, h, alpha));
    if (!bitmap) throw std::runtime_error("no picture bitmap");
    // Taken only once the bitmap exists: a refused size uses up no number, a failed save does.
    const std::string name = NextPictureName();
    const Filename path = Filename::FromPath(pictures.Path() / name);
    if (bitmap->Save(path, kImageFormatPng) != ImageResult::Ok) {
        throw std::runtime_error("picture not saved: " + path.Utf8());
    }
    return path;
}

void ApplyBlocks(BaseContainer& bc, const std::string& blockKey, const json& blocks,
                 ScratchFolder& pictures) {
    // An empty object also counts as nothing to write; a filled one goes on and raises at the
    // index below.
    if (blocks.is_null() || blocks.empty()) return;
    const bool images = blockKey == "images";
    const Int32 base = images ? kImageBlockBase : kTextBlockBase;
    // Entries past the third are dropped without being looked at: five blocks give a count of 3,
    // and a bad field in the fourth raises nothing.
    const std::size_t count = std::min(kMaxBlocks, blocks.size());
    for (std::size_t i = 0; i < count; ++i) {
        const json& entry = blocks[i];  // a non-array raises the library's type error here
        // The second image block has i = 1, so B = 1250 + 10 = 1260, its picture path goes to 1261
        // and its y to 1263.
        const Int32 B = base + kBlockStride * static_cast<Int32>(i);
        // Members come in key order, so "alpha" and "picture" are already written, and the file
        // saved, when a bad "show" raises. A null or empty entry writes nothing but still takes up
        // its block position.
        for (auto it = entry.begin(); it != entry.end(); ++it) {
            const std::string& field = it.key();
            const json& value = it.value();
            if (field == "show") {
                bc.SetBool(B, value.get<bool>());
            } else if (field == "x") {
                bc.SetFloat(B + 2, value.get<double>());
            } else if (field == "y") {
                bc.SetFloat(B + 3, value.get<double>());
            } else if (field == "size") {
                bc.SetFloat(B + 4, value.get<double>());
            } else if (field == "alpha") {
                bc.SetFloat(B + 5, value.get<double>());
            } else if (field == "text" && !images) {
                // The images test keeps the kinds apart, as both use offset 1: "text" in an image
                // block or "picture" in a text block ends in the error below.
                bc.SetString(B + 1, String(value.get<std::string>()));
            } else if (field == "picture" && images) {
                bc.SetFilename(B + 1, SavePicture(value, pictures));
            } else {
                throw std::runtime_error("unknown " + blockKey + " field " + field);
            }
        }
    }
}

// Fewer than three colours leave the remaining ids as they were, and colours past the third are
// ignored.
void ApplyCircleColours(BaseContainer& bc, const json& colours) {
    if (colours.is_null() || colours.empty()) return;
    bc.SetVector(kCircleColours[0], ReadColorJson(colours[0]));
    if (colours.size() > 1) bc.SetVector(kCircleColours[1], ReadColorJson(colours[1]));
    if (colours.size() > 2) bc.SetVector(kCircleColours[2], ReadColorJson(colours[2]));
}

}  // namespace

std::span<const CardSetting> CardSettingTable() {
    return kCardSettings;
}

Int32 PictureFileCounter() {
    return g_picture_file_counter;
}

BaseBitmap* SynthesiseCardPicture(Int32 w, Int32 h, bool alpha) {
    // Widening before the product matters: 65536 x 65536 is 4294967296, which does not fit 32
    // bits.
    if (w < 1 || h < 1 || Int64(w) * h > kMaxPicturePixels) return nullptr;
    BitmapHandle bitmap(BaseBitmap::Alloc());
    if (!bitmap || bitmap->Init(w, h, 24) != ImageResult::Ok) return nullptr;
    // When the channel cannot be added, the picture is still made, just without alpha values.
    const bool withAlpha = alpha && bitmap->AddAlphaChannel();
    // The floor of 2 keeps the span at 1 or more, so a picture one pixel wide divides 0 by 1
    // rather than by zero. At width 256 the span is 255 and x = 128 gives red 128.
    const Int64 redSpan = std::max(w, 2) - 1, greenSpan = std::max(h, 2) - 1;
    for (Int32 y = 0; y < h; ++y) {
        for (Int32 x = 0; x < w; ++x) {
            bitmap->SetPixel(x, y, static_cast<Int32>(255 * Int64(x) / redSpan),
                             static_cast<Int32>(255 * Int64(y) / greenSpan), (37 * (x ^ y)) % 256);
            if (!withAlpha) continue;
            const double u = (x + 0.5) / w - 0.5, v = (y + 0.5) / h - 0.5;
            // The distance from the centre is measured in fractions of the width and height, so a
            // picture that is not square gets an ellipse. Alpha is full up to 0.375 and zero from
            // 0.5; at 0.4375 it is 4 * (1 - 0.875) = 0.5, stored as 128.
            const double a = std::max(0.0, std::min(1.0, 4.0 * (1.0 - 2.0 * std::sqrt(u * u + v * v))));
            bitmap->SetAlphaPixel(x, y, static_cast<Int32>(255.0 * a + 0.5));
        }
    }
    // Until here the handle frees the bitmap on each early return; release hands it to the caller.
    return bitmap.release();
}

void ApplyCardSettingsJson(BaseContainer& bc, const json& settings, ScratchFolder& pictures) {
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        const std::string& key = it.key();  // a non-object raises the library's invalid-iterator error
        if (const CardSetting* s = FindCardSetting(key)) {
            WriteSetting(bc, *s, it.value());
        } else if (key == "custom_texts" || key == "images") {
            ApplyBlocks(bc, key, it.value(), pictures);
        } else if (key == "circle") {
            ApplyCircleColours(bc, it.value());
        } else {
            throw std::runtime_error("unknown card setting " + key);
        }
    }
}

}  // namespace cinema
