// "Frame", "Lens Generator" and "OpenBox": defaults, builds, tags, the lens validation and copies.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "host/clip_map.h"

#include "halyx_build_paths.h"
#include "host/description.h"
#include "projector/assembly/generator_objects.h"
#include "projector/record/casing_frame.h"
#include "small_generators_fixture.h"

namespace cinema {
namespace {

using testing::SmallGeneratorsTest;

// One expected entry, given as an object type, a parameter id and a value. Holding the value as
// GeData lets floats, integers and switches of all three generators share one table.
struct DefaultRow {
    Int32 type;
    Int32 id;
    GeData value;
};

// Allocates a fresh object for each row, so no row can see a value that an earlier one changed,
// and reads the entry straight from the object's container without building anything.
TEST_F(SmallGeneratorsTest, NewObjectsHoldTheirDefaults) {
    const DefaultRow rows[] = {
        {kFrameObjectId, kFrameWidth, GeData(200.0)},
        {kFrameObjectId, kFrameHeight, GeData(200.0)},
        {kFrameObjectId, kFrameDepth, GeData(200.0)},
        {kFrameObjectId, kFrameTubeDiameter, GeData(9.0)},
        {kLensGeneratorObjectId, kLensGenType, GeData(Int32(0))},
        {kLensGeneratorObjectId, kLensGenDiameter, GeData(10.0)},
        {kLensGeneratorObjectId, kLensGenL1, GeData(20.0)},
        {kLensGeneratorObjectId, kLensGenL2, GeData(20.0)},
        {kLensGeneratorObjectId, kLensGenL3, GeData(15.0)},
        {kLensGeneratorObjectId, kLensGenSegments, GeData(Int32(24))},
        {kLensGeneratorObjectId, kLensGenBendSegments, GeData(Int32(1))},
        {kOpenBoxObjectId, kOpenBoxWidth, GeData(100.0)},
        {kOpenBoxObjectId, kOpenBoxHeight, GeData(100.0)},
        {kOpenBoxObjectId, kOpenBoxDepth, GeData(100.0)},
        {kOpenBoxObjectId, kOpenBoxOffsetRight, GeData(0.0)},
        {kOpenBoxObjectId, kOpenBoxOffsetUp, GeData(0.0)},
        {kOpenBoxObjectId, kOpenBoxShowSlide, GeData(true)},
    };
    for (const DefaultRow& row : rows) {
        BaseObject* op = BaseObject::Alloc(row.type);
        ASSERT_NE(op, nullptr);
        const GeData* value = op->GetDataInstance()->GetDataPointer(row.id);
        // An ASSERT, because the next line dereferences the pointer. The type and id are streamed
        // out since all 17 rows fail on the same source line.
        ASSERT_NE(value, nullptr) << row.type << " " << row.id;
        EXPECT_EQ(*value, row.value) << row.type << " " << row.id;
        BaseObject::Free(op);
    }
    // The collar corners and scale are the beam's to write.
    BaseObject* box = BaseObject::Alloc(kOpenBoxObjectId);
    // Absence is what counts here: a stored zero corner would fail too. Only the first corner id
    // is probed; the other three follow it directly.
    EXPECT_FALSE(box->GetDataInstance()->Contains(kOpenBoxCorner0));
    EXPECT_FALSE(box->GetDataInstance()->Contains(kOpenBoxCollarScale));
    BaseObject::Free(box);
}

// Reads back the registry that the fixture's SetUp filled, so it checks the real registration
// functions and not a copy of their arguments.
TEST_F(SmallGeneratorsTest, RegisteredAsTheStartUpListsThem) {
    struct Row {
        Int32 id;
        const char* name;
        const char* description;
    };
    for (const Row& row : {Row{kOpenBoxObjectId, "OpenBox", "oopenbox"},
                           Row{kLensGeneratorObjectId, "Lens Generator", "lens_generator"},
                           Row{kFrameObjectId, "Frame", "frame"}}) {
        const auto plugin = PluginRegistry::Instance().Find(PluginKind::Object, row.id);
        // Ends the test before the arrow accesses below, which need an optional that holds a
        // value.
        ASSERT_TRUE(plugin.has_value()) << row.name;
        EXPECT_EQ(plugin->name.Utf8(), row.name);
        EXPECT_EQ(plugin->flags, 536870916);
        EXPECT_EQ(plugin->description.Utf8(), row.description);
        EXPECT_FALSE(plugin->has_icon);
        EXPECT_EQ(plugin->version, 0);
        EXPECT_TRUE(RegisteredDescription(row.id).has_value());
    }
}

// Calls the data classes directly, without the registry. A null node is refused; a node without a
// container is refused when the second argument is false and accepted when it is true, yet even
// then it builds no geometry.
TEST_F(SmallGeneratorsTest, InitRefusesWhatItCannotInitialise) {
    FrameObject frame;
    LensGeneratorObject lens;
    OpenBoxObject box;
    BaseObject bare(kNullObjectType);
    // The same bare node serves all three classes, so none of their calls may give it a container:
    // the next class's Init with false would then no longer meet the case under test.
    bare.RemoveDataInstance();
    // The element type is spelled out because the three addresses have different pointer types,
    // from which a braced list can't deduce a common one.
    for (ObjectData* data : std::initializer_list<ObjectData*>{&frame, &lens, &box}) {
        EXPECT_FALSE(data->Init(nullptr, false));
        EXPECT_FALSE(data->Init(&bare, false));
        EXPECT_TRUE(data->Init(&bare, true));
        EXPECT_EQ(data->GetVirtualObjects(&bare, nullptr), nullptr);
    }
}

TEST_F(SmallGeneratorsTest, AFrameBuildsASmoothedTubeFrame) {
    BaseObject* frame = BaseObject::Alloc(kFrameObjectId);
    PolygonObject* mesh = BuiltMesh(frame);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetPointCount(), 336);
    EXPECT_EQ(mesh->GetPolygonCount(), 352);
    // The default sides are 200, so the outer faces lie at 100. This pins the tube inside the
    // given size: a tube of diameter 9 centred on the edge would reach 104.5. The 1e-9 only
    // absorbs rounding.
    for (const Vector& p : mesh->Points()) {
        EXPECT_LE(std::abs(p.x), 100.0 + 1e-9);
        EXPECT_LE(std::abs(p.z), 100.0 + 1e-9);
    }
    // Taken as the first tag and not looked up by type, so the phong tag's place at the head of
    // the list is checked too.
    const BaseTag* phong = mesh->GetFirstTag();
    ASSERT_NE(phong, nullptr);
    EXPECT_EQ(phong->GetType(), kPhongTagType);
    EXPECT_TRUE(phong->GetDataInstance()->GetBool(kPhongAngleLimit));
    // The angle is stored in radians: 40 degrees is about 0.698.
    EXPECT_DOUBLE_EQ(phong->GetDataInstance()->GetFloat(kPhongAngle), 40.0 * std::numbers::pi / 180.0);
    EXPECT_TRUE(phong->GetDataInstance()->GetBool(kPhongUseEdges));
    EXPECT_GE(mesh->GetUpdateCount(), 1u);
    // A side of 0 gives no object.
    for (const Int32 side : {kFrameWidth, kFrameHeight, kFrameDepth}) {
        // A new frame for each side keeps the other two at 200, which shows that a single zero
        // side is enough to stop the build.
        BaseObject* flat = BaseObject::Alloc(kFrameObjectId);
        flat->SetParameter(DescID(side), GeData(0.0));
        EXPECT_EQ(flat->BuildCache(), nullptr) << side;
        BaseObject::Free(flat);
    }
    // Only the generator is freed. The mesh came out of its cache and is not deleted separately,
    // so the pointer must not be used after this.
    BaseObject::Free(frame);
}

TEST_F(SmallGeneratorsTest, ALensBuildsWithItsGlassSelected) {
    BaseObject* lens = BaseObject::Alloc(kLensGeneratorObjectId);
    PolygonObject* mesh = BuiltMesh(lens);
    ASSERT_NE(mesh, nullptr);
    // A straight lens of 24 segments with a flange: 8n + 2 points, 9n faces.
    EXPECT_EQ(mesh->GetPointCount(), 8 * 24 + 2);
    // For n = 24 the two formulas give 194 points and 216 faces.
    EXPECT_EQ(mesh->GetPolygonCount(), 9 * 24);
    const BaseTag* phong = mesh->GetTag(kPhongTagType);
    ASSERT_NE(phong, nullptr);
    EXPECT_EQ(phong->GetDataInstance()->GetInt32(kPhongAngleLimit), 1);
    EXPECT_DOUBLE_EQ(phong->GetDataInstance()->GetFloat(kPhongAngle), 40.0 * std::numbers::pi / 180.0);
    const SelectionTag* glass = Selection(mesh, kGlassSelectionName);
    ASSERT_NE(glass, nullptr);
    ASSERT_EQ(glass->GetBaseSelect()->GetRanges().size(), 1u);
    // Together with the single range above, this requires the glass faces to be contiguous and
    // last in the mesh. The end of a range is inclusive, so with 216 faces it is 215.
    EXPECT_EQ(glass->GetBaseSelect()->GetRanges()[0].second, mesh->GetPolygonCount() - 1);
    // An invalid lens builds nothing; its message stays inside the builder.
    lens->SetParameter(DescID(kLensGenType), GeData(Int32(1)));
    // The bent type needs L1 of at least half the diameter, which is 5 for the default 10, so 2 is
    // too short. No validate message is sent, so nothing raises the value before the build.
    lens->SetParameter(DescID(kLensGenL1), GeData(2.0));
    EXPECT_EQ(lens->BuildCache(), nullptr);
    BaseObject::Free(lens);

    // A result without glass has no "Glass" tag.
    common_ketra::LensGeometryResult no_glass =
        common_ketra::BuildLensGeometry(common_ketra::DefaultProceduralLensParams().lens, 8, 1);
    // The geometry itself stays a normal 8-segment lens; a first glass face of -1 is what marks it
    // as having no glass, so the tag must depend on this index alone.
    no_glass.glass_first_face = -1;
    PolygonObject* plain = LensMeshObject(no_glass);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetTag(kPolygonSelectionTagType), nullptr);
    EXPECT_NE(plain->GetTag(kPhongTagType), nullptr);
    // Deleted by hand because LensMeshObject returned the mesh directly and no generator holds it
    // in a cache.
    delete plain;
}

// The count is capped at 256, giving 8 * 256 + 2 = 2050 points. Unbounded, 8n for two thousand
// million segments would be 16 thousand million, far past what an Int32 point count can hold.
TEST_F(SmallGeneratorsTest, SegmentCountsAreBounded) {
    BaseObject* lens = BaseObject::Alloc(kLensGeneratorObjectId);
    lens->SetParameter(DescID(kLensGenSegments), GeData(Int32(2000000000)));
    PolygonObject* mesh = BuiltMesh(lens);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetPointCount(), 8 * 256 + 2);
    BaseObject::Free(lens);
}

TEST_F(SmallGeneratorsTest, ValidationRaisesL1OfABentLensAndLeavesValidValues) {
    BaseObject* lens = BaseObject::Alloc(kLensGeneratorObjectId);
    // A reference to the live container, so the writes below reach the lens directly and the
    // validate message sees them.
    BaseContainer& bc = *lens->GetDataInstance();
    bc.SetInt32(kLensGenType, 1);
    bc.SetFloat(kLensGenDiameter, 16.0);
    bc.SetFloat(kLensGenL1, 5.0);
    // Read after the test's own writes, so that only a change made by the message can raise it.
    const UInt32 dirty = lens->GetDirty(DirtyFlags::Data);
    EXPECT_TRUE(lens->Message(kMsgDescriptionValidate));
    // The lower limit for a bent lens is half the diameter: 16 / 2 = 8, so 5 is raised to 8.
    EXPECT_DOUBLE_EQ(bc.GetFloat(kLensGenL1), 8.0);
    EXPECT_GT(lens->GetDirty(DirtyFlags::Data), dirty);

    // A valid value (one that does not survive a round trip through metres exactly) is not touched.
    const Float odd = 0.1 * 3.0 * 100.0 + 0.3;
    // About 30.3, well above the limit of 8, so validation has no reason to correct it.
    bc.SetFloat(kLensGenL1, odd);
    bc.SetFloat(kLensGenL2, 20.7);
    const UInt32 before = lens->GetDirty(DirtyFlags::Data);
    EXPECT_TRUE(lens->Message(kMsgDescriptionValidate));
    // Compares the bits, so that even a change in the last place, as from dividing by 100 and
    // multiplying back, shows up.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(bc.GetFloat(kLensGenL1)), std::bit_cast<std::uint64_t>(odd));
    EXPECT_EQ(bc.GetFloat(kLensGenL2), 20.7);
    // Validation with nothing to correct must leave the dirty count alone as well as the values.
    EXPECT_EQ(lens->GetDirty(DirtyFlags::Data), before);

    // A folded lens needs L2 past the diameter; other messages change nothing.
    bc.SetInt32(kLensGenType, 2);
    // The diameter is still 16 from above, so 10 is too short for the folded type. The update
    // message must leave it at 10; validation then raises it to 16 + 1 = 17.
    bc.SetFloat(kLensGenL2, 10.0);
    EXPECT_TRUE(lens->Message(kMsgUpdate));
    EXPECT_EQ(bc.GetFloat(kLensGenL2), 10.0);
    EXPECT_TRUE(lens->Message(kMsgDescriptionValidate));
    EXPECT_DOUBLE_EQ(bc.GetFloat(kLensGenL2), 17.0);
    BaseObject::Free(lens);
}

TEST_F(SmallGeneratorsTest, AnOpenBoxSelectsItsSlideFace) {
    BaseObject* box = BaseObject::Alloc(kOpenBoxObjectId);
    PolygonObject* mesh = BuiltMesh(box);
    ASSERT_NE(mesh, nullptr);
    const SelectionTag* slide = Selection(mesh, kSlideSelectionName);
    ASSERT_NE(slide, nullptr);
    EXPECT_EQ(slide->GetBaseSelect()->GetCount(), 1);
    // After the UVW tag when there is one, else first.
    const BaseTag* uvw = mesh->GetTag(kUvwTagType);
    // Compares tag addresses, which checks the position in the tag list and not merely that a
    // slide selection exists.
    EXPECT_EQ(uvw ? uvw->GetNext() : mesh->GetFirstTag(), slide);

    // Without the slide there is no slide face and no "diapo" tag.
    box->SetParameter(DescID(kOpenBoxShowSlide), GeData(false));
    // Built again because the first mesh still has the slide face. The slide and uvw pointers
    // belong to that earlier build and are not read from here on.
    mesh = BuiltMesh(box);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(Selection(mesh, kSlideSelectionName), nullptr);

    // No size, no gate.
    box->SetParameter(DescID(kOpenBoxDepth), GeData(0.0));
    // Width and height are still 100, so one zero dimension is enough.
    EXPECT_EQ(box->BuildCache(), nullptr);
    BaseObject::Free(box);
}

TEST_F(SmallGeneratorsTest, AnOpenBoxFitsItsCollarToTheCorners) {
    BaseObject* box = BaseObject::Alloc(kOpenBoxObjectId);
    // All corners at the origin: still built (the enclosure).
    PolygonObject* enclosure = BuiltMesh(box);
    ASSERT_NE(enclosure, nullptr);
    // Kept as a number, so the comparison at the end doesn't rely on the first mesh after the box
    // has been rebuilt.
    const Int32 enclosure_points = enclosure->GetPointCount();
    // Corners k on the beam 50 cm out, written as host vectors (-k_z, k_x, k_y).
    const common_ketra::Vector3D corners[4] = {{-20, 12, 50}, {20, 12, 50}, {20, -12, 50}, {-20, -12, 50}};
    for (Int32 k = 0; k < 4; ++k) {
        const common_ketra::Vector3D& c = corners[k];
        // Corner 0, (-20, 12, 50), is written as (-50, -20, 12). The four corner ids are
        // consecutive, so k selects the parameter, and the corners go round the rectangle in
        // order.
        box->SetParameter(DescID(kOpenBoxCorner0 + k), GeData(Vector(-c.z, c.x, c.y)));
    }
    // A new box holds no collar scale, so it has to be written along with the corners.
    box->SetParameter(DescID(kOpenBoxCollarScale), GeData(1.0));
    PolygonObject* collar = BuiltMesh(box);
    ASSERT_NE(collar, nullptr);
    // A different point count shows that the corners led to another mesh; the collar's exact shape
    // is not checked here.
    EXPECT_NE(collar->GetPointCount(), enclosure_points);
    BaseObject::Free(box);
}

// Writes the same two ids into every type, whatever they mean there, since only the copying of the
// container is under test.
TEST_F(SmallGeneratorsTest, AClonesKeepsItsParameters) {
    for (const Int32 type : {kFrameObjectId, kLensGeneratorObjectId, kOpenBoxObjectId}) {
        BaseObject* op = BaseObject::Alloc(type);
        op->GetDataInstance()->SetFloat(1001, 33.5);
        op->GetDataInstance()->SetFloat(2001, 44.5);
        BaseObject* copy = op->GetClone();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetData(), op->GetData()) << type;
        // Two containers that are both empty would also compare equal; reading the value back
        // rules that out.
        EXPECT_EQ(copy->GetDataInstance()->GetFloat(2001), 44.5);
        BaseObject::Free(copy);
        BaseObject::Free(op);
    }
}

}  // namespace
}  // namespace cinema

namespace cinema {
namespace {

// Wireframes of what the objects build, seen from the front (x right, y up) and from the side (z right, y
// up), for a person to look at.
void DrawWireframe(GeClipMap& map, const PolygonObject& mesh, const Matrix& placement, Int32 left, Int32 top,
                   Int32 size, bool side, Float extent, bool clear = true) {
    map.SetColor(30, 30, 36);
    // Skipped for a second mesh drawn over the first in the same cell. The far corner is
    // inclusive, hence the -1.
    if (clear) map.FillRect(left, top, left + size - 1, top + size - 1);
    map.SetColor(230, 230, 230);
    // The extent is half the visible width in scene units, and 8 pixels are kept back as a margin.
    // With size 200 and extent 110 the scale is 192 / 220, so a point at 110 lands 96 pixels from
    // the centre, 4 short of the edge. Larger coordinates are not clipped to the cell.
    const Float scale = (size - 8) / (2.0 * extent);
    // Places the point first and then drops one axis. The height is subtracted because image rows
    // count downwards.
    const auto at = [&](const Vector& p) {
        const Vector q = placement * p;
        const Float u = side ? q.z : q.x;
        return ClipPoint{left + size / 2 + static_cast<Int32>(std::lround(u * scale)),
                         top + size / 2 - static_cast<Int32>(std::lround(q.y * scale))};
    };
    for (const CPolygon& v : mesh.Polygons()) {
        const Int32 corners[4] = {v.a, v.b, v.c, v.d};
        // A triangle uses only its first three corners; the modulo below then closes the outline
        // from c back to a.
        const Int32 n = v.IsTriangle() ? 3 : 4;
        for (Int32 k = 0; k < n; ++k) {
            const ClipPoint p = at(mesh.Points()[corners[k]]);
            const ClipPoint q = at(mesh.Points()[corners[(k + 1) % n]]);
            map.Line(p.x, p.y, q.x, q.y);
        }
    }
}

// Checks only that the meshes build and the image saves; the picture itself is not compared with
// anything.
TEST_F(SmallGeneratorsTest, WritesWireframesOfTheBuiltObjects) {
    struct Piece {
        const char* label;
        BaseObject* object;
        Float extent;
    };
    BaseObject* frame = BaseObject::Alloc(kFrameObjectId);
    BaseObject* straight = BaseObject::Alloc(kLensGeneratorObjectId);
    BaseObject* bent = BaseObject::Alloc(kLensGeneratorObjectId);
    bent->SetParameter(DescID(kLensGenType), GeData(Int32(1)));
    bent->SetParameter(DescID(kLensGenBendSegments), GeData(Int32(6)));
    BaseObject* folded = BaseObject::Alloc(kLensGeneratorObjectId);
    folded->SetParameter(DescID(kLensGenType), GeData(Int32(2)));
    BaseObject* gate = BaseObject::Alloc(kOpenBoxObjectId);
    const Piece pieces[] = {{"frame", frame, 110.0},
                            {"straight lens", straight, 30.0},
                            {"bent-90 lens", bent, 40.0},
                            {"bent-180 lens", folded, 40.0},
                            {"open box", gate, 110.0}};
    constexpr Int32 kCell = 200;
    GeClipMap sheet;
    // Six columns of 200 with seven gaps of 10 make 1270. In height, two rows of 200 with 10 above
    // and 10 between leave 30 at the bottom for the labels.
    ASSERT_EQ(sheet.Init(kCell * 6 + 70, kCell * 2 + 50), ImageResult::Ok);
    sheet.BeginDraw();
    sheet.SetColor(60, 60, 66);
    sheet.FillRect(0, 0, sheet.GetBw() - 1, sheet.GetBh() - 1);
    // The bound must match the number of pieces. The sixth column stays free for the casing drawn
    // below.
    for (Int32 i = 0; i < 5; ++i) {
        PolygonObject* mesh = BuiltMesh(pieces[i].object);
        ASSERT_NE(mesh, nullptr) << pieces[i].label;
        const Int32 left = 10 + i * (kCell + 10);
        DrawWireframe(sheet, *mesh, Matrix(), left, 10, kCell, false, pieces[i].extent);
        DrawWireframe(sheet, *mesh, Matrix(), left, 20 + kCell, kCell, true, pieces[i].extent);
        sheet.SetColor(255, 255, 0);
        sheet.TextAt(left, 25 + 2 * kCell, pieces[i].label);
    }
    // A casing: the box body and a bent-90 lens turned by 30 degrees, placed by their objects' matrices.
    CasingParams casing;
    casing.lens_type = 1;
    casing.lens_diameter = 16.0;
    casing.lens_l1 = 15.0;
    casing.lens_l2 = 20.0;
    casing.lens_offset_x = 20.0;
    casing.lens_rotation = 30.0;
    // Runs before the body and the lens are made, so both are derived from the same corrected
    // parameters.
    SanitizeProceduralCasing(casing);
    PolygonObject* body = casing.CreateBodyMeshObject(Vector());
    BaseObject* lens = casing.CreateLensObject(ResolveProceduralCasingFrame(casing), Vector());
    ASSERT_TRUE(body && lens);
    PolygonObject* lens_mesh = BuiltMesh(lens);
    ASSERT_NE(lens_mesh, nullptr);
    const Int32 left = 10 + 5 * (kCell + 10);
    for (const bool side : {false, true}) {
        const Int32 top = side ? 20 + kCell : 10;
        // The body goes first because its call clears the cell; drawn second, it would wipe out
        // the lens.
        DrawWireframe(sheet, *body, body->GetMl(), left, top, kCell, side, 120.0);
        // Takes the matrix from the lens object and not from its mesh, because the generator is
        // what the casing places and turns.
        DrawWireframe(sheet, *lens_mesh, lens->GetMl(), left, top, kCell, side, 120.0, false);
    }
    sheet.SetColor(255, 255, 0);
    sheet.TextAt(left, 25 + 2 * kCell, "casing, bent-90 at 30 deg");
    sheet.EndDraw();
    // The body is a plain mesh owned by this test. The lens mesh is not deleted, as it came from
    // the cache of the lens freed next.
    delete body;
    BaseObject::Free(lens);
    const std::filesystem::path out = std::filesystem::path(HALYX_TEST_OUTPUT_DIR) / "generated_images";
    // Does nothing if the folder is already there, and lets the save below work in a fresh output
    // directory.
    std::filesystem::create_directories(out);
    EXPECT_EQ(sheet.GetBitmap().Save(Filename::FromPath(out / "small_generators.png"), kImageFormatPng),
              ImageResult::Ok);
    for (const Piece& p : pieces) {
        // The row is const here, so Free is handed a local, non-const copy of the pointer.
        BaseObject* op = p.object;
        BaseObject::Free(op);
    }
}

}  // namespace
}  // namespace cinema
