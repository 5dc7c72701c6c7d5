// Basic value types of the host layer: numbers, the host's vector and matrix.
#pragma once

#include <cmath>
#include <cstdint>

namespace cinema {

using Int32 = std::int32_t;
using Int64 = std::int64_t;
using UInt32 = std::uint32_t;
using UInt64 = std::uint64_t;
using Float = double;
using Float32 = float;
using Bool = bool;

// The host's 3-vector (centimetres for positions in the scene).
struct Vector {
    Float x = 0.0, y = 0.0, z = 0.0;

    constexpr Vector() = default;
    constexpr Vector(Float xx, Float yy, Float zz) : x(xx), y(yy), z(zz) {}
    constexpr explicit Vector(Float v) : x(v), y(v), z(v) {}

    constexpr Vector operator+(const Vector& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector operator-(const Vector& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector operator-() const { return {-x, -y, -z}; }
    constexpr Vector operator*(Float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector& operator+=(const Vector& o) { x += o.x; y += o.y; z += o.z; return *this; }
    constexpr Vector& operator-=(const Vector& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    constexpr bool operator==(const Vector& o) const = default;

    Float GetLength() const { return std::sqrt(x * x + y * y + z * z); }
    Float GetSquaredLength() const { return x * x + y * y + z * z; }
    // A zero vector stays zero.
    Vector GetNormalized() const {
        const Float len = GetLength();
        return len > 0.0 ? Vector(x / len, y / len, z / len) : *this;
    }
};

constexpr Vector operator*(Float s, const Vector& v) { return v * s; }
constexpr Float Dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vector Cross(const Vector& a, const Vector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The host's matrix: an offset and three axes (v1 = X, v2 = Y, v3 = Z), points map as off + x*v1 + y*v2 + z*v3.
struct Matrix {
    Vector off;
    Vector v1{1.0, 0.0, 0.0};
    Vector v2{0.0, 1.0, 0.0};
    Vector v3{0.0, 0.0, 1.0};

    constexpr Matrix() = default;
    constexpr Matrix(const Vector& o, const Vector& a, const Vector& b, const Vector& c)
        : off(o), v1(a), v2(b), v3(c) {}
    constexpr bool operator==(const Matrix& o) const = default;

    constexpr Vector operator*(const Vector& p) const { return off + v1 * p.x + v2 * p.y + v3 * p.z; }
    constexpr Vector TransformDirection(const Vector& d) const { return v1 * d.x + v2 * d.y + v3 * d.z; }
    constexpr Matrix operator*(const Matrix& m) const {
        return {(*this) * m.off, TransformDirection(m.v1), TransformDirection(m.v2), TransformDirection(m.v3)};
    }
};

// Inverse of an affine host matrix; a singular matrix gives the identity.
Matrix Invert(const Matrix& m);

}  // namespace cinema
