// Scoped ownership of host objects (scratch objects of an engine case, report renders, loaded scenes): freed
// through the host on every way out.
#pragma once

#include <memory>

#include "host/bitmap.h"
#include "host/document.h"
#include "host/shader.h"

namespace cinema {

struct FreeBitmapHandle {
    void operator()(BaseBitmap* bitmap) const { BaseBitmap::Free(bitmap); }
};
using BitmapHandle = std::unique_ptr<BaseBitmap, FreeBitmapHandle>;

struct FreeShaderHandle {
    void operator()(BaseShader* shader) const { BaseShader::Free(shader); }
};
using ShaderHandle = std::unique_ptr<BaseShader, FreeShaderHandle>;

struct FreeDocumentHandle {
    void operator()(BaseDocument* document) const { BaseDocument::Free(document); }
};
// A temporary document; freeing it frees the objects inserted into it.
using DocumentHandle = std::unique_ptr<BaseDocument, FreeDocumentHandle>;

struct FreeObjectHandle {
    void operator()(BaseObject* object) const { BaseObject::Free(object); }
};
using ObjectHandle = std::unique_ptr<BaseObject, FreeObjectHandle>;

}  // namespace cinema
