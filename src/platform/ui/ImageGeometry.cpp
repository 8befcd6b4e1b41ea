// Image meshes: quads, nine slices and fills, with texture coordinates taken from the sprite
// rectangle in proportion to the position inside the image's rectangle.
#include "platform/ui/ImageGeometry.h"

#include <algorithm>
#include <cmath>

namespace quill {

namespace {

// Builds the triangle list for an image and answers two questions about such a list, its area and
// whether it covers a point. Build() rejects empty rectangles, then lets a short-lived Builder
// append vertices and indices for the chosen type. Simple, sliced and linear shapes all end in
// Quad(), while the radial fill lays a fan around the centre. Triangles may wind either way, which
// is why Area() and Covers() ignore the sign of the winding.
constexpr float Pi = 3.14159265358979f;

struct Builder {
    const ImageShape& s;
    UiMesh mesh;

    // Texture coordinates of a position, mapping the image rectangle onto the sprite rectangle.
    Vec2 UvOf(Vec2 p) const
    {
        // A flat axis yields fraction 0 instead of a division by zero.
        const float fx = s.rect.width > 0 ? (p.x - s.rect.x) / s.rect.width : 0.0f;
        const float fy = s.rect.height > 0 ? (p.y - s.rect.y) / s.rect.height : 0.0f;
        return SpriteUv({ fx, fy });
    }
    // From fractions 0..1 of the sprite rectangle.
    Vec2 SpriteUv(Vec2 f) const
    {
        // Without a sprite the fractions are the coordinates themselves, with v flipped because
        // positions grow upwards and v grows downwards.
        if (!s.sprite) return { f.x, 1.0f - f.y };
        const Vec2 size = s.sprite->Size();
        return s.sprite->Uv({ f.x * size.x, f.y * size.y });
    }
    int Add(Vec2 position, Vec2 uv)
    {
        // Vertices are only ever appended, so the index returned here stays valid for the whole
        // build.
        mesh.vertices.push_back({ position, uv, s.color });
        return static_cast<int>(mesh.vertices.size()) - 1;
    }
    void Quad(Vec2 p0, Vec2 p1, Vec2 uv0, Vec2 uv1) // lower-left and upper-right corners
    {
        // Empty or inverted quads add nothing, so callers may pass zero-width borders or a fill
        // amount of 0 without checking first.
        if (p1.x - p0.x <= 0 || p1.y - p0.y <= 0) return;
        const int a = Add(p0, uv0);
        const int b = Add({ p0.x, p1.y }, { uv0.x, uv1.y });
        const int c = Add(p1, uv1);
        const int d = Add({ p1.x, p0.y }, { uv1.x, uv0.y });
        mesh.indices.insert(mesh.indices.end(), { a, b, c, a, c, d });
    }
    void Simple()
    {
        Quad({ s.rect.x, s.rect.y }, { s.rect.XMax(), s.rect.YMax() }, SpriteUv({ 0, 0 }), SpriteUv({ 1, 1 }));
    }
    void Sliced()
    {
        // The borders come from the sprite, so without one there is nothing to slice.
        if (!s.sprite) {
            Simple();
            return;
        }
        const SpriteBorder b = s.sprite->Border();
        const Vec2 size = s.sprite->Size();
        // Borders keep their pixel size, shrunk in proportion when the image is smaller than both.
        float l = b.left, r = b.right, bo = b.bottom, t = b.top;
        // Example: borders 30 and 10 in a width of 20 give k = 0.5, so they become 15 and 5 and
        // meet without overlapping, leaving no middle column.
        if (l + r > s.rect.width && l + r > 0) {
            const float k = s.rect.width / (l + r);
            l *= k, r *= k;
        }
        if (bo + t > s.rect.height && bo + t > 0) {
            const float k = s.rect.height / (bo + t);
            bo *= k, t *= k;
        }
        const float xs[4] = { s.rect.x, s.rect.x + l, s.rect.XMax() - r, s.rect.XMax() };
        const float ys[4] = { s.rect.y, s.rect.y + bo, s.rect.YMax() - t, s.rect.YMax() };
        // The texture cuts use the unshrunk borders, so a shrunk corner still shows its whole part
        // of the sprite.
        const float us[4] = { 0, b.left, size.x - b.right, size.x };
        const float vs[4] = { 0, b.bottom, size.y - b.top, size.y };
        // The grid has four cuts each way and therefore nine cells; cells of no size are dropped
        // by Quad().
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                Quad({ xs[i], ys[j] }, { xs[i + 1], ys[j + 1] }, s.sprite->Uv({ us[i], vs[j] }),
                    s.sprite->Uv({ us[i + 1], vs[j + 1] }));
    }
    void Linear(bool horizontal)
    {
        const float amount = std::clamp(s.fillAmount, 0.0f, 1.0f);
        Vec2 p0 { s.rect.x, s.rect.y }, p1 { s.rect.XMax(), s.rect.YMax() };
        if (horizontal) {
            // Origin 1 keeps the far edge fixed and moves the near one. With x = 10, width = 200
            // and amount 0.25, p0.x becomes 210 - 50 = 160. Every other origin value fills from
            // the near edge.
            if (s.fillOrigin == 1)
                p0.x = p1.x - amount * s.rect.width;
            else
                p1.x = p0.x + amount * s.rect.width;
        } else {
            if (s.fillOrigin == 1)
                p0.y = p1.y - amount * s.rect.height;
            else
                p1.y = p0.y + amount * s.rect.height;
        }
        // Coordinates are taken from the cut corners, so a partial fill crops the sprite instead
        // of squeezing it: in the example above u starts at fraction 0.75.
        Quad(p0, p1, UvOf(p0), UvOf(p1));
    }
    // Where the ray from the centre at `angle` (radians, counter-clockwise from +x) leaves the rectangle.
    Vec2 Edge(float angle) const
    {
        const Vec2 c = s.rect.Center();
        const float dx = std::cos(angle), dy = std::sin(angle);
        const float hw = s.rect.width * 0.5f, hh = s.rect.height * 0.5f;
        // The distance along the ray to the vertical sides; a ray almost parallel to them gets a
        // huge distance, so the other pair of sides decides.
        const float tx = std::fabs(dx) > 1e-7f ? hw / std::fabs(dx) : 1e30f;
        const float ty = std::fabs(dy) > 1e-7f ? hh / std::fabs(dy) : 1e30f;
        // The nearer side is the one the ray leaves through. With half sizes 50 and 20 at angle 0,
        // tx is 50 and ty is 1e30, so the point lies 50 to the right of the centre.
        const float t = std::min(tx, ty);
        return { c.x + dx * t, c.y + dy * t };
    }
    void Radial()
    {
        const float amount = std::clamp(s.fillAmount, 0.0f, 1.0f);
        if (amount <= 0 || s.rect.width <= 0 || s.rect.height <= 0) return;
        static constexpr float Starts[4] = { -Pi / 2, 0, Pi / 2, Pi }; // bottom, right, top, left
        // The origin is clamped because it indexes the table and can be any integer.
        const float start = Starts[std::clamp(s.fillOrigin, 0, 3)];
        const float dir = s.fillClockwise ? -1.0f : 1.0f;
        const float sweep = amount * 2 * Pi;

        // Angles of the rectangle's corners seen from the centre, as sweep offsets from the start.
        const float hw = s.rect.width * 0.5f, hh = s.rect.height * 0.5f;
        const float corner[4] = { std::atan2(hh, hw), std::atan2(hh, -hw), std::atan2(-hh, -hw), std::atan2(-hh, hw) };
        std::vector<float> offsets { 0.0f };
        for (float a : corner) {
            // Measures each corner in the direction of the sweep, wrapped into one turn. From the
            // bottom going clockwise, a square's lower-left corner is at (-3/4 Pi + Pi/2) * -1 =
            // Pi/4.
            float off = std::fmod((a - start) * dir, 2 * Pi);
            if (off < 0) off += 2 * Pi;
            // Only corners strictly inside the sweep are needed; the two ends are added
            // separately. Without these corners a triangle would cut straight across the
            // rectangle's corner.
            if (off > 0 && off < sweep) offsets.push_back(off);
        }
        // The fan joins neighbouring offsets, so they must be in sweep order. A square filled by
        // 0.25 clockwise from the bottom gives 0, Pi/4 and Pi/2: two triangles covering its
        // lower-left quarter.
        std::sort(offsets.begin(), offsets.end());
        offsets.push_back(sweep);

        const Vec2 c = s.rect.Center();
        const int centre = Add(c, UvOf(c));
        int prev = -1;
        for (float off : offsets) {
            const Vec2 p = Edge(start + dir * off);
            const int v = Add(p, UvOf(p));
            // The first rim point has no predecessor, so it only starts the fan.
            if (prev >= 0) mesh.indices.insert(mesh.indices.end(), { centre, prev, v });
            prev = v;
        }
    }
};

// Twice the signed area of triangle abc: positive when the corners run counter-clockwise, zero
// when they lie on one line.
float Cross(Vec2 a, Vec2 b, Vec2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

} // namespace

UiMesh ImageGeometry::Build(const ImageShape& shape)
{
    Builder b { shape, {} };
    // Written as a negated test so that a width or height that is not a number is rejected as
    // well.
    if (!(shape.rect.width > 0) || !(shape.rect.height > 0)) return {};
    switch (shape.type) {
    case ImageType::Simple:
        b.Simple();
        break;
    case ImageType::Sliced:
        b.Sliced();
        break;
    case ImageType::Filled:
        if (shape.fillMethod == FillMethod::Radial360)
            b.Radial();
        else
            b.Linear(shape.fillMethod == FillMethod::Horizontal);
        break;
    }
    // A member is not moved implicitly on return, so the explicit move spares a copy of both
    // vectors.
    return std::move(b.mesh);
}

float ImageGeometry::Area(const UiMesh& mesh)
{
    float area = 0;
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
        area += std::fabs(Cross(mesh.vertices[mesh.indices[i]].position, mesh.vertices[mesh.indices[i + 1]].position,
                    mesh.vertices[mesh.indices[i + 2]].position))
            * 0.5f;
    return area;
}

bool ImageGeometry::Covers(const UiMesh& mesh, Vec2 p)
{
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const Vec2 a = mesh.vertices[mesh.indices[i]].position, b = mesh.vertices[mesh.indices[i + 1]].position,
                   c = mesh.vertices[mesh.indices[i + 2]].position;
        const float d1 = Cross(a, b, p), d2 = Cross(b, c, p), d3 = Cross(c, a, p);
        // A point inside lies on the same side of all three edges, whichever way the triangle
        // winds. Mixed signs mean outside; a zero counts for neither side, so points on an edge
        // are covered.
        const bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
        if (!(neg && pos)) return true;
    }
    return false;
}

} // namespace quill
