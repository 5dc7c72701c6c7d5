/*
 * Checks the translation between the host's numbered container entries and the plain
 * TestCardParams struct. Defaults are written and read back, an empty container shows the
 * fallbacks, and single ids of different types are set to see which member they reach. The same
 * reader is also tried on a container pointer and on a node, where missing data must give false.
 */
#include "shader/test_card_container.h"

#include <gtest/gtest.h>

namespace cinema {
namespace {

namespace ck = common_ketra;

// Compares the plain parameters through the field table, so a field added there is covered without
// a change here. Text blocks and overlays are not taken from that table and are compared by hand;
// a new member of theirs needs its own line. Values must match exactly, without a tolerance.
void ExpectSameParams(const ck::TestCardParams& a, const ck::TestCardParams& b) {
    for (const ck::TestCardField& f : ck::TestCardFields())
        std::visit([&](auto member) { EXPECT_TRUE(a.*member == b.*member) << "parameter " << f.id; },
                   f.member);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(a.textBlocks[i].enabled, b.textBlocks[i].enabled);
        EXPECT_EQ(a.textBlocks[i].text, b.textBlocks[i].text);
        EXPECT_EQ(a.textBlocks[i].x, b.textBlocks[i].x);
        EXPECT_EQ(a.textBlocks[i].y, b.textBlocks[i].y);
        EXPECT_EQ(a.textBlocks[i].size, b.textBlocks[i].size);
        EXPECT_EQ(a.textBlocks[i].opacity, b.textBlocks[i].opacity);
        EXPECT_EQ(a.overlays[i].enabled, b.overlays[i].enabled);
        EXPECT_EQ(a.overlays[i].x, b.overlays[i].x);
        EXPECT_EQ(a.overlays[i].y, b.overlays[i].y);
        EXPECT_EQ(a.overlays[i].size, b.overlays[i].size);
        EXPECT_EQ(a.overlays[i].opacity, b.overlays[i].opacity);
    }
}

TEST(TestCardContainer, DefaultsWriteAllParametersAndReadBack) {
    BaseContainer bc;
    WriteTestCardDefaults(bc);
    // The count covers the whole set of defaults, and the shader's Init test expects the same 99,
    // so adding a default means changing both.
    EXPECT_EQ(bc.Size(), 99u);
    EXPECT_EQ(bc.GetData(1077).GetType(), DataType::Int32);
    EXPECT_EQ(bc.GetData(1021).GetType(), DataType::Float);
    EXPECT_EQ(bc.GetData(1012).GetType(), DataType::Vector);
    EXPECT_EQ(bc.GetData(1073).GetType(), DataType::String);
    EXPECT_EQ(bc.GetData(1271).GetType(), DataType::Filename);
    EXPECT_EQ(bc.GetString(1073).Utf8(), "Projector 01");
    EXPECT_EQ(bc.GetFloat(1223), 0.90);
    // The defaults written to the container and the member defaults of the struct must agree, or a
    // new shader would differ from a default card.
    ExpectSameParams(ReadTestCardContainer(bc), ck::TestCardParams());
}

TEST(TestCardContainer, EmptyContainerReadsDefaultsButNoNameAndZeroOverlayPositions) {
    const ck::TestCardParams p = ReadTestCardContainer(BaseContainer());
    ck::TestCardParams expected;
    // A missing id mostly falls back to the struct's default, but the name and the overlay
    // positions read as empty and 0, so these need to be written to keep their defaults.
    expected.name.clear();
    for (auto& o : expected.overlays) o.x = o.y = 0.0;
    ExpectSameParams(p, expected);
    EXPECT_TRUE(p.name.empty());
}

TEST(TestCardContainer, ReadsEachKindById) {
    BaseContainer bc;
    bc.SetInt32(1077, 0);  // stored unchanged; users clamp
    bc.SetInt32(1085, 4);
    bc.SetFloat(1021, 2.5);
    bc.SetBool(1031, false);
    bc.SetVector(1116, Vector(0.1, 0.2, 0.3));
    bc.SetString(1121, String("A7 \xC3\xA4"));
    // Block and overlay ids advance by 10 per slot: 1211 = 1201 + 10 is the text of block 1, and
    // 1270 = 1250 + 20 is the switch of overlay 2.
    bc.SetString(1211, String("second block"));
    bc.SetFloat(1213, 0.5);
    bc.SetBool(1270, false);
    bc.SetFloat(1264, 0.3);
    bc.SetInt32(1130, 7);  // a legacy value the card never reads
    const ck::TestCardParams p = ReadTestCardContainer(bc);
    EXPECT_EQ(p.width, 0);
    EXPECT_EQ(p.ratioWidth, 4);
    EXPECT_EQ(p.lineWidth, 2.5);
    EXPECT_FALSE(p.showDiagonals);
    EXPECT_EQ(p.ringColour1, (ck::Rgb{0.1, 0.2, 0.3}));
    EXPECT_EQ(p.model, "A7 \xC3\xA4");
    EXPECT_EQ(p.textBlocks[1].text, "second block");
    EXPECT_EQ(p.textBlocks[1].y, 0.5);
    EXPECT_EQ(p.textBlocks[2].y, 0.90);
    EXPECT_FALSE(p.overlays[2].enabled);
    EXPECT_EQ(p.overlays[1].size, 0.3);

    ck::TestCardParams out;
    // The cast picks the overload, as a bare nullptr would fit both the container and the node
    // version.
    EXPECT_FALSE(ReadTestCardParams(static_cast<const BaseContainer*>(nullptr), out));
    EXPECT_TRUE(ReadTestCardParams(&bc, out));
    EXPECT_EQ(out.model, p.model);
    BaseList2D node(1069758);
    EXPECT_FALSE(ReadTestCardParams(static_cast<const BaseList2D*>(nullptr), out));
    node.SetData(bc);
    ASSERT_TRUE(ReadTestCardParams(&node, out));
    EXPECT_EQ(out.ratioWidth, 4);
    // A node that has lost its container is refused just like a null node.
    node.RemoveDataInstance();
    EXPECT_FALSE(ReadTestCardParams(&node, out));
    bc.SetFilename(1261, Filename("/show/logo.png"));
    EXPECT_EQ(TestCardOverlayFile(bc, 1).Utf8(), "/show/logo.png");
    EXPECT_FALSE(TestCardOverlayFile(bc, 0).IsPopulated());
}

}  // namespace
}  // namespace cinema
