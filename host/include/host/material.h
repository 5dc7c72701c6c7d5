// Materials: nodes of a document that hold shaders. The document owns its materials; a material owns the
// shaders inserted into it.
#pragma once

#include <memory>

#include "host/list_node.h"
#include "host/shader.h"

namespace cinema {

// Node type of the host's standard material.
inline constexpr Int32 kMaterialType = 5703;
// Material parameter: the preview texture size choice (0 default, 1 no scaling, 6..14 an edge of 2^value).
inline constexpr Int32 kMaterialPreviewSize = 500;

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

    BaseDocument* GetDocument() const { return document_; }
    // Gives the material back to the caller.
    void Remove();

private:
    friend class BaseDocument;
    BaseDocument* document_ = nullptr;
    ShaderList shaders_;
};

}  // namespace cinema
