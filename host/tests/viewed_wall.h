// The wall scene of the renderer tests: a 6 x 3.4 m wall at z = 0 seen from 1000 cm in front, rendered at
// 300 x 170 pixels (1 pixel = 2 cm on the wall), and the pixel where a wall point lands.
#pragma once

#include <ostream>

#include "host/base_draw.h"
#include "host/bitmap.h"
#include "host/camera.h"
#include "host/container.h"
#include "host/document.h"
#include "host/material.h"
#include "host/polygon_object.h"
#include "host/render_data.h"
#include "host/shader.h"

namespace cinema {

struct Rgb {
    Int32 r, g, b;
    bool operator==(const Rgb&) const = default;
};

inline void PrintTo(const Rgb& c, std::ostream* os) {
    *os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// Inserts the wall and sets the render view's editor camera; answers the wall.
inline PolygonObject* AddViewedWall(BaseDocument& doc) {
    PolygonObject* wall = PolygonObject::Alloc(4, 1);
    Vector* p = wall->GetPointW();
    p[0] = {-300, -170, 0};
    p[1] = {-300, 170, 0};
    p[2] = {300, 170, 0};
    p[3] = {300, -170, 0};
    wall->GetPolygonW()[0] = CPolygon(0, 1, 2, 3);
    doc.InsertObject(wall, nullptr);
    BaseObject* view = doc.GetRenderBaseDraw()->GetEditorCamera();
    view->SetMl(Matrix(Vector(0, 0, -1000), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
    view->GetDataInstance()->SetFloat(kCameraFocus, 36.0 * 1000 / 600);
    return wall;
}

// The render settings of the wall's picture, without antialiasing.
inline BaseContainer ViewedWallSettings() {
    BaseContainer settings;
    settings.SetInt32(RDATA_XRES, 300);
    settings.SetInt32(RDATA_YRES, 170);
    settings.SetInt32(RDATA_ANTIALIASING, 0);
    return settings;
}

// A material of the document with only the channel on, its slot linking a bitmap shader of the picture.
inline BaseMaterial* AddPictureMaterial(BaseDocument& doc, const Filename& picture, Int32 channel,
                                        Int32 slot) {
    BaseMaterial* material = BaseMaterial::Alloc();
    doc.InsertMaterial(material);
    BaseShader* bitmap = BaseShader::Alloc(kBitmapShaderType);
    bitmap->GetDataInstance()->SetFilename(kBitmapShaderFile, picture);
    material->InsertShader(bitmap);
    material->GetDataInstance()->SetLink(slot, bitmap);
    material->SetChannelState(kChannelColour, false);
    material->SetChannelState(channel, true);
    return material;
}

// The pixel where a wall point (cm) lands.
inline Rgb WallPixel(const BaseBitmap& bmp, Float x_cm, Float y_cm) {
    Rgb c{};
    bmp.GetPixel(static_cast<Int32>(150 + x_cm / 2), static_cast<Int32>(85 - y_cm / 2), c.r, c.g, c.b);
    return c;
}

}  // namespace cinema
