// Matrix products, inverses and placement matrices from position, Euler rotation and scale.
#include "platform/math/Mat4.h"

#include <cmath>

namespace quill {

// Builds and combines affine transforms, each starting from the identity that a default Mat4
// holds, so only the differing cells are written. In a product the rightmost factor acts on a
// point first: TRS scales, then rotates, then translates. TransformPoint adds the translation
// column and TransformVector leaves it out, which Inverse uses to work out its own offset.
Mat4 Mat4::Translation(Vec3 t)
{
    Mat4 r;
    r.m[0][3] = t.x;
    r.m[1][3] = t.y;
    r.m[2][3] = t.z;
    return r;
}

Mat4 Mat4::Scale(Vec3 s)
{
    Mat4 r;
    r.m[0][0] = s.x;
    r.m[1][1] = s.y;
    r.m[2][2] = s.z;
    return r;
}

Mat4 Mat4::RotationEuler(Vec3 degrees)
{
    constexpr float toRad = 3.14159265358979f / 180.0f;
    float cx = std::cos(degrees.x * toRad), sx = std::sin(degrees.x * toRad);
    float cy = std::cos(degrees.y * toRad), sy = std::sin(degrees.y * toRad);
    float cz = std::cos(degrees.z * toRad), sz = std::sin(degrees.z * toRad);
    Mat4 rx, ry, rz;
    rx.m[1][1] = cx;
    rx.m[1][2] = -sx;
    rx.m[2][1] = sx;
    rx.m[2][2] = cx;
    ry.m[0][0] = cy;
    ry.m[0][2] = sy;
    ry.m[2][0] = -sy;
    ry.m[2][2] = cy;
    rz.m[0][0] = cz;
    rz.m[0][1] = -sz;
    rz.m[1][0] = sz;
    rz.m[1][1] = cz;
    // Degrees (0, 0, 90) take (1, 0, 0) to about (0, 1, 0).
    return ry * rx * rz;
}

Mat4 Mat4::TRS(Vec3 t, Vec3 eulerDegrees, Vec3 s)
{
    // With no rotation the product is just the scale on the diagonal and t in the last column, so
    // the trigonometry and both multiplications are skipped.
    if (eulerDegrees == Vec3 {}) {
        Mat4 r = Scale(s);
        r.m[0][3] = t.x;
        r.m[1][3] = t.y;
        r.m[2][3] = t.z;
        return r;
    }
    return Translation(t) * RotationEuler(eulerDegrees) * Scale(s);
}

Vec3 Mat4::TransformPoint(Vec3 p) const
{
    return { m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
        m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
        m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3] };
}

Vec3 Mat4::TransformVector(Vec3 v) const
{
    return { m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
        m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z };
}

Mat4 operator*(const Mat4& a, const Mat4& b)
{
    Mat4 r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    }
    return r;
}

Mat4 Mat4::Inverse() const
{
    // Invert the 3x3 linear part, then the translation.
    const auto& a = m;
    float det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0])
        + a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    // The determinant shrinks with the cube of a uniform scale: 0.00005 on each axis gives about
    // 1.25e-13, which already counts as singular.
    if (std::fabs(det) < 1e-12f) return Identity();
    float inv = 1.0f / det;
    Mat4 r;
    // Each cell is a cofactor from the transposed position, divided by the determinant.
    r.m[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) * inv;
    r.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * inv;
    r.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * inv;
    r.m[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) * inv;
    r.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * inv;
    r.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * inv;
    r.m[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) * inv;
    r.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * inv;
    r.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * inv;
    // From q = A p + t follows p = inverse(A) q - inverse(A) t. With scale 2 and x offset 6, the
    // inverse has scale 0.5 and x offset -3.
    Vec3 t = r.TransformVector({ a[0][3], a[1][3], a[2][3] });
    r.m[0][3] = -t.x;
    r.m[1][3] = -t.y;
    r.m[2][3] = -t.z;
    return r;
}

} // namespace quill
