// The library's double-precision 3-vector (metres for positions; right-handed, Z up).
#pragma once

#include <cmath>

namespace common_ketra {

struct Vector3D {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    constexpr Vector3D() = default;
    constexpr Vector3D(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}

    constexpr Vector3D operator+(const Vector3D& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3D operator-(const Vector3D& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3D operator-() const { return {-x, -y, -z}; }
    constexpr Vector3D operator*(double s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3D& operator+=(const Vector3D& o) { x += o.x; y += o.y; z += o.z; return *this; }
    constexpr Vector3D& operator-=(const Vector3D& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    constexpr Vector3D& operator*=(double s) { x *= s; y *= s; z *= s; return *this; }
    constexpr bool operator==(const Vector3D& o) const = default;

    constexpr double Dot(const Vector3D& o) const { return x * o.x + y * o.y + z * o.z; }
    constexpr Vector3D Cross(const Vector3D& o) const {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    constexpr double SquaredLength() const { return x * x + y * y + z * z; }
    double Length() const { return std::sqrt(z * z + (x * x + y * y)); }

    // Throws std::invalid_argument "Vector3D: division by zero" when s == 0 (a NaN divisor does not throw).
    Vector3D Divide(double s) const;
    // Throws std::invalid_argument "Vector3D: cannot normalize zero vector" when the length is 0.
    Vector3D Normalized() const;
};

constexpr Vector3D operator*(double s, const Vector3D& v) { return v * s; }
constexpr double Dot(const Vector3D& a, const Vector3D& b) { return a.Dot(b); }
constexpr Vector3D Cross(const Vector3D& a, const Vector3D& b) { return a.Cross(b); }

}  // namespace common_ketra
