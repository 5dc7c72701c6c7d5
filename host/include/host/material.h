// Materials: nodes of a document that hold shaders. The document owns its materials; a material owns the
// shaders inserted into it.
#pragma once

#include <atomic>
#include <memory>

#include "host/list_node.h"
#include "host/shader.h"

namespace cinema {

// Node type of the host's standard material.
inline constexpr Int32 kMaterialType = 5703;
// Material parameter: the preview texture size choice (0 default, 1 no scaling, 6..14 an edge of 2^value).
inline constexpr Int32 kMaterialPreviewSize = 500;
// Channels of the standard material, and the links of their shader slots (to shaders of the material's
// own list).
inline constexpr Int32 kChannelColour = 0;
inline constexpr Int32 kChannelLuminance = 1;
inline constexpr Int32 kChannelTransparency = 2;
inline constexpr Int32 kChannelReflection = 3;
inline constexpr Int32 kChannelCount = 4;
inline constexpr Int32 kMaterialColourShader = 8000;
inline constexpr Int32 kMaterialLuminanceShader = 8002;
inline constexpr Int32 kMaterialTransparencyShader = 8003;
// Where the channel states are kept in the material's container: 1100 + channel (bool).
inline constexpr Int32 kMaterialChannelStateFirst = 1100;

// Counts every change marked on any material of the process.
std::atomic<UInt64>& MaterialChangeWatch();

class BaseMaterial : public BaseList2D {
public:
    explicit BaseMaterial(Int32 type = kMaterialType, std::unique_ptr<NodeData> data = nullptr);
    ~BaseMaterial() override;

    static BaseMaterial* Alloc(Int32 type = kMaterialType);
    // Removes the material from its document and deletes it with its shaders.
    static void Free(BaseMaterial*& material);

    // Takes the shader (removing it from where it was first).
    void InsertShader(BaseShader* shader);
    BaseShader* GetFirstShader() const { return shaders_.GetFirst(); }
    const std::vector<BaseShader*>& GetShaders() const { return shaders_.All(); }

    // A copy outside any document with its name, container, node bits and shaders; the copy's shader slots
    // link the copies of the shaders they linked. Null when a shader cannot be copied.
    BaseMaterial* GetClone() const;

    void SetChannelState(Int32 channel, bool on);
    bool GetChannelState(Int32 channel) const;
    // The shader that the slot links when it is one of this material's own shaders, else null.
    BaseShader* GetSlotShader(Int32 slot) const;

    // Asks the host to refresh the material's preview and render data; counted.
    void Update(bool preview, bool render);
    UInt32 GetPreviewUpdateCount() const { return preview_updates_; }
    UInt32 GetRenderUpdateCount() const { return render_updates_; }

    BaseDocument* GetDocument() const { return document_; }
    BaseDocument* GetNodeDocument() const override { return document_; }
    // Gives the material back to the caller.
    void Remove();

private:
    friend class BaseDocument;
    BaseDocument* document_ = nullptr;
    ShaderList shaders_;
    std::atomic<UInt32> preview_updates_{0};
    std::atomic<UInt32> render_updates_{0};
};

}  // namespace cinema
