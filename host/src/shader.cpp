/*
 * Implements shader nodes: creation, cloning, the tree of shaders and their inputs, sampling and
 * preview bitmaps. A shader sits in at most one ShaderList, which owns it; Attach, Remove and
 * Release keep the list and the shader's back pointers in step. A render calls InitRender, then
 * Sample, then FreeRender, and InitRender leaves behind the plugin pointer or the loaded picture
 * that Sample reads. Colour and bitmap shaders without plugin data are handled here directly.
 */
#include "host/shader.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "failure_injection.h"
#include "host/bitmap.h"
#include "host/material.h"
#include "host/plugins.h"
#include "picture_floats.h"

namespace cinema {

namespace {

// Tested by Alloc and at each level of GetClone, so cloning a shader with two plain inputs tests
// it up to three times.
std::atomic<int> g_fail_shader_allocations{0};

}  // namespace

void FailNextShaderAllocations(int count) {
    g_fail_shader_allocations.store(std::max(0, count));
}

ShaderList::~ShaderList() {
    while (!shaders_.empty()) {
        BaseShader* shader = shaders_.back();
        // Erases the last entry through Release, which is what ends the loop; the destructor's own
        // Remove() then finds no list.
        shader->Remove();
        delete shader;
    }
}

// Only takes the pointer out; deleting the shader is left to the caller.
void ShaderList::Release(BaseShader* shader) {
    shaders_.erase(std::remove(shaders_.begin(), shaders_.end(), shader), shaders_.end());
}

BaseShader::BaseShader(Int32 type, std::unique_ptr<NodeData> data) : BaseList2D(type, std::move(data)) {}

BaseShader::~BaseShader() {
    // Lets an attached shader be deleted directly without leaving a dangling pointer in its
    // owner's list.
    Remove();
}

BaseShader* BaseShader::Alloc(Int32 type) {
    if (detail::TakeInjectedFailure(g_fail_shader_allocations)) return nullptr;
    BaseShader* shader = MakePluginNode<BaseShader>(PluginKind::Shader, type).release();
    // Built-in defaults go only to nodes without plugin data; white at brightness 1 makes a fresh
    // colour shader sample as white.
    if (shader && !shader->GetNodeData() && shader->GetDataInstance()) {
        BaseContainer& bc = *shader->GetDataInstance();
        if (type == kColourShaderType) {
            bc.SetVector(kColourShaderColour, Vector(1.0, 1.0, 1.0));
            bc.SetFloat(kColourShaderBrightness, 1.0);
        } else if (type == kBitmapShaderType) {
            bc.SetFilename(kBitmapShaderFile, Filename());
        }
    }
    return shader;
}

void BaseShader::Free(BaseShader*& shader) {
    delete shader;
    shader = nullptr;
}

// Returns a detached copy that the caller owns. `copies` receives pairs of original serial and
// copy, inputs before the shader that holds them, and is meaningful only when the result is not
// null.
BaseShader* BaseShader::GetClone(std::vector<std::pair<UInt64, BaseShader*>>* copies) const {
    if (detail::TakeInjectedFailure(g_fail_shader_allocations)) return nullptr;
    std::unique_ptr<BaseShader> copy = MakePluginNode<BaseShader>(PluginKind::Shader, GetType(), true);
    if (!copy) return nullptr;
    copy->SetName(GetName());
    if (const BaseContainer* bc = GetDataInstance()) copy->SetData(*bc);
    for (const BaseShader* input : GetInputs()) {
        BaseShader* input_copy = input->GetClone(copies);
        // Returning here deletes the partial copy together with the inputs already inserted.
        if (!input_copy) return nullptr;
        copy->InsertShader(input_copy);
    }
    if (copies) copies->emplace_back(GetNodeSerial(), copy.get());
    return copy.release();
}

// Climbs through owning shaders up to the material; null when the chain ends without one.
BaseDocument* BaseShader::GetDocument() const {
    const BaseList2D* owner = owner_;
    while (owner) {
        if (const auto* material = dynamic_cast<const BaseMaterial*>(owner)) return material->GetDocument();
        const auto* shader = dynamic_cast<const BaseShader*>(owner);
        owner = shader ? shader->GetOwner() : nullptr;
    }
    return nullptr;
}

void BaseShader::Attach(BaseList2D* owner, ShaderList& list) {
    // Leaves the old list first, so that two lists never own the same shader.
    Remove();
    owner_ = owner;
    owner_list_ = &list;
    list.Add(this);
}

// A refused shader stays where it was and keeps its owner. If A holds B, B.InsertShader(A) climbs
// from B to A, finds the argument and returns, which keeps the tree free of cycles.
void BaseShader::InsertShader(BaseShader* shader) {
    if (!shader || shader == this) return;
    // A shader cannot hold one of its owners.
    for (const BaseList2D* up = this; up;) {
        if (up == shader) return;
        const auto* s = dynamic_cast<const BaseShader*>(up);
        up = s ? s->GetOwner() : nullptr;
    }
    shader->Attach(this, inputs_);
}

// May be called repeatedly. Afterwards no list owns the shader, so the caller must delete or
// attach it.
void BaseShader::Remove() {
    if (owner_list_) owner_list_->Release(this);
    owner_ = nullptr;
    owner_list_ = nullptr;
}

InitRenderResult BaseShader::InitRender(const InitRenderStruct& irs) {
    ShaderData* data = GetNodeData<ShaderData>();
    // Cleared first, so that a failed start leaves no pointer from an earlier render for Sample to
    // use.
    render_data_ = nullptr;
    if (data) {
        const InitRenderResult result = data->InitRender(this, irs);
        if (result == InitRenderResult::Ok) render_data_ = data;
        return result;
    }
    if (GetType() != kBitmapShaderType || !GetDataInstance()) return InitRenderResult::Ok;
    auto picture = std::make_shared<FloatPicture>();
    // Dropped before loading: when the file cannot be read, Sample must not go on showing the
    // previous picture.
    render_picture_.reset();
    if (!LoadFloatPicture(GetDataInstance()->GetFilename(kBitmapShaderFile), irs.linear_workflow, *picture))
        return InitRenderResult::AssetMissing;
    render_picture_ = std::move(picture);
    return InitRenderResult::Ok;
}

void BaseShader::FreeRender() {
    render_picture_.reset();
    render_data_ = nullptr;
    // Reaches the plugin whenever there is plugin data, even if its InitRender did not return Ok.
    if (ShaderData* data = GetNodeData<ShaderData>()) data->FreeRender(this);
}

Vector BaseShader::Sample(ChannelData* cd) {
    // Between InitRender and FreeRender the plugin's shader is known: no lookup a sample.
    if (render_data_ && cd) return render_data_->Output(this, cd);
    ShaderData* data = GetNodeData<ShaderData>();
    // Needs neither InitRender nor `cd`, since the colour is read straight from the container.
    if (!data && GetType() == kColourShaderType && GetDataInstance()) {
        const BaseContainer& bc = *GetDataInstance();
        return bc.GetVector(kColourShaderColour) * bc.GetFloat(kColourShaderBrightness);
    }
    if (!data && render_picture_ && cd) {
        // Tiles the picture by keeping the fraction: 1.25 becomes 0.25 and -0.25 becomes 0.75. NaN
        // and infinity become 0.
        const auto repeat = [](Float t) { return std::isfinite(t) ? t - std::floor(t) : 0.0; };
        const FloatPicture::Texel t = render_picture_->At(repeat(cd->p.x), repeat(cd->p.y));
        return {t.r, t.g, t.b};
    }
    return data && cd ? data->Output(this, cd) : Vector();
}

bool BaseShader::GetGLImageSize(const InitRenderStruct& irs, Int32 exponent, bool keep_size, Int32& width,
                                Int32& height) {
    ShaderData* data = GetNodeData<ShaderData>();
    return data && data->GetGLImageSize(this, irs, exponent, keep_size, width, height);
}

bool BaseShader::InitGLImage(BaseDocument* document, BaseThread* thread, BaseBitmap* bitmap, bool animated,
                             Int32 frame, bool srgb) {
    ShaderData* data = GetNodeData<ShaderData>();
    return data && data->InitGLImage(this, document, thread, bitmap, animated, frame, srgb);
}

BaseBitmap* RenderShaderPreview(BaseShader* shader, BaseDocument* document, Int32 exponent,
                                BaseThread* thread, bool srgb) {
    if (!shader) return nullptr;
    // An exponent of 8 gives 256, and so does one outside 1 to 14, which also keeps the shift in
    // range.
    const Int32 edge = exponent >= 1 && exponent <= 14 ? Int32(1) << exponent : 256;
    Int32 width = edge, height = edge;
    if (!shader->GetGLImageSize(InitRenderStruct(document, srgb), exponent, false, width, height)) {
        // Undoes whatever the failed call may have written to the sizes.
        width = height = edge;
    }
    width = std::max<Int32>(1, width);
    height = std::max<Int32>(1, height);
    const Int32 longer = std::max(width, height);
    if (longer > kMaxPreviewTextureEdge) {
        // Both sides shrink by one factor, which keeps the proportions: a longer side of twice the
        // limit gives 0.5. The clamp keeps a very narrow side from rounding to 0.
        const double f = double(kMaxPreviewTextureEdge) / longer;
        width = std::clamp<Int32>(static_cast<Int32>(std::lround(width * f)), 1, kMaxPreviewTextureEdge);
        height = std::clamp<Int32>(static_cast<Int32>(std::lround(height * f)), 1, kMaxPreviewTextureEdge);
    }
    BaseBitmap* bitmap = BaseBitmap::Alloc();
    if (!bitmap) return nullptr;
    // The image is drawn only if Init succeeded. Either failure frees the bitmap; on success it
    // belongs to the caller.
    if (bitmap->Init(width, height, 24) != ImageResult::Ok ||
        !shader->InitGLImage(document, thread, bitmap, false, 0, srgb)) {
        BaseBitmap::Free(bitmap);
        return nullptr;
    }
    return bitmap;
}

}  // namespace cinema
