// Affine 4x4 matrices (column vectors) for object placement: translation, rotation from Euler
// angles in degrees (applied Z, then X, then Y), scale.
#pragma once

#include "platform/math/Vec.h"

#include <array>

namespace quill {

struct Mat4 {
    // m[row][col]
    std::array<std::array<float, 4>, 4> m { { { 1, 0, 0, 0 }, { 0, 1, 0, 0 }, { 0, 0, 1, 0 }, { 0, 0, 0, 1 } } };

    static Mat4 Identity() { return {}; }
    static Mat4 Translation(Vec3 t);
    static Mat4 Scale(Vec3 s);
    static Mat4 RotationEuler(Vec3 degrees);
    static Mat4 TRS(Vec3 t, Vec3 eulerDegrees, Vec3 s);

    Vec3 TransformPoint(Vec3 p) const;
    Vec3 TransformVector(Vec3 v) const;
    Vec3 Translation() const { return { m[0][3], m[1][3], m[2][3] }; }
    Mat4 Inverse() const; // affine inverse; a singular matrix gives the identity

    friend Mat4 operator*(const Mat4& a, const Mat4& b);
};

} // namespace quill
