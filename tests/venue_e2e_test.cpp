// The example venues planned end to end: opened, evaluated, summarised and rendered by halyx-host, with the
// figures worked out by hand from the sample catalogue, and the failures that must leave a scene alone.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "file_kinds.h"
#include "halyx_build_paths.h"
#include "host_run.h"

namespace {

namespace fs = std::filesystem;
using halyx_test::ReadWhole;

const fs::path kVenues = fs::path(HALYX_SOURCE_DIR) / "examples" / "venues";

fs::path Folder(const std::string& name) {
    const auto folder = fs::path(HALYX_TEST_OUTPUT_DIR) / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// The figures the summary prints of one projector: the four lines of figures, then its resolution.
struct Figures {
    bool found = false;
    std::string model_line;
    double throw_ratio = 0, distance = 0, width = 0, height = 0, shift_h = 0, shift_v = 0, lumens = 0,
           lux = 0;
    std::string shift_check;  // what the shift line says of the image circle
    std::string resolution;   // the resolution line, without its indent
};

Figures ReadFigures(const std::string& output, const std::string& name) {
    Figures f;
    const std::string head = "Projector \"" + name + "\": ";
    const std::size_t at = output.find(head);
    if (at == std::string::npos) return f;
    std::istringstream lines(output.substr(at + head.size()));
    std::string model, optics, shift, light, resolution;
    if (!std::getline(lines, model) || !std::getline(lines, optics) || !std::getline(lines, shift) ||
        !std::getline(lines, light) || !std::getline(lines, resolution)) {
        return f;
    }
    int check_at = 0;
    if (std::sscanf(optics.c_str(), "  throw ratio %lf, throw distance %lf m, image %lf x %lf m",
                    &f.throw_ratio, &f.distance, &f.width, &f.height) != 4 ||
        std::sscanf(shift.c_str(), "  lens shift H %lf V %lf, %n", &f.shift_h, &f.shift_v, &check_at) != 2 ||
        check_at == 0 ||
        std::sscanf(light.c_str(), "  %lf lm, %lf lux on the image", &f.lumens, &f.lux) != 2 ||
        resolution.rfind("  resolution ", 0) != 0) {
        return f;
    }
    f.found = true;
    f.model_line = model;
    f.shift_check = shift.substr(static_cast<std::size_t>(check_at));
    f.resolution = resolution.substr(2);
    return f;
}

// The summary's shift line ends so on a lens whose relation publishes no image circle.
constexpr const char* kNotChecked = "the lens publishes no image circle: the shift is not checked";

// A decoded PNG: its size and RGB pixels.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    long NotBlack() const {
        long lit = 0;
        for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) lit += rgb[i] + rgb[i + 1] + rgb[i + 2] > 0;
        return lit;
    }
    const unsigned char* At(int x, int y) const {
        return &rgb[3 * (static_cast<std::size_t>(y) * width + x)];
    }
    int Sum(int x, int y) const { return At(x, y)[0] + At(x, y)[1] + At(x, y)[2]; }
};

// False when the file does not decode.
bool ReadPng(const fs::path& file, Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) return false;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    return true;
}

// A pixel of the picture where a point of the venue lands, and what it must show.
struct PixelCheck {
    std::string what;
    int x, y;
    enum Kind { Lit, Dark } kind;
};

struct HandFigures {
    std::string name;
    std::string model_line;
    double throw_ratio, distance, width, height, shift_v, lumens, lux;
    std::string resolution;
};

TEST(VenueE2E, EachVenuePrintsItsFiguresAndRendersItsCamera) {
    const auto folder = Folder("venue-e2e");
    // Hall: two Orvel 8 (8000 lm each) stacked 2 x 1 at 7.5 m with throw ratio 1.5: a 5 m wide 16:10 image
    // (5 x 1200 / 1920 = 3.125 m) takes 16000 lm / 15.625 m2 = 1024 lux.
    // Facade: four Dravon 30 4K (30000 lm) at 8 m with throw ratio 1.6: 5 m x 3.125 m each, edge to edge
    // over 20 m; 30000 lm / 15.625 m2 = 1920 lux. Lens loss is off by default. The "4K" model drives its
    // 1920 x 1200 chip with the quad-pixel drive, off in the venue.
    const struct {
        std::string venue;
        std::vector<HandFigures> projectors;
        std::vector<std::pair<std::string, std::string>> probes;  // the place and panel of each probe
        std::vector<PixelCheck> pixels;
    } venues[] = {
        {"conference_hall",
         {{"Stage rig", "Aldrion Orvel 8, lens Standard zoom 1.2-2.0, 2 x 1 stack", 1.5, 7.5, 5.0, 3.125, 0.0,
           16000, 1024.0, "resolution 1920 x 1200"}},
         // On the screen the rig's light is even: 1024 lux wherever the image falls, at 7.5 m from the lens
         // in the middle and sqrt(7.5^2 + 2^2) = 7.76 m 2 m aside; 5000 mm over 1920 columns: 2.60 mm/px.
         {{"Sonde left", "(-2.00, 1.70, 0.00) m:\n  1024.0 lux | 7.76 m | 2.60 mm/px\n"},
          {"Sonde centre", "(0.00, 1.70, 0.00) m:\n  1024.0 lux | 7.50 m | 2.60 mm/px\n"},
          {"Sonde right", "(2.00, 1.70, 0.00) m:\n  1024.0 lux | 7.76 m | 2.60 mm/px\n"}},
         // The camera at (0, 1.75, -5.6) m with a 24 mm lens on a 36 mm film: 853.3 px per unit of X / Z.
         {{"the image below its centre (0, 1.4, 0)", 640, 360 + 853 * 35 / 560, PixelCheck::Lit},
          {"the image's left part (-2, 1.0, 0)", 640 - 853 * 200 / 560, 360 + 853 * 75 / 560,
           PixelCheck::Lit},
          {"the wall above the image (0, 3.3, 0)", 640, 360 - 853 * 155 / 560, PixelCheck::Dark},
          {"the wall beside the image (-2.8, 1.7, 0)", 640 - 853 * 280 / 560, 368, PixelCheck::Dark}}},
        {"outdoor_facade",
         {{"Facade 1", "Corvessa Dravon 30 4K, lens Standard zoom 1.2-2.0", 1.6, 8.0, 5.0, 3.125, 0.3, 30000,
           1920.0, "resolution 1920 x 1200, quad-pixel drive off"},
          {"Facade 2", "Corvessa Dravon 30 4K, lens Standard zoom 1.2-2.0", 1.6, 8.0, 5.0, 3.125, 0.3, 30000,
           1920.0, "resolution 1920 x 1200, quad-pixel drive off"},
          {"Facade 3", "Corvessa Dravon 30 4K, lens Standard zoom 1.2-2.0", 1.6, 8.0, 5.0, 3.125, 0.3, 30000,
           1920.0, "resolution 1920 x 1200, quad-pixel drive off"},
          {"Facade 4", "Corvessa Dravon 30 4K, lens Standard zoom 1.2-2.0", 1.6, 8.0, 5.0, 3.125, 0.3, 30000,
           1920.0, "resolution 1920 x 1200, quad-pixel drive off"}},
         // The lit probe takes one projector's 1920 lux at sqrt(8^2 + 1.5^2) = 8.14 m; the balcony stands
         // between the probe above it and the lens of "Facade 3" below, so that probe reads lower: nothing.
         {{"Sonde lit", "(-2.50, 4.00, 0.00) m:\n  1920.0 lux | 8.14 m | 2.60 mm/px\n"},
          {"Sonde shadow", "(2.50, 5.00, 0.00) m:\n  No projector lights this point\n"}},
         // The camera at (0, 4, -23) m with a 36 mm lens: 1280 px per unit of X / Z. The balcony's shadow on
         // the face reaches from its top (4.7 m) to 250 + 220 x 800 / 630 = 529 cm; the image ends at 5.56 m.
         // Facade 1 is over the light budget and shows through camera mapping, lit all the same.
         {{"Facade 1's image (-7.5, 3.0, 0)", 640 - 1280 * 750 / 2300, 360 + 1280 * 100 / 2300,
           PixelCheck::Lit},
          {"Facade 2's image (-2.5, 3.0, 0)", 640 - 1280 * 250 / 2300, 360 + 1280 * 100 / 2300,
           PixelCheck::Lit},
          {"Facade 3's image below the balcony (2.5, 3.0, 0)", 640 + 1280 * 250 / 2300,
           360 + 1280 * 100 / 2300, PixelCheck::Lit},
          {"the balcony's shadow (2.5, 5.0, 0)", 640 + 1280 * 250 / 2300, 360 - 1280 * 100 / 2300,
           PixelCheck::Dark},
          {"the face above the images (0, 7, 0)", 640, 360 - 1280 * 300 / 2300, PixelCheck::Dark}}},
    };
    for (const auto& venue : venues) {
        const fs::path scene = kVenues / (venue.venue + ".json");
        const std::string before = ReadWhole(scene);
        const fs::path png = folder / (venue.venue + ".png");
        const HostRunResult r =
            RunHostProgram("-open '" + scene.string() + "' -render '" + png.string() + "'");
        ASSERT_EQ(r.exit_code, 0) << venue.venue << ": " << r.output;
        for (const HandFigures& hand : venue.projectors) {
            const Figures f = ReadFigures(r.output, hand.name);
            ASSERT_TRUE(f.found) << hand.name << " in\n" << r.output;
            EXPECT_EQ(f.model_line, hand.model_line);
            EXPECT_NEAR(f.throw_ratio, hand.throw_ratio, 0.0005) << hand.name;
            EXPECT_NEAR(f.distance, hand.distance, 0.0005) << hand.name;
            // The width from the throw distance and ratio, the height from the 16:10 matrix.
            EXPECT_NEAR(f.width, hand.distance / hand.throw_ratio, 0.0005) << hand.name;
            EXPECT_NEAR(f.width, hand.width, 0.0005) << hand.name;
            EXPECT_NEAR(f.height, hand.height, 0.0005) << hand.name;
            EXPECT_NEAR(f.shift_h, 0.0, 1e-9) << hand.name;
            EXPECT_NEAR(f.shift_v, hand.shift_v, 0.0005) << hand.name;
            // Neither venue's lens publishes an image circle.
            EXPECT_EQ(f.shift_check, kNotChecked) << hand.name;
            EXPECT_EQ(f.resolution, hand.resolution) << hand.name;
            EXPECT_EQ(f.lumens, hand.lumens) << hand.name;
            EXPECT_NEAR(f.lux, hand.lumens / (hand.width * hand.height), 0.05) << hand.name;
            EXPECT_NEAR(f.lux, hand.lux, 0.05) << hand.name;
        }
        for (const auto& [probe, line] : venue.probes)
            EXPECT_NE(r.output.find("Sonde \"" + probe + "\" at " + line), std::string::npos)
                << probe << " in\n"
                << r.output;
        EXPECT_EQ(r.output.find("did not settle"), std::string::npos) << r.output;
        Picture picture;
        ASSERT_TRUE(ReadPng(png, picture)) << png;
        EXPECT_EQ(picture.width, 1280);
        EXPECT_EQ(picture.height, 720);
        EXPECT_GT(picture.NotBlack(), 1280L * 720 / 4) << venue.venue;
        // Where the projectors' light lands the wall takes the luma tint (red above blue) over the card and
        // is far brighter than the surface the house or street light alone shows.
        int dark_sum = 0;
        for (const PixelCheck& check : venue.pixels) {
            if (check.kind == PixelCheck::Dark) dark_sum = std::max(dark_sum, picture.Sum(check.x, check.y));
        }
        for (const PixelCheck& check : venue.pixels) {
            const unsigned char* p = picture.At(check.x, check.y);
            if (check.kind != PixelCheck::Lit) continue;
            EXPECT_GT(picture.Sum(check.x, check.y), 2 * dark_sum)
                << venue.venue << ": " << check.what << " " << int(p[0]) << " " << int(p[1]) << " "
                << int(p[2]) << " against " << dark_sum;
            EXPECT_GT(p[0], p[2] + 20) << venue.venue << ": " << check.what;
        }
        EXPECT_EQ(ReadWhole(scene), before) << venue.venue;
    }
    fs::remove_all(folder);
}

// The example scenes open, settle and describe their projectors: the side-by-side pair of Rhondel 14 on the
// cross-shaped shift zone of its standard zoom sits 0.58 m apart before a 2.4 m image, which asks each unit
// for a sideways shift of about an eighth of the image width where the lens allows a tenth: the rig does not
// fit. The lone Zentara asks for 0.4 image widths up and is held inside its circle; an "(auto)" lens is
// named.
TEST(VenueE2E, TheExampleScenesSettleAndSayWhatFits) {
    const fs::path scenes = fs::path(HALYX_SOURCE_DIR) / "examples" / "scenes";
    for (const auto& entry : fs::directory_iterator(scenes)) {
        if (entry.path().extension() != ".json") continue;
        const HostRunResult r = RunHostProgram("-open '" + entry.path().string() + "'");
        EXPECT_EQ(r.exit_code, 0) << entry.path() << ": " << r.output;
        EXPECT_EQ(r.output.find("did not settle"), std::string::npos) << entry.path() << ": " << r.output;
    }
    const HostRunResult shifted =
        RunHostProgram("-open '" + (scenes / "shift_outside_circle.json").string() + "'");
    const Figures pair = ReadFigures(shifted.output, "Pair");
    ASSERT_TRUE(pair.found) << shifted.output;
    EXPECT_EQ(pair.model_line, "Varkon Rhondel 14, lens Standard zoom 1.2-2.0, 1 x 2 stack");
    EXPECT_EQ(pair.shift_check, "does not fit the image circle");
    EXPECT_NEAR(pair.width, 2.4, 0.0005);
    // Below its figures, the shift each unit would need and where its image lands.
    for (const std::string unit : {"\n    col 1 ", "\n    col 2 "}) {
        const std::size_t at = shifted.output.find(unit);
        ASSERT_NE(at, std::string::npos) << unit << shifted.output;
        const std::string line = shifted.output.substr(at + 1, shifted.output.find('\n', at + 1) - at - 1);
        EXPECT_NE(line.find("lens runs out -- lands "), std::string::npos) << line;
    }
    const Figures single = ReadFigures(shifted.output, "Single");
    ASSERT_TRUE(single.found) << shifted.output;
    EXPECT_EQ(single.shift_check, "fits the image circle");
    EXPECT_GT(single.shift_v, 0.2);
    EXPECT_LT(single.shift_v, 0.4);
    EXPECT_NE(shifted.output.find("\n  lens shift V 0.400 asked, held at "), std::string::npos)
        << shifted.output;
    const HostRunResult small = RunHostProgram("-open '" + (scenes / "small_venue.json").string() + "'");
    EXPECT_NE(small.output.find("Aldrion Kestra 3, lens Built-in zoom 1.36-2.18 (auto)"), std::string::npos)
        << small.output;
}

// One catalogue projector before a 20 x 8 m wall, as a planner writes it: a Quillon Novarel 13 (13000 lm,
// 1920 x 1200) with its standard zoom, 7 m from the wall with throw ratio 1.5, and the entries of `data`
// over those.
std::string OneProjectorScene(const std::string& data, const std::string& offset = "[0, 150, -700]") {
    return R"({"format": "halyx.scene", "version": 1, "objects": [
  {"type": 5100, "name": "Wall", "points": [[-1000, 0, 0], [1000, 0, 0], [1000, 800, 0], [-1000, 800, 0]],
   "polygons": [[0, 1, 2, 3]]},
  {"type": 1067157, "name": "P", "matrix": {"off": )" +
           offset +
           R"(}, "data": [{"id": 5000, "int32": 0}, {"id": 2001, "int32": 2}, {"id": 2003, "real": 700}, )" +
           data + "]}]}";
}

// The lines the summary prints from the projector's first on.
std::vector<std::string> SummaryLines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output.substr(std::min(output.find("Projector \""), output.size())));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// What the summary says it used and changed, line by line. At 7 m the standard zoom's formulas give
// 1.2 / (1 - 0.06 / 7) = 1.210 to 2 / (1 - 0.06 / 7) = 2.017; the width is 7 m over the ratio, the height
// 1200 / 1920 of it, the lux 13000 lm over the area (6000 lm and 2160 / 3840 for the Zentara 6).
TEST(VenueE2E, TheSummarySaysWhatItUsedAndWhatItChanged) {
    const auto folder = Folder("venue-e2e-asked");
    const std::string novarel = R"({"id": 1001, "int32": 6}, {"id": 1002, "int32": 36}, )";
    const std::string standard = R"({"id": 1003, "int32": 147}, )";
    const std::string head = "Projector \"P\": Quillon Novarel 13, lens Standard zoom 1.2-2.0";
    const std::string as_asked = "  throw ratio 1.500, throw distance 7.000 m, image 4.667 x 2.917 m";
    const std::string unchecked = std::string("  lens shift H +0.000 V +0.000, ") + kNotChecked;
    const std::string light = "  13000 lm, 955.1 lux on the image";
    const std::string matrix = "  resolution 1920 x 1200";
    const struct {
        std::string name;
        std::string data;
        std::string offset;
        std::vector<std::string> lines;
    } rows[] = {
        {"as_asked",
         novarel + standard + R"({"id": 2008, "real": 1.5})",
         "[0, 150, -700]",
         {head, as_asked, unchecked, light, matrix}},
        // 135 is a Varkon lens of the Rhondel and Talomar models.
        {"lens_of_another_model",
         novarel + R"({"id": 1003, "int32": 135}, {"id": 2008, "real": 1.25})",
         "[0, 150, -700]",
         {head, "  throw ratio 1.250, throw distance 7.000 m, image 5.600 x 3.500 m", unchecked,
          "  13000 lm, 663.3 lux on the image", matrix,
          "  lens 135 (\"Short zoom 0.8-1.0\") is not a lens of this model: its default lens \"Standard zoom "
          "1.2-2.0\" is used"}},
        {"unknown_lens",
         novarel + R"({"id": 1003, "int32": 999}, {"id": 2008, "real": 1.5})",
         "[0, 150, -700]",
         {head, as_asked, unchecked, light, matrix,
          "  lens 999 is not in the catalogue: the model's default lens \"Standard zoom 1.2-2.0\" is used"}},
        {"ratio_above",
         novarel + standard + R"({"id": 2008, "real": 3.5})",
         "[0, 150, -700]",
         {head, "  throw ratio 2.017, throw distance 7.000 m, image 3.470 x 2.169 m", unchecked,
          "  13000 lm, 1727.4 lux on the image", matrix,
          "  throw ratio 3.500 asked, held at 2.017 (the lens's range 1.210-2.017)"}},
        {"ratio_below",
         novarel + standard + R"({"id": 2008, "real": 0.5})",
         "[0, 150, -700]",
         {head, "  throw ratio 1.210, throw distance 7.000 m, image 5.783 x 3.615 m", unchecked,
          "  13000 lm, 621.9 lux on the image", matrix,
          "  throw ratio 0.500 asked, held at 1.210 (the lens's range 1.210-2.017)"}},
        // No ratio in the file: the object's starting ratio (0.8) is held to the range without a word,
        // since nobody asked for it.
        {"ratio_not_given",
         novarel + standard + R"({"id": 2009, "real": 0})",
         "[0, 150, -700]",
         {head, "  throw ratio 1.210, throw distance 7.000 m, image 5.783 x 3.615 m", unchecked,
          "  13000 lm, 621.9 lux on the image", matrix}},
        // The Zentara 6's standard zoom publishes a circle of 0.75 image widths: the top corners of a
        // 16:9 image half a width aside reach it at 0.28 image widths up, a little less on its polygon.
        {"shift_held",
         R"({"id": 1001, "int32": 3}, {"id": 1002, "int32": 16}, {"id": 1003, "int32": 122}, )"
         R"({"id": 2008, "real": 1.5}, {"id": 2010, "real": 0.6})",
         "[0, 150, -700]",
         {"Projector \"P\": Mirelle Zentara 6, lens Standard zoom 1.2-2.0",
          "  throw ratio 1.500, throw distance 7.000 m, image 4.667 x 2.625 m",
          "  lens shift H +0.000 V +0.274, fits the image circle", "  6000 lm, 489.8 lux on the image",
          "  resolution 3840 x 2160", "  lens shift V 0.600 asked, held at 0.274 inside the image circle"}},
        {"shift_unchecked",
         novarel + standard + R"({"id": 2008, "real": 1.5}, {"id": 2010, "real": 1.5})",
         "[0, 150, -700]",
         {head, as_asked, std::string("  lens shift H +0.000 V +1.500, ") + kNotChecked, light, matrix}},
        // Turned away from the wall: the image lands on nothing.
        {"facing_away",
         novarel + standard + R"({"id": 2008, "real": 1.5})",
         "[0, 150, 700]",
         {head, as_asked, unchecked, light, matrix, "  its image lands on no surface of the scene"}},
    };
    for (const auto& row : rows) {
        const fs::path scene = folder / (row.name + ".json");
        std::ofstream(scene) << OneProjectorScene(row.data, row.offset);
        const HostRunResult r = RunHostProgram("-open " + Quoted(scene));
        EXPECT_EQ(r.exit_code, 0) << row.name << ": " << r.output;
        EXPECT_EQ(SummaryLines(r.output), row.lines) << row.name << ":\n" << r.output;
    }
    fs::remove_all(folder);
}

// The report says the same: the batch's snapshot of a scene asked for throw ratio 3.5 prints the held ratio
// in the placement table, marked (the legend of the marks follows the table only when a cell is marked),
// and the note under the line says what was asked.
TEST(VenueE2E, TheReportMarksTheHeldRatioAndSaysWhatWasAsked) {
    const auto folder = Folder("venue-e2e-asked-report");
    const std::string novarel =
        R"({"id": 1001, "int32": 6}, {"id": 1002, "int32": 36}, {"id": 1003, "int32": 147}, )";
    const std::string legend =
        "A lens, throw ratio or shift in red on a projector's own line is one the "
        "plugin held or replaced";
    const struct {
        std::string name;
        double ratio;
        std::string row;   // the first line of the placement row, its cells one space apart
        std::string note;  // empty: none
    } rows[] = {
        {"held", 3.5, "P1 P Quillon Novarel 13, 2,017 0,00 / 1,50 / -7,00 0,0 / 0,0 / 0,0 0,0 0,0 7,00 1727",
         "P1: throw ratio 3.500 asked, held at 2.017 (the lens's range 1.210-2.017)"},
        {"as_asked", 1.5,
         "P1 P Quillon Novarel 13, 1,500 0,00 / 1,50 / -7,00 0,0 / 0,0 / 0,0 0,0 0,0 7,00 955", ""},
    };
    for (const auto& row : rows) {
        const fs::path scene = folder / (row.name + ".json");
        std::ofstream(scene) << OneProjectorScene(novarel + R"({"id": 2008, "real": )" +
                                                  std::to_string(row.ratio) + "}");
        const fs::path out = folder / row.name;
        const HostRunResult run =
            RunHostProgram("-qz_report_test " + Quoted(out) + " -qz_report_scene " + Quoted(scene));
        EXPECT_EQ(run.exit_code, 0) << row.name << ": " << run.output;
        const HostRunResult text = RunProgram("pdftotext -layout " + Quoted(out / "scene.pdf") + " -");
        ASSERT_EQ(text.exit_code, 0) << text.output;
        // Each line with its words one space apart, and the whole text so.
        std::vector<std::string> lines;
        std::string words;
        std::istringstream in(text.output);
        for (std::string line; std::getline(in, line);) {
            std::istringstream line_in(line);
            std::string spaced;
            for (std::string word; line_in >> word;) spaced += (spaced.empty() ? "" : " ") + word;
            lines.push_back(spaced);
            if (!spaced.empty()) words += (words.empty() ? "" : " ") + spaced;
        }
        EXPECT_NE(std::find(lines.begin(), lines.end(), row.row), lines.end()) << row.name << ":\n"
                                                                               << text.output;
        if (row.note.empty()) {
            EXPECT_EQ(words.find(" asked, held at "), std::string::npos) << row.name << ":\n" << words;
            EXPECT_EQ(words.find(legend), std::string::npos) << row.name << ":\n" << words;
        } else {
            EXPECT_NE(words.find(row.note), std::string::npos) << row.name << ":\n" << words;
            EXPECT_NE(words.find(legend), std::string::npos) << row.name << ":\n" << words;
        }
    }
    fs::remove_all(folder);
}

TEST(VenueE2E, AVenueThatCannotBePlannedFailsAndLeavesTheSceneAlone) {
    const auto folder = Folder("venue-e2e-failures");
    std::ofstream(folder / "malformed.json") << R"({"format": "halyx.scene", "version": 1, "objects": [)";
    std::string unknown = ReadWhole(kVenues / "conference_hall.json");
    const std::string model = R"({"id": 1002, "int32": 4})";
    ASSERT_NE(unknown.find(model), std::string::npos);
    unknown.replace(unknown.find(model), model.size(), R"({"id": 1002, "int32": 4711})");
    std::ofstream(folder / "unknown.json") << unknown;
    const struct {
        std::string scene;
        int exit_code;
        std::string message;
    } rows[] = {
        {"missing.json", 5, "cannot open the scene"},
        {"malformed.json", 5, "cannot open the scene"},
        {"unknown.json", 1, "Projector \"Stage rig\": model 4711 is not in the catalogue"},
    };
    for (const auto& row : rows) {
        const fs::path scene = folder / row.scene;
        const std::string before = fs::exists(scene) ? ReadWhole(scene) : std::string();
        const HostRunResult r =
            RunHostProgram("-open '" + scene.string() + "' -render '" + (folder / "out.png").string() +
                           "' -save '" + (folder / "out.json").string() + "'");
        EXPECT_EQ(r.exit_code, row.exit_code) << row.scene << ": " << r.output;
        EXPECT_NE(r.output.find(row.message), std::string::npos) << row.scene << ": " << r.output;
        EXPECT_FALSE(fs::exists(folder / "out.png")) << row.scene;
        EXPECT_FALSE(fs::exists(folder / "out.json")) << row.scene;
        EXPECT_EQ(fs::exists(scene) ? ReadWhole(scene) : std::string(), before) << row.scene;
        EXPECT_FALSE(fs::exists(folder / "missing.json"));
    }
    // Moved behind the projectors, the balcony shadows nothing and the probe above its place is lit.
    std::string open_facade = ReadWhole(kVenues / "outdoor_facade.json");
    const std::string balcony = R"("matrix": {"off": [250, 410, -95]})";
    ASSERT_NE(open_facade.find(balcony), std::string::npos);
    open_facade.replace(open_facade.find(balcony), balcony.size(), R"("matrix": {"off": [250, 410, -2000]})");
    std::ofstream(folder / "open_facade.json") << open_facade;
    const HostRunResult lit = RunHostProgram("-open '" + (folder / "open_facade.json").string() + "'");
    ASSERT_EQ(lit.exit_code, 0) << lit.output;
    EXPECT_NE(lit.output.find("Sonde \"Sonde shadow\" at (2.50, 5.00, 0.00) m:\n  1920.0 lux"),
              std::string::npos)
        << lit.output;

    // Saved over itself, a venue is written beside and moved into place, and opens again as it was planned.
    const fs::path copy = folder / "hall.json";
    fs::copy_file(kVenues / "conference_hall.json", copy);
    const HostRunResult saved = RunHostProgram("-open '" + copy.string() + "' -save '" + copy.string() + "'");
    ASSERT_EQ(saved.exit_code, 0) << saved.output;
    const HostRunResult again = RunHostProgram("-open '" + copy.string() + "'");
    ASSERT_EQ(again.exit_code, 0) << again.output;
    EXPECT_NEAR(ReadFigures(again.output, "Stage rig").lux, 1024.0, 0.05) << again.output;
    fs::remove_all(folder);
}

// Projectors named with the longest text a scene file holds: evaluated, their materials named after them,
// the venue saves and opens again.
TEST(VenueE2E, ProjectorsNamedAtTheTextBoundSaveAgainOnceEvaluated) {
    const auto folder = Folder("venue-e2e-long-names");
    std::string venue = ReadWhole(fs::path(HALYX_SOURCE_DIR) / "examples" / "scenes" / "small_venue.json");
    for (const std::string name : {"Left projector", "Right projector"}) {
        const std::string quoted = "\"" + name + "\"";
        ASSERT_NE(venue.find(quoted), std::string::npos) << name;
        venue.replace(venue.find(quoted), quoted.size(), "\"" + std::string(65536, name[0]) + "\"");
    }
    std::ofstream(folder / "long.json") << venue;
    const HostRunResult saved = RunHostProgram("-open '" + (folder / "long.json").string() + "' -save '" +
                                               (folder / "saved.json").string() + "'");
    EXPECT_EQ(saved.exit_code, 0) << saved.output.substr(0, 2000);
    const HostRunResult again = RunHostProgram("-open '" + (folder / "saved.json").string() + "' -save '" +
                                               (folder / "again.json").string() + "'");
    EXPECT_EQ(again.exit_code, 0) << again.output.substr(0, 2000);
    EXPECT_NE(ReadWhole(folder / "again.json").find("\"LensOn_LLLL"), std::string::npos);
    fs::remove_all(folder);
}

// A floor or a probe beyond the reach of the occlusion rays: the probes say they cannot be measured, with the
// object named, and a render names the object; nothing stops the program.
TEST(VenueE2E, FarCoordinatesAreRefusedWithTheObjectNamedNeverAnAbort) {
    const auto folder = Folder("venue-e2e-far");
    const std::string hall = ReadWhole(kVenues / "conference_hall.json");
    const std::string floor = R"({"type": 5100, "name": "Floor")";
    ASSERT_NE(hall.find(floor), std::string::npos);
    const std::string probe = R"("name": "Sonde right", "matrix": {"off": [200, 170, 0]})";
    ASSERT_NE(hall.find(probe), std::string::npos);
    const struct {
        std::string name;
        std::string from, to;
        std::string said;
    } rows[] = {
        {"floor_1e20", floor, floor + R"(, "matrix": {"off": [0, 1e20, 0]})",
         "Sonde \"Sonde left\" at (-2.00, 1.70, 0.00) m: cannot be measured: a ray taken into the frame of "
         "object \"Floor\" starts beyond the occlusion rays' reach (1e15 cm)"},
        {"floor_1e30", floor, floor + R"(, "matrix": {"off": [0, -1e30, 0]})",
         "object \"Floor\" starts beyond"},
        {"floor_1e308", floor, floor + R"(, "matrix": {"off": [1e308, 0, 0]})",
         "object \"Floor\" starts beyond"},
        // The place in exponent form, not in 307 digits.
        {"probe_1e308", probe, R"("name": "Sonde right", "matrix": {"off": [1e308, 170, 0]})",
         "Sonde \"Sonde right\" at (1.00e+306, 1.70, 0.00) m: cannot be measured: it stands beyond the "
         "occlusion rays' reach (1e15 cm from the origin)"},
    };
    for (const auto& row : rows) {
        std::string text = hall;
        text.replace(text.find(row.from), row.from.size(), row.to);
        const fs::path scene = folder / (row.name + ".json");
        std::ofstream(scene) << text;
        const HostRunResult opened = RunHostProgram("-open '" + scene.string() + "'");
        EXPECT_EQ(opened.exit_code, 0) << row.name << ": " << opened.output;
        EXPECT_NE(opened.output.find(row.said), std::string::npos) << row.name << ": " << opened.output;
        EXPECT_NE(opened.output.find("Projector \"Stage rig\": "), std::string::npos) << opened.output;
    }
    std::string far = hall;
    far.replace(far.find(floor), floor.size(), floor + R"(, "matrix": {"off": [0, 1e20, 0]})");
    std::ofstream(folder / "far.json") << far;
    const fs::path png = folder / "far.png";
    const HostRunResult rendered =
        RunHostProgram("-scene '" + (folder / "far.json").string() + "' -render '" + png.string() + "'");
    EXPECT_EQ(rendered.exit_code, 6) << rendered.output;
    EXPECT_NE(
        rendered.output.find("cannot render the scene: the render failed: object \"Floor\": its point 0 "
                             "lies beyond the shadow rays' reach (1e15 units from the origin)"),
        std::string::npos)
        << rendered.output;
    EXPECT_FALSE(fs::exists(png));
    fs::remove_all(folder);
}

}  // namespace
