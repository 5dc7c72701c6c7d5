// The settings of the numbered test card: one plain record whose fields mirror the parameters of the
// "Test Pattern" shader, with their identifiers, and two small helpers on card settings.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "image/rgb.h"

namespace common_ketra {

// Parameter identifiers of the card in the shader's container.
namespace card_id {
// TestCardFields pairs each identifier from here down to kRatioSize with its field. The numbers do
// not follow the order of the record, so a field cannot be found by offset from a neighbour. They
// are the keys of the container, so changing one breaks the match with its stored parameter.
inline constexpr std::int32_t kWidth = 1077;
inline constexpr std::int32_t kHeight = 1078;
inline constexpr std::int32_t kRatioWidth = 1085;
inline constexpr std::int32_t kRatioHeight = 1086;
inline constexpr std::int32_t kPatternScale = 1087;
inline constexpr std::int32_t kLineWidth = 1021;
inline constexpr std::int32_t kGridStep = 1100;
inline constexpr std::int32_t kRingSpacing = 1107;
inline constexpr std::int32_t kMarkerSize = 1101;
inline constexpr std::int32_t kMarkerOutline = 1106;
inline constexpr std::int32_t kShowBorder = 1030;
inline constexpr std::int32_t kShowCentreCross = 1102;
inline constexpr std::int32_t kShowCentreMarkers = 1103;
inline constexpr std::int32_t kShowGrid = 1020;
inline constexpr std::int32_t kShowEdgeMarkers = 1104;
inline constexpr std::int32_t kShowDiagonals = 1031;
inline constexpr std::int32_t kShowCornerMarkers = 1105;
inline constexpr std::int32_t kShowRings = 1033;
inline constexpr std::int32_t kGreyscale = 1010;
inline constexpr std::int32_t kInvert = 1011;
inline constexpr std::int32_t kBackgroundColour = 1012;
inline constexpr std::int32_t kBorderColour = 1110;
inline constexpr std::int32_t kCentreCrossColour = 1111;
inline constexpr std::int32_t kGridColour = 1014;
inline constexpr std::int32_t kCentreMarkerColour = 1112;
inline constexpr std::int32_t kMarkerOutlineColour = 1113;
inline constexpr std::int32_t kEdgeMarkerColour = 1114;
inline constexpr std::int32_t kDiagonalColour = 1115;
inline constexpr std::int32_t kRingColour1 = 1116;
inline constexpr std::int32_t kRingColour2 = 1117;
inline constexpr std::int32_t kRingColour3 = 1118;
inline constexpr std::int32_t kAutoTextColours = 1189;
inline constexpr std::int32_t kTextColour = 1171;
inline constexpr std::int32_t kTextOpacity = 1172;
inline constexpr std::int32_t kHaloPixels = 1173;
inline constexpr std::int32_t kHaloColour = 1174;
inline constexpr std::int32_t kNameScale = 1192;
inline constexpr std::int32_t kShowName = 1072;
inline constexpr std::int32_t kName = 1073;
inline constexpr std::int32_t kNameX = 1074;
inline constexpr std::int32_t kNameY = 1075;
inline constexpr std::int32_t kNameHeight = 1188;
inline constexpr std::int32_t kNameOpacity = 1187;
inline constexpr std::int32_t kShowLabel = 1180;
inline constexpr std::int32_t kLabel = 1181;
inline constexpr std::int32_t kLabelX = 1182;
inline constexpr std::int32_t kLabelY = 1183;
inline constexpr std::int32_t kLabelSize = 1184;
inline constexpr std::int32_t kLabelOpacity = 1185;
inline constexpr std::int32_t kShowModel = 1120;
inline constexpr std::int32_t kModel = 1121;
inline constexpr std::int32_t kModelX = 1122;
inline constexpr std::int32_t kModelY = 1123;
inline constexpr std::int32_t kModelSize = 1140;
inline constexpr std::int32_t kModelOpacity = 1186;
inline constexpr std::int32_t kShowResolution = 1076;
inline constexpr std::int32_t kResolutionX = 1079;
inline constexpr std::int32_t kResolutionY = 1080;
inline constexpr std::int32_t kResolutionSize = 1150;
inline constexpr std::int32_t kShowRatio = 1081;
inline constexpr std::int32_t kRatioX = 1082;
inline constexpr std::int32_t kRatioY = 1083;
inline constexpr std::int32_t kRatioSize = 1160;
// Text block i (0..2): base + 10 i; overlay i (0..2): base + 10 i.
inline constexpr std::int32_t kBlockEnabled = 1200;
// With the stride of 10, the text of block 2 is 1201 + 20 = 1221. The blocks end at 1225, below
// the first overlay identifier.
inline constexpr std::int32_t kBlockText = 1201;
inline constexpr std::int32_t kBlockX = 1202;
inline constexpr std::int32_t kBlockY = 1203;
inline constexpr std::int32_t kBlockSize = 1204;
inline constexpr std::int32_t kBlockOpacity = 1205;
inline constexpr std::int32_t kOverlayEnabled = 1250;
// TestCardOverlay has no matching member: the record holds an overlay's placement, while its
// pixels reach PlaceCardPicture separately as a TestCardPicture.
inline constexpr std::int32_t kOverlayFile = 1251;
inline constexpr std::int32_t kOverlayX = 1252;
inline constexpr std::int32_t kOverlayY = 1253;
inline constexpr std::int32_t kOverlaySize = 1254;
inline constexpr std::int32_t kOverlayOpacity = 1255;
// Each block and overlay uses offsets 0 to 5, so the stride must stay above 5 or neighbouring ones
// would share identifiers. It must also keep the third block below 1250.
inline constexpr std::int32_t kBlockStride = 10;
// Values kept for the update of cards made by older versions; the card never reads them.
inline constexpr std::int32_t kLegacyValueA = 1130;
inline constexpr std::int32_t kLegacyValueB = 1190;
}  // namespace card_id

// A free line of text on the card. Position and size are passed on to the text style as they are,
// while opacity is clamped to 0..1 when the item is built.
struct TestCardTextBlock {
    // On by default, yet a new block draws nothing because its empty text leaves the item
    // inactive.
    bool enabled = true;
    std::string text;
    double x = 0.04;
    // This is the first block's height; Defaults moves the later ones down.
    double y = 0.78;
    double size = 0.035;
    double opacity = 1.0;

    static TestCardTextBlock Defaults(int index);
};

struct TestCardTextBlocks {
    static std::array<TestCardTextBlock, 3> Defaults();
};

// Where and how strongly one picture is drawn. All four numbers are clamped to 0..1 when the
// picture is placed.
struct TestCardOverlay {
    bool enabled = true;
    // The share of the free room left of the picture, not the position of its edge: 1 puts it
    // flush against the right side.
    double x = 0.04;
    double y = 0.06;
    // A fraction of the card's width; the height follows from the picture's proportions and is
    // limited by the card's height.
    double size = 0.12;
    double opacity = 1.0;

    static TestCardOverlay Defaults(int index);
};

// The record stores values as given and enforces no ranges. Clamping happens where they are used,
// in ResolveTestCardLayout and BuildCardTextItems, so code that reads the fields directly must
// expect zero or negative sizes.
struct TestCardParams {
    std::int32_t width = 1920;
    std::int32_t height = 1080;
    std::int32_t ratioWidth = 0;
    std::int32_t ratioHeight = 0;
    // Clamped to 1..4 on use. It multiplies line width, grid step, marker size, marker outline and
    // halo width together, so the pattern keeps its proportions.
    std::int32_t patternScale = 1;
    double lineWidth = 1.0;
    // Spaces the edge markers as well as the grid, and is the unit for the distance between rings.
    std::int32_t gridStep = 100;
    // Counts the grid steps skipped between rings: they lie gridStep x (ringSpacing + 1) apart, so
    // the defaults give 200 pixels and 0 puts a ring at every step.
    std::int32_t ringSpacing = 1;
    // The height of the centre and corner triangles; the edge markers use half of it.
    std::int32_t markerSize = 60;
    double markerOutline = 1.0;
    bool showBorder = true;
    bool showCentreCross = true;
    bool showCentreMarkers = true;
    bool showGrid = true;
    bool showEdgeMarkers = true;
    bool showDiagonals = true;
    bool showCornerMarkers = true;
    bool showRings = true;
    // Applied with invert to the finished colour, so texts, pictures and border change along with
    // the pattern.
    bool greyscale = false;
    bool invert = false;
    Rgb backgroundColour{0.25, 0.25, 0.25};
    Rgb borderColour{1.0, 0.0, 1.0};
    Rgb centreCrossColour{1.0, 0.0, 1.0};
    Rgb gridColour{1.0, 1.0, 1.0};
    Rgb centreMarkerColour{0.0, 0.0, 1.0};
    Rgb markerOutlineColour{1.0, 1.0, 1.0};
    Rgb edgeMarkerColour{1.0, 0.0, 1.0};
    Rgb diagonalColour{0.0, 0.0, 1.0};
    Rgb ringColour1{1.0, 0.0, 0.0};
    Rgb ringColour2{0.0, 1.0, 0.0};
    Rgb ringColour3{0.0, 0.0, 1.0};
    // While this is on, textColour and haloColour are not read; textOpacity and haloPixels still
    // count.
    bool autoTextColours = true;
    Rgb textColour{1.0, 1.0, 1.0};
    double textOpacity = 1.0;
    double haloPixels = 2.0;
    Rgb haloColour{0.0, 0.0, 0.0};
    // Works together with nameHeight: the ink height is nameScale / 0.7 x nameHeight, capped at 1,
    // with nameScale first held to 0.05..1.
    double nameScale = 0.7;
    bool showName = true;
    std::string name = "Projector 01";
    double nameX = 0.5;
    double nameY = 0.5;
    double nameHeight = 0.7;
    double nameOpacity = 1.0;
    // On by default but without effect until a label text is set; the model line behaves the same
    // way.
    bool showLabel = true;
    std::string label;
    double labelX = 0.5;
    double labelY = 0.5;
    double labelSize = 0.08;
    double labelOpacity = 0.5;
    bool showModel = true;
    std::string model;
    double modelX = 0.5;
    double modelY = 0.96;
    double modelSize = 0.035;
    double modelOpacity = 0.6;
    bool showResolution = true;
    double resolutionX = 0.04;
    double resolutionY = 0.96;
    double resolutionSize = 0.05;
    bool showRatio = true;
    double ratioX = 0.96;
    double ratioY = 0.95;
    double ratioSize = 0.05;
    std::array<TestCardTextBlock, 3> textBlocks = TestCardTextBlocks::Defaults();
    std::array<TestCardOverlay, 3> overlays = {TestCardOverlay::Defaults(0), TestCardOverlay::Defaults(1),
                                               TestCardOverlay::Defaults(2)};

    void SetDefaults();
    // Releases the record's texts.
    void Destroy();
};

// One field of the record's first table with its parameter identifier, in the order of the record: what a
// container reader and the shader's defaults walk over (text blocks and overlays are separate).
struct TestCardField {
    std::int32_t id;
    // The alternative held tells the field's type. A caller visits the variant and applies the
    // member pointer to a record, so a field of a new type needs a new alternative here as well as
    // a row in the table.
    std::variant<std::int32_t TestCardParams::*, double TestCardParams::*, bool TestCardParams::*,
                 Rgb TestCardParams::*, std::string TestCardParams::*>
        member;
};
// The 63 plain fields.
std::span<const TestCardField> TestCardFields();

// The strokes a projector object doubles or halves on its card.
struct TestCardStrokes {
    // These defaults repeat those of the same fields in TestCardParams and must be changed
    // together with them.
    double lineWidth = 1.0;
    std::int32_t gridStep = 100;
    std::int32_t markerSize = 60;
    double markerOutline = 1.0;

    // Compares the doubles exactly, without a tolerance.
    bool operator==(const TestCardStrokes& o) const = default;
};

// With apply set, doubleThem chooses between a factor of 2 and one of 0.5; there is no neutral
// factor.
TestCardStrokes ScaleTestCardStrokes(const TestCardStrokes& strokes, bool doubleThem, bool apply);

// The model text to show behind a projector name: empty when the name already holds it.
std::string ModelTextBehindName(const std::string& name, const std::string& model);

}  // namespace common_ketra
