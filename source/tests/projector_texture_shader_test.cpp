/*
 * Runs the projector texture shader as a host would: allocate it by id, fill its container, call
 * InitRender, then sample points, here against a small SQLite catalogue written to a temporary
 * folder. The catalogue has to be in place before InitRender, since that call decides whether the
 * shader has a texture, a painted casing or the fallback colour to show. The catalogue is reached
 * through the process-wide database cache, so a test that needs one holds a TextureCatalogue for
 * its whole length. The casing test also compares the shader's pixels with those of the painting
 * functions called directly.
 */
#include "shader/projector_texture_shader.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>

#include "db/database_cache.h"
#include "image/casing_texture.h"
#include "image/rgba_image.h"
#include "shader_fixture.h"

namespace cinema {
namespace {

namespace ck = common_ketra;
namespace fs = std::filesystem;
namespace id = texture_shader_id;

// A catalogue whose texture 1 is a 2 x 2 PNG: red, green / blue, white; texture 2 holds bytes that are no
// picture. It becomes the catalogue of the process-wide cache for the test.
class TextureCatalogue {
public:
    // Writes the picture and the database to disk first and names the file to the cache last, so
    // that a lookup meets a complete, closed database. The SQLite results are not looked at here;
    // a failed write shows up later as a shader without a texture.
    TextureCatalogue() {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        folder_ = fs::temp_directory_path() / ("halyx-texture-shader-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        BaseBitmap picture;
        picture.Init(2, 2);
        picture.SetPixel(0, 0, 255, 0, 0);
        picture.SetPixel(1, 0, 0, 255, 0);
        picture.SetPixel(0, 1, 0, 0, 255);
        picture.SetPixel(1, 1, 255, 255, 255);
        // Encoded into a local that lives to the end of the constructor, because the insert below
        // binds these bytes without copying them.
        const auto png = picture.Encode(kImageFormatPng);
        sqlite3* db = nullptr;
        sqlite3_open((folder_ / "projectors.db").c_str(), &db);
        sqlite3_exec(db,
                     "CREATE TABLE Projectors (IdProjector INTEGER, IdBrand INTEGER, Label TEXT, Ref TEXT);"
                     "CREATE TABLE Lenses (IdLens INTEGER, Ref TEXT, Label TEXT, Model3DName TEXT);"
                     "CREATE TABLE Relations (IdProjector INTEGER, IdLens INTEGER);"
                     "CREATE TABLE Texture (IdTexture INTEGER, FileName TEXT, MimeType TEXT, FileData BLOB);"
                     "INSERT INTO Texture VALUES (2, 'broken.png', 'image/png', x'00010203');",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO Texture VALUES (1, 'plate.png', 'image/png', ?)", -1, &insert,
                           nullptr);
        // SQLITE_STATIC tells SQLite that the bytes stay valid and in place, so png may not change
        // or go away before the statement is finalized.
        sqlite3_bind_blob(insert, 1, png.GetValue().data(), static_cast<int>(png.GetValue().size()),
                          SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_finalize(insert);
        sqlite3_close(db);
        ck::ProjectorDatabaseCache::Instance().SetCandidates({folder_ / "projectors.db"});
    }
    // The cache is emptied of its candidates before the folder goes, so that it is not left
    // pointing at a deleted database for the tests that follow.
    ~TextureCatalogue() {
        ck::ProjectorDatabaseCache::Instance().SetCandidates({});
        fs::remove_all(folder_);
    }

private:
    fs::path folder_;
};

class ProjectorTextureShaderTest : public RegisteredShaders {
protected:
    // Returns a shader that is ready to sample. InitRender is expected to succeed for textures
    // that do not exist too, as the fallback is a valid outcome. The check is an EXPECT because
    // ASSERT needs a function that returns void.
    ShaderPtr Rendered(Int32 textureId, const Vector& tint = Vector(1, 1, 1)) {
        ShaderPtr shader(BaseShader::Alloc(kProjectorTextureShaderId));
        shader->GetDataInstance()->SetInt32(id::kTextureId, textureId);
        shader->GetDataInstance()->SetVector(id::kTint, tint);
        EXPECT_EQ(shader->InitRender(InitRenderStruct()), InitRenderResult::Ok);
        return shader;
    }
    // Samples the shader at one texture coordinate: u and v travel in the x and y of the point.
    static Vector At(BaseShader& shader, double u, double v) {
        ChannelData cd;
        cd.p = Vector(u, v, 0);
        return shader.Sample(&cd);
    }
};

// Compares component by component with an absolute tolerance; the default leaves room for rounding
// and nothing more.
void ExpectNear(const Vector& a, const Vector& b, double tolerance = 1e-12) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(ProjectorTextureShaderTest, RegistersWithItsDescriptionAndInitWritesItsDefaults) {
    const auto plugin = PluginRegistry::Instance().Find(PluginKind::Shader, kProjectorTextureShaderId);
    ASSERT_TRUE(plugin);
    EXPECT_EQ(plugin->name.Utf8(), "Projector DB Texture");
    EXPECT_EQ(plugin->description.Utf8(), "Xprojectortexture");
    EXPECT_NE(GetRegisteredIcon(kProjectorTextureShaderId), nullptr);
    const auto description = RegisteredDescription(kProjectorTextureShaderId);
    ASSERT_TRUE(description);
    // The ids and kinds are written as plain numbers, so renumbering a parameter fails here.
    // Scenes store values under these ids.
    const std::vector<std::pair<Int32, DescKind>> expected = {
        {1000, DescKind::Integer}, {1001, DescKind::Colour}, {1002, DescKind::Colour}, {1003, DescKind::Real},
        {1004, DescKind::Real},    {1005, DescKind::Real},   {1006, DescKind::Real},   {1007, DescKind::Real},
        {1008, DescKind::Real},    {1009, DescKind::Bool}};
    for (const auto& [pid, kind] : expected) {
        const auto it = std::find_if(description->begin(), description->end(),
                                     [pid](const DescParameter& p) { return p.id == pid; });
        // An ASSERT, since the iterator is dereferenced on the next line.
        ASSERT_NE(it, description->end()) << pid;
        EXPECT_EQ(it->kind, kind) << pid;
    }

    ShaderPtr shader(BaseShader::Alloc(kProjectorTextureShaderId));
    const BaseContainer& bc = *shader->GetDataInstance();
    // Of the ten described parameters, three are written by Init: texture id, fallback colour and
    // tint. The casing values stay absent until somebody sets them.
    EXPECT_EQ(bc.Size(), 3u);
    EXPECT_EQ(bc.GetInt32(id::kTextureId, -1), 0);
    EXPECT_EQ(bc.GetVector(id::kFallbackColour), Vector(0.5, 0.5, 0.5));
    EXPECT_EQ(bc.GetVector(id::kTint), Vector(1, 1, 1));
    ProjectorTextureShader data;
    // Init without a node fails. For a node being cloned, below, it succeeds but writes nothing,
    // so the container still has size 0.
    EXPECT_FALSE(data.Init(nullptr, false));
    BaseShader clone(kProjectorTextureShaderId);
    EXPECT_TRUE(data.Init(&clone, true));
    EXPECT_EQ(clone.GetDataInstance()->Size(), 0u);
    // With its container gone the shader has nothing to read, and InitRender must report an error
    // instead of Ok.
    shader->RemoveDataInstance();
    EXPECT_EQ(shader->InitRender(InitRenderStruct()), InitRenderResult::UnknownError);
}

TEST_F(ProjectorTextureShaderTest, MissingTexturesShowTheFallbackTimesTheTint) {
    TextureCatalogue catalogue;
    // sRGB 0.5 grey is linear 0.2140.
    for (Int32 textureId : {0, -3, 99, 2}) {
        // The tint multiplies after the conversion to linear light: green is 0.2140 x 0.5 =
        // 0.1070. Tinting the sRGB value first would give the linear value of 0.25, about 0.051.
        ShaderPtr shader = Rendered(textureId, Vector(1.0, 0.5, 2.0));
        EXPECT_FALSE(shader->GetNodeData<ProjectorTextureShader>()->HasTexture()) << textureId;
        const Vector c = At(*shader, 0.3, 0.7);
        EXPECT_NEAR(c.x, 0.2140, 5e-5) << textureId;
        EXPECT_NEAR(c.y, 0.1070, 5e-5);
        EXPECT_NEAR(c.z, 0.4281, 5e-5);
    }
    // Without a catalogue, and after the render, the fallback as well.
    ShaderPtr shader = Rendered(1);
    // Makes sure a texture was loaded, so that the grey sampled after FreeRender really comes from
    // letting it go. The texel at (0.25, 0.25) is red and would give x = 1.
    ASSERT_TRUE(shader->GetNodeData<ProjectorTextureShader>()->HasTexture());
    shader->FreeRender();
    EXPECT_NEAR(At(*shader, 0.25, 0.25).x, 0.2140, 5e-5);
    ck::ProjectorDatabaseCache::Instance().SetCandidates({});
    ShaderPtr none = Rendered(1);
    EXPECT_FALSE(none->GetNodeData<ProjectorTextureShader>()->HasTexture());
    // A fallback colour the render cannot read is black.
    none->GetDataInstance()->RemoveData(id::kFallbackColour);
    ASSERT_EQ(none->InitRender(InitRenderStruct()), InitRenderResult::Ok);
    EXPECT_EQ(At(*none, 0.5, 0.5), Vector(0, 0, 0));
}

TEST_F(ProjectorTextureShaderTest, CatalogueTextureIsSampledBilinearlyInLinearLight) {
    TextureCatalogue catalogue;
    // Three different factors, so that swapped channels or a tint left out would show.
    ShaderPtr shader = Rendered(1, Vector(0.5, 1.0, 2.0));
    const auto& data = *shader->GetNodeData<ProjectorTextureShader>();
    ASSERT_TRUE(data.HasTexture());
    EXPECT_EQ(data.Width(), 2);
    EXPECT_EQ(data.Height(), 2);
    // Texel centres: the texels times the tint; v = 0 is the top row.
    ExpectNear(At(*shader, 0.25, 0.25), Vector(0.5, 0, 0));
    // With 2 columns, u = 0.75 lies at 0.75 x 2 - 0.5 = 1, exactly on column 1, so no neighbour is
    // mixed in.
    ExpectNear(At(*shader, 0.75, 0.25), Vector(0, 1, 0));
    ExpectNear(At(*shader, 0.25, 0.75), Vector(0, 0, 2));
    // The white texel takes the tint's own value; blue reaches 2, which shows that results above 1
    // are not clamped.
    ExpectNear(At(*shader, 0.75, 0.75), Vector(0.5, 1, 2));
    // Half way between red and green, blended in linear light.
    ExpectNear(At(*shader, 0.5, 0.25), Vector(0.25, 0.5, 0));
    // At u = 0 the left texel is column 0 twice: the edge repeats, it does not wrap.
    ExpectNear(At(*shader, 0.0, 0.25), Vector(0.5, 0, 0));
    // The right edge: 0.999999 x 2 - 0.5 is just under 1.5, half way past the last column. Its
    // missing neighbour is column 1 again; wrapping round would mix in nearly half of the red.
    ExpectNear(At(*shader, 0.999999, 0.25), Vector(0, 1, 0), 1e-5);
    // The texture repeats: (1.25, -0.25) is (0.25, 0.75).
    EXPECT_EQ(At(*shader, 1.25, -0.25), At(*shader, 0.25, 0.75));
    // Whole turns are dropped towards minus infinity: -3.75 + 4 = 0.25 and 2.25 - 2 = 0.25. These
    // fractions are exact in binary, so the samples can be compared with EXPECT_EQ.
    EXPECT_EQ(At(*shader, -3.75, 2.25), At(*shader, 0.25, 0.25));
}

TEST_F(ProjectorTextureShaderTest, CasingParametersPaintTheCasingInsteadOfTheCatalogueTexture) {
    TextureCatalogue catalogue;
    BaseContainer casing;
    casing.SetFloat(id::kCasingWidth, 0.6);
    casing.SetFloat(id::kCasingHeight, 0.25);
    casing.SetFloat(id::kCasingDepth, 0.7);
    casing.SetFloat(id::kLensOffsetX, 0.1);
    casing.SetFloat(id::kLensOffsetY, 0.0);
    casing.SetFloat(id::kLensDiameter, 0.12);
    // The reference is painted without the shader: the same measures, 2048 pixels for the longer
    // side and the name plate filled in.
    const ck::GreyImage branded = ck::PaintCasingTexture({0.6, 0.25, 0.7, 0.1, 0.0}, 0.12, 2048, true);
    const ck::RgbaImage expected = ck::GreyToRgbImage(branded, 3, false);

    ShaderPtr shader(BaseShader::Alloc(kProjectorTextureShaderId));
    BaseContainer& bc = *shader->GetDataInstance();
    // Copies the casing values by walking the ids, which relies on them running without a gap from
    // the width to the lens diameter.
    for (Int32 i = id::kCasingWidth; i <= id::kLensDiameter; ++i) bc.SetData(i, casing.GetData(i));
    // A valid catalogue texture is named as well. It is 2 x 2, so the size checks below tell which
    // of the two pictures was chosen.
    bc.SetInt32(id::kTextureId, 1);
    ASSERT_EQ(shader->InitRender(InitRenderStruct()), InitRenderResult::Ok);
    const auto& data = *shader->GetNodeData<ProjectorTextureShader>();
    ASSERT_TRUE(data.HasTexture());
    EXPECT_EQ(data.Width(), expected.width);
    EXPECT_EQ(data.Height(), expected.height);
    EXPECT_EQ(data.Texture(), expected.pixels);

    std::vector<std::uint8_t> rgb;
    Int32 w = 0, h = 0;
    // The same picture through the helper that takes a bare container. With kUnbranded absent it
    // must come out branded.
    ASSERT_TRUE(RenderCasingShaderPicture(casing, rgb, w, h));
    EXPECT_EQ(rgb, expected.pixels);
    EXPECT_EQ(std::max(w, h), 2048);
    // Unbranded: the name plate stays empty.
    casing.SetBool(id::kUnbranded, true);
    ASSERT_TRUE(RenderCasingShaderPicture(casing, rgb, w, h));
    EXPECT_NE(rgb, expected.pixels);
    EXPECT_EQ(rgb, ck::GreyToRgbImage(ck::PaintCasingTexture({0.6, 0.25, 0.7, 0.1, 0.0}, 0.12, 2048, false),
                                      3, false)
                       .pixels);
    // A casing side that is not a positive number paints nothing.
    casing.SetFloat(id::kCasingHeight, 0.0);
    // The buffer still holds the previous picture before this call, so finding it empty proves
    // that a refused casing clears it.
    EXPECT_FALSE(RenderCasingShaderPicture(casing, rgb, w, h));
    EXPECT_TRUE(rgb.empty());
    // Without the shader plugin nothing is touched.
    PluginRegistry::Instance().Clear();
    // Marker bytes: a missing plugin is noticed before the output is touched, unlike the refused
    // casing above, which empties it.
    rgb = {1, 2, 3};
    EXPECT_FALSE(RenderCasingShaderPicture(casing, rgb, w, h));
    EXPECT_EQ(rgb, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(ck::SRGBToLinearExactThunk(0.5), ck::SRGBToLinearExact(0.5));
}

}  // namespace
}  // namespace cinema
