// Scoped ownership of the scratch host objects an engine case makes: freed through the host on every way out.
#pragma once

#include <memory>

#include "host/bitmap.h"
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

}  // namespace cinema
