// Shaders: nodes whose plugin data paints a channel. A shader belongs to a material or to another shader
// (a layer or filter shader holds its inputs); the owner deletes the shaders it holds. The host prepares a
// shader for a render, samples it and frees it again, and fills its viewport preview texture.
#pragma once

#include <memory>
#include <vector>

#include "host/list_node.h"
#include "host/render_sample.h"
#include "host/types.h"

namespace cinema {

class BaseBitmap;
class BaseDocument;
class BaseMaterial;
class BaseShader;
class BaseThread;
class ShaderData;
struct FloatPicture;

// What a render tells its shaders when it starts.
struct InitRenderStruct {
    BaseDocument* doc = nullptr;  // the rendered document (may be null)
    bool linear_workflow = true;  // colours are blended in linear light
    InitRenderStruct() = default;
    explicit InitRenderStruct(BaseDocument* document, bool linear = true)
        : doc(document), linear_workflow(linear) {}
};

// The shaders a node holds, in order; owns them.
class ShaderList {
public:
    ShaderList() = default;
    ~ShaderList();
    ShaderList(const ShaderList&) = delete;
    ShaderList& operator=(const ShaderList&) = delete;

    BaseShader* GetFirst() const { return shaders_.empty() ? nullptr : shaders_.front(); }
    const std::vector<BaseShader*>& All() const { return shaders_; }

private:
    friend class BaseShader;
    void Add(BaseShader* shader) { shaders_.push_back(shader); }
    void Release(BaseShader* shader);

    std::vector<BaseShader*> shaders_;
};

class BaseShader : public BaseList2D {
public:
    explicit BaseShader(Int32 type, std::unique_ptr<NodeData> data = nullptr);
    ~BaseShader() override;

    // A shader of the type: with the plugin data of a registered shader plugin (allocated and initialised),
    // else a plain shader. Null when the host refuses (see FailNextShaderAllocations), or the plugin's
    // allocator or Init fails.
    static BaseShader* Alloc(Int32 type);
    // Removes the shader from its owner and deletes it with the shaders it holds.
    static void Free(BaseShader*& shader);
    // A free copy with its name, container and inputs (the plugin data initialised as a copy); null when an
    // allocation fails. `copies` (when given) gains every copied shader's identity -> its copy.
    BaseShader* GetClone(std::vector<std::pair<UInt64, BaseShader*>>* copies = nullptr) const;

    // The material or shader that holds this shader; null for a free shader.
    BaseList2D* GetOwner() const { return owner_; }
    // The document of the material the shader belongs to (through any owning shaders); null when none.
    BaseDocument* GetDocument() const;
    BaseDocument* GetNodeDocument() const override { return GetDocument(); }

    // Takes `shader` into this shader's inputs (removing it from where it was first).
    void InsertShader(BaseShader* shader);
    BaseShader* GetDown() const { return inputs_.GetFirst(); }
    const std::vector<BaseShader*>& GetInputs() const { return inputs_.All(); }
    // Gives the shader back to the caller.
    void Remove();

    // The host's calls into the plugin data; plain shaders answer OK, black and false.
    InitRenderResult InitRender(const InitRenderStruct& irs);
    void FreeRender();
    Vector Sample(ChannelData* cd);
    bool GetGLImageSize(const InitRenderStruct& irs, Int32 exponent, bool keep_size, Int32& width,
                        Int32& height);
    bool InitGLImage(BaseDocument* document, BaseThread* thread, BaseBitmap* bitmap, bool animated,
                     Int32 frame, bool srgb);

private:
    friend class BaseMaterial;
    void Attach(BaseList2D* owner, ShaderList& list);

    BaseList2D* owner_ = nullptr;
    ShaderList* owner_list_ = nullptr;
    ShaderList inputs_;
    std::shared_ptr<const FloatPicture>
        render_picture_;                 // a bitmap shader's picture between InitRender and FreeRender
    ShaderData* render_data_ = nullptr;  // the plugin's shader between a successful InitRender and FreeRender
};

// The host's own shaders: a flat colour (1000 colour, 1001 brightness; white at 1 when new), which samples
// as colour x brightness, and a picture file (1000 file name, empty when new), which InitRender reads (an
// unreadable file answers AssetMissing) and which samples the nearest texel at (u, v) repeated over the unit
// square until FreeRender (black before).
inline constexpr Int32 kColourShaderType = 5832;
inline constexpr Int32 kColourShaderColour = 1000;
inline constexpr Int32 kColourShaderBrightness = 1001;
inline constexpr Int32 kBitmapShaderType = 5833;
inline constexpr Int32 kBitmapShaderFile = 1000;

// Longest edge of a viewport preview texture; larger requested sizes are scaled down to it.
inline constexpr Int32 kMaxPreviewTextureEdge = 8192;

// The viewport's preview texture of a shader: asks the shader for its size (a square of 2^exponent when it
// gives none), limits the longer edge to kMaxPreviewTextureEdge, allocates the bitmap and has the shader fill
// it. Null when the bitmap cannot be made or the shader does not fill it; the caller owns the bitmap.
BaseBitmap* RenderShaderPreview(BaseShader* shader, BaseDocument* document, Int32 exponent,
                                BaseThread* thread, bool srgb);

// Failure injection: the next `count` calls of BaseShader::Alloc answer null.
void FailNextShaderAllocations(int count);

}  // namespace cinema
