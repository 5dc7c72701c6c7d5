#include "math/shift_region.h"

#include <algorithm>
#include <cmath>

#include "math/polygon_index.h"

namespace common_ketra {

namespace {

std::uint64_t Mix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// A fixed pseudo-random offset in [-1, 1]^2 for key k.
Point2D Jitter(std::uint64_t k) {
    const auto unit = [](std::uint64_t v) { return static_cast<double>(v >> 11) * 0x1.0p-52 - 1.0; };
    return {unit(Mix(2 * k)), unit(Mix(2 * k + 1))};
}

double Orient(const Point2D& a, const Point2D& b, const Point2D& c) {
    return Cross2D(b - a, c - a);
}

bool Opposite(double a, double b) {
    return (a > 0.0 && b < 0.0) || (a < 0.0 && b > 0.0);
}

// A piece of a region's boundary, the region on its left, with the polygon edge whose sweep it lies on.
struct Bound {
    Point2D a, b;
    std::uint32_t owner;
};

// The winding of a closed boundary around p, counted along the ray toward +x.
int WindingOf(const Bound& s, const Point2D& p) {
    if (s.a.y <= p.y) return s.b.y > p.y && Orient(s.a, s.b, p) > 0.0 ? 1 : 0;  // upward, p on its left
    return s.b.y <= p.y && Orient(s.a, s.b, p) < 0.0 ? -1 : 0;                  // downward, p on its right
}

// Pieces sorted into horizontal bands, for the winding around a point and for the pieces whose height
// range may meet a segment's; small sets are simply scanned.
class Bands {
public:
    explicit Bands(std::span<const Bound> pieces) : pieces_(pieces) {
        if (pieces.size() <= kScan) return;
        double lo = INFINITY, hi = -INFINITY;
        for (const Bound& p : pieces) {
            lo = std::min({lo, p.a.y, p.b.y});
            hi = std::max({hi, p.a.y, p.b.y});
        }
        origin_ = lo;
        const auto each = [&](auto add) {
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                const Bound& p = pieces[i];
                for (std::int64_t k = Slot(std::min(p.a.y, p.b.y)); k <= Slot(std::max(p.a.y, p.b.y)); ++k)
                    add(k, i);
            }
        };
        // Fewer bands where many pieces would each fill many of them: at most 32 entries a piece.
        for (count_ = static_cast<std::int64_t>(std::clamp(static_cast<double>(pieces.size()), 1.0, 8192.0));;
             count_ /= 2) {
            scale_ = hi > lo ? count_ / (hi - lo) : 0.0;
            std::size_t total = 0;
            each([&](std::int64_t, std::size_t) { ++total; });
            if (count_ == 1 || total <= 32 * pieces.size() + 4096) break;
        }
        start_.assign(static_cast<std::size_t>(count_) + 1, 0);
        each([&](std::int64_t k, std::size_t) { ++start_[static_cast<std::size_t>(k) + 1]; });
        for (std::size_t k = 1; k < start_.size(); ++k) start_[k] += start_[k - 1];
        items_.resize(start_.back());
        std::vector<std::uint32_t> fill(start_.begin(), start_.end() - 1);
        each([&](std::int64_t k, std::size_t i) {
            items_[fill[static_cast<std::size_t>(k)]++] = static_cast<std::uint32_t>(i);
        });
    }

    int Winding(const Point2D& p) const {
        int w = 0;
        if (start_.empty()) {
            for (const Bound& s : pieces_) w += WindingOf(s, p);
            return w;
        }
        const std::size_t k = static_cast<std::size_t>(Slot(p.y));
        for (std::uint32_t j = start_[k]; j < start_[k + 1]; ++j) w += WindingOf(pieces_[items_[j]], p);
        return w;
    }

    // visit(j) for the pieces listed in the bands of [y0, y1] (every piece of a small set); a piece may
    // come more than once.
    template <typename Visit>
    void ForEachNear(double y0, double y1, Visit visit) const {
        if (start_.empty()) {
            for (std::size_t j = 0; j < pieces_.size(); ++j) visit(j);
            return;
        }
        for (std::int64_t k = Slot(y0); k <= Slot(y1); ++k)
            for (std::uint32_t j = start_[static_cast<std::size_t>(k)];
                 j < start_[static_cast<std::size_t>(k) + 1]; ++j)
                visit(items_[j]);
    }

    bool Listed() const { return !start_.empty(); }

private:
    static constexpr std::size_t kScan = 24;

    std::int64_t Slot(double y) const {
        const double f = (y - origin_) * scale_;
        return f >= 0.0 ? std::min(static_cast<std::int64_t>(f), count_ - 1) : std::int64_t{0};
    }

    std::span<const Bound> pieces_;
    std::int64_t count_ = 1;
    double origin_ = 0.0, scale_ = 0.0;
    std::vector<std::uint32_t> start_, items_;
};

// The boundary of the union (keep_inside false) or of the intersection (true) of two regions given by their
// boundaries: each boundary cut where the other crosses it, and the parts outside (or inside) the other
// region kept.
struct Box {
    Point2D lo{INFINITY, INFINITY}, hi{-INFINITY, -INFINITY};

    void Add(const Point2D& p) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    bool Meets(const Box& o) const {
        return lo.x <= o.hi.x && o.lo.x <= hi.x && lo.y <= o.hi.y && o.lo.y <= hi.y;
    }
};

Box BoxOf(const Bound& p) {
    Box box;
    box.Add(p.a);
    box.Add(p.b);
    return box;
}

Box BoxOf(const std::vector<Bound>& pieces) {
    Box box;
    for (const Bound& p : pieces) {
        box.Add(p.a);
        box.Add(p.b);
    }
    return box;
}

std::vector<Bound> Combine(const std::vector<Bound>& a, const std::vector<Bound>& b, bool keep_inside,
                           bool& consistent) {
    const Box box_a = BoxOf(a), box_b = BoxOf(b);
    std::vector<Bound> out;
    if (!box_a.Meets(box_b)) {
        // Apart: neither holds any of the other, nothing crosses.
        if (!keep_inside) {
            out = a;
            out.insert(out.end(), b.begin(), b.end());
        }
        return out;
    }
    const Bands bands_a(a), bands_b(b);
    struct Cut {
        std::uint32_t piece;  // a's pieces first, then b's
        double t;
        Point2D at;
    };
    std::vector<Cut> cuts;
    // A piece listed in several bands is met once per band: `seen` keeps it to one test.
    std::vector<std::size_t> seen(bands_b.Listed() ? b.size() : 0, a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        const Bound& p = a[i];
        const Box box = BoxOf(p);
        if (!box.Meets(box_b)) continue;
        bands_b.ForEachNear(box.lo.y, box.hi.y, [&](std::size_t j) {
            if (!seen.empty()) {
                if (seen[j] == i) return;
                seen[j] = i;
            }
            const Bound& q = b[j];
            if (std::max(q.a.x, q.b.x) < box.lo.x || std::min(q.a.x, q.b.x) > box.hi.x) return;
            const double o1 = Orient(p.a, p.b, q.a), o2 = Orient(p.a, p.b, q.b);
            if (!Opposite(o1, o2)) return;
            const double o3 = Orient(q.a, q.b, p.a), o4 = Orient(q.a, q.b, p.b);
            if (!Opposite(o3, o4)) return;
            const double t = o3 / (o3 - o4);
            const Point2D at = p.a + (p.b - p.a) * t;
            cuts.push_back({static_cast<std::uint32_t>(i), t, at});
            cuts.push_back({static_cast<std::uint32_t>(a.size() + j), o1 / (o1 - o2), at});
        });
    }
    std::sort(cuts.begin(), cuts.end(), [](const Cut& x, const Cut& y) {
        return x.piece < y.piece || (x.piece == y.piece && x.t < y.t);
    });
    out.reserve(a.size() + b.size() + cuts.size());
    // Along a boundary each crossing of the other boundary goes from outside the other region to inside or
    // back, so the windings need counting only where a run of joined pieces starts (and, as a check, now and
    // then along it).
    std::size_t next = 0;
    const auto keep = [&](const std::vector<Bound>& pieces, std::size_t first, const Bands& other,
                          const Box& other_box) {
        bool inside = false;
        int run = -1;  // pieces joined so far; -1 before the first
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const Bound& piece = pieces[i];
            const std::size_t number = first + i;
            const bool cut = next < cuts.size() && cuts[next].piece == number;
            const bool joined = run >= 0 && i > 0 && pieces[i - 1].b == piece.a;
            run = joined ? run + 1 : 0;
            Point2D from = piece.a;
            const Point2D to0 = cut ? cuts[next].at : piece.b;
            if (!joined || run % 8 == 0) {
                const bool counted =
                    (cut || BoxOf(piece).Meets(other_box)) && other.Winding(from + (to0 - from) * 0.5) != 0;
                if (joined && counted != inside) consistent = false;
                inside = counted;
            }
            for (;; ++next) {
                const bool more = next < cuts.size() && cuts[next].piece == number;
                const Point2D to = more ? cuts[next].at : piece.b;
                if (inside == keep_inside) out.push_back({from, to, piece.owner});
                if (!more) break;
                from = to;
                inside = !inside;
            }
        }
    };
    keep(a, 0, bands_b, box_b);
    keep(b, a.size(), bands_a, box_a);
    return out;
}

std::vector<Bound> UnionOf(std::vector<std::vector<Bound>>& parts, std::size_t lo, std::size_t hi,
                           bool& consistent) {
    if (hi - lo == 1) return std::move(parts[lo]);
    const std::size_t mid = lo + (hi - lo) / 2;
    return Combine(UnionOf(parts, lo, mid, consistent), UnionOf(parts, mid, hi, consistent), false,
                   consistent);
}

constexpr std::uint32_t kBoxSide = 0xffffffffu;

// The rectangle of half-sizes w, h swept along a -> b (the convex hull of its copies at both ends, counter-
// clockwise) and cut to the box [lo, hi]; the sides along the box belong to no edge (kBoxSide).
std::vector<Bound> Sweep(const Point2D& a, const Point2D& b, double w, double h, const Point2D& lo,
                         const Point2D& hi, std::uint32_t owner) {
    Point2D pts[8];
    for (int k = 0; k < 4; ++k) {
        const Point2D c{k == 1 || k == 2 ? w : -w, k >= 2 ? h : -h};
        pts[k] = a + c;
        pts[k + 4] = b + c;
    }
    std::sort(pts, pts + 8,
              [](const Point2D& p, const Point2D& q) { return p.x < q.x || (p.x == q.x && p.y < q.y); });
    Point2D hull[16];
    int k = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const int floor = k;
        for (int i = 0; i < 8; ++i) {
            const Point2D& p = pts[pass == 0 ? i : 7 - i];
            while (k >= floor + 2 && Orient(hull[k - 2], hull[k - 1], p) <= 0.0) --k;
            hull[k++] = p;
        }
        --k;  // the last point starts the other chain
    }
    // Vertices with the owner of the side that starts there, cut by the box's four lines in turn (a convex
    // polygon of at most 6 sides keeps at most 10).
    struct Vertex {
        Point2D p;
        std::uint32_t owner;
    };
    Vertex poly[16], next[16];
    std::size_t count = 0;
    for (int i = 0; i < k; ++i) poly[count++] = {hull[i], owner};
    for (int side = 0; side < 4 && count > 0; ++side) {
        const bool along_x = side < 2;
        const double limit = side == 0 ? lo.x : side == 1 ? hi.x : side == 2 ? lo.y : hi.y;
        const double sign = side % 2 == 0 ? 1.0 : -1.0;  // inside: sign (coordinate - limit) >= 0
        const auto value = [&](const Point2D& p) { return sign * ((along_x ? p.x : p.y) - limit); };
        std::size_t kept = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const Point2D& p = poly[i].p;
            const Point2D& q = poly[(i + 1) % count].p;
            const double vp = value(p), vq = value(q);
            const auto crossing = [&] { return p + (q - p) * (vp / (vp - vq)); };
            if (vp >= 0.0) {
                next[kept++] = poly[i];
                if (vq < 0.0) next[kept++] = {crossing(), kBoxSide};
            } else if (vq >= 0.0) {
                next[kept++] = {crossing(), poly[i].owner};
            }
        }
        std::copy(next, next + kept, poly);
        count = kept;
    }
    std::vector<Bound> sides;
    if (count < 3) return sides;
    sides.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        sides.push_back({poly[i].p, poly[(i + 1) % count].p, poly[i].owner});
    return sides;
}

}  // namespace

SearchSegment SegmentOfTheSearch(std::span<const Point2D> points, double w, double h,
                                 std::span<const Point2D> probes, std::size_t number) {
    const std::size_t n = points.size();
    const std::size_t slot = number % 8, i = number / 8 % n, u = number / 8 / n;
    const Point2D unit = u == 0 ? Point2D{} : probes[u - 1];
    const Point2D& a = points[i];
    if (slot < 4) {
        const Point2D corners[4] = {{unit.x - w, unit.y - h},
                                    {unit.x + w, unit.y - h},
                                    {unit.x + w, unit.y + h},
                                    {unit.x - w, unit.y + h}};
        return {a - corners[slot], points[(i + 1) % n] - a};
    }
    const Point2D c = a - unit;
    switch (slot) {
        case 4:
            return {{c.x + w, c.y - h}, {0.0, 2.0 * h}};
        case 5:
            return {{c.x - w, c.y - h}, {0.0, 2.0 * h}};
        case 6:
            return {{c.x - w, c.y + h}, {2.0 * w, 0.0}};
        default:
            return {{c.x - w, c.y - h}, {2.0 * w, 0.0}};
    }
}

std::optional<FittingRegion> FittingRegion::Build(std::span<const Point2D> points, double w, double h,
                                                  std::span<const Point2D> probes) {
    const std::size_t n = points.size();
    if (n < 3 || !(w > 0.0) || !(h > 0.0)) return std::nullopt;
    double extent = std::max(w, h);
    for (const Point2D& p : points) extent = std::max({extent, std::fabs(p.x), std::fabs(p.y)});
    for (const Point2D& p : probes) extent = std::max({extent, std::fabs(p.x), std::fabs(p.y)});
    if (!std::isfinite(extent)) return std::nullopt;
    const double eps = 1e-11 * (1.0 + extent);
    const double grow = 4.0 * eps;  // more than the moves, so that the sweeps of neighbouring edges overlap

    // Every fitting shift of the base unit lies in the polygon's bounding box shrunk by the half-sizes; the
    // sweeps are cut to that box made 1000 moves larger, each to its own copy of it moved on its own.
    double x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
    for (const Point2D& p : points) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    const double room = 1000.0 * eps;
    const Point2D lo{x0 + w - room, y0 + h - room}, hi{x1 - w + room, y1 - h + room};
    FittingRegion result;
    if (!(lo.x + room < hi.x - room && lo.y + room < hi.y - room))
        return result;  // no room for the rectangle

    // The shifts of the base unit that do not fit: the rectangle swept along every edge (an edge meets the
    // open rectangle), each end moved on its own.
    std::vector<std::vector<Bound>> sweeps;
    sweeps.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Point2D box_lo = lo + Jitter((std::uint64_t{3} << 40) + i) * eps;
        const Point2D box_hi = hi + Jitter((std::uint64_t{5} << 40) + i) * eps;
        std::vector<Bound> sweep =
            Sweep(points[i] + Jitter(2 * i) * eps, points[(i + 1) % n] + Jitter(2 * i + 1) * eps, w + grow,
                  h + grow, box_lo, box_hi, static_cast<std::uint32_t>(i));
        if (!sweep.empty()) sweeps.push_back(std::move(sweep));
    }
    // The unit's fitting shifts are the polygon's points of the box outside that union: the union's
    // boundary inside the polygon and away from the boxes' sides (all of them lie more than 900 moves from
    // the fitting shifts), turned round. The union's sides lie at least min(w, h) from the polygon's edges.
    const PolygonIndex polygon(points);
    bool consistent = true;  // every count of a winding agreed with the crossings walked
    const auto near_box = [&](const Point2D& p) {
        const double clear = 16.0 * eps;
        return std::fabs(p.x - lo.x) < clear || std::fabs(p.x - hi.x) < clear ||
               std::fabs(p.y - lo.y) < clear || std::fabs(p.y - hi.y) < clear;
    };
    std::vector<Bound> fits;
    if (!sweeps.empty()) {
        for (const Bound& p : UnionOf(sweeps, 0, sweeps.size(), consistent)) {
            const Point2D mid = p.a + (p.b - p.a) * 0.5;
            if (p.owner == kBoxSide || near_box(mid)) continue;
            if (polygon.PointIn(false, mid.x, mid.y)) fits.push_back({p.b, p.a, p.owner});
        }
    }
    if (fits.empty()) {
        // No sweep reaches into the box: the whole box fits or nothing does; neither is expected of an image
        // circle, so leave it to the search over all candidates.
        const Point2D mid = (lo + hi) * 0.5;
        if (polygon.PointIn(false, mid.x, mid.y) && sweeps.empty()) return std::nullopt;
    }
    // A rig fits where every unit does: the units' regions moved by minus their offsets, intersected.
    const std::size_t units = probes.size() + 1;
    const auto moved = [&](std::size_t u) {
        const Point2D offset =
            (u == 0 ? Point2D{} : probes[u - 1]) + Jitter((std::uint64_t{1} << 40) + u) * eps;
        std::vector<Bound> out(fits.size());
        for (std::size_t k = 0; k < fits.size(); ++k)
            out[k] = {fits[k].a - offset, fits[k].b - offset, fits[k].owner};
        return out;
    };
    std::vector<Bound> region = moved(0);
    for (std::size_t u = 1; u < units && !region.empty(); ++u)
        region = Combine(region, moved(u), true, consistent);
    if (!consistent) return std::nullopt;

    // The pieces must close up: every end is the start of another piece.
    std::vector<Point2D> starts, ends;
    for (const Bound& p : region) {
        starts.push_back(p.a);
        ends.push_back(p.b);
    }
    const auto before = [](const Point2D& p, const Point2D& q) {
        return p.x < q.x || (p.x == q.x && p.y < q.y);
    };
    std::sort(starts.begin(), starts.end(), before);
    std::sort(ends.begin(), ends.end(), before);
    if (starts != ends) return std::nullopt;

    result.pieces_.reserve(region.size());
    for (const Bound& p : region) result.pieces_.push_back({p.a, p.b});
    return result;
}

double FittingRegion::NearestBoundary(const Point2D& t, double slack, std::vector<Point2D>& points) const {
    points.clear();
    std::vector<std::pair<double, Point2D>> near;
    near.reserve(pieces_.size());
    double best = INFINITY;
    for (const Piece& p : pieces_) {
        const Point2D d = p.b - p.a;
        const double len2 = Dot2D(d, d);
        const double s = len2 > 0.0 ? std::clamp(Dot2D(t - p.a, d) / len2, 0.0, 1.0) : 0.0;
        const Point2D q = p.a + d * s;
        const double dist = std::sqrt(Dot2D(q - t, q - t));
        near.emplace_back(dist, q);
        best = std::min(best, dist);
    }
    for (const auto& candidate : near) {
        // A plain name: a structured binding cannot be captured by the lambda below in every compiler.
        const Point2D q = candidate.second;
        if (candidate.first > best + slack) continue;
        const bool seen = std::any_of(points.begin(), points.end(), [&](const Point2D& o) {
            const Point2D e = o - q;
            return Dot2D(e, e) <= slack * slack;
        });
        if (!seen) points.push_back(q);
    }
    return best;
}

std::vector<Point2D> ConvexFittingRegion(std::span<const Point2D> convex, std::span<const Point2D> corners) {
    const std::size_t m = convex.size();
    if (m < 3 || corners.empty()) return {};
    // Edge j keeps the points P with cross(d, P - C[j]) >= max over the corners k of cross(k, d): the left
    // side of its direction through C[j] - k for the farthest corner k.
    struct Line {
        Point2D p, d;
        double angle;
    };
    std::vector<Line> lines;
    lines.reserve(m + 4);
    double extent = 1.0;
    for (std::size_t j = 0; j < m; ++j) {
        const Point2D d = convex[(j + 1) % m] - convex[j];
        extent = std::max({extent, std::fabs(convex[j].x), std::fabs(convex[j].y)});
        if (d.x == 0.0 && d.y == 0.0) continue;
        const Point2D* far = &corners[0];
        for (const Point2D& k : corners)
            if (Cross2D(k, d) > Cross2D(*far, d)) far = &k;
        lines.push_back({convex[j] - *far, d, 0.0});
    }
    for (const Point2D& k : corners) extent = std::max({extent, std::fabs(k.x), std::fabs(k.y)});
    // A far box, so that every step of the sweep stays bounded.
    const double box = 1e6 * extent;
    lines.push_back({{box, -box}, {0, 1}, 0.0});
    lines.push_back({{box, box}, {-1, 0}, 0.0});
    lines.push_back({{-box, box}, {0, -1}, 0.0});
    lines.push_back({{-box, -box}, {1, 0}, 0.0});
    for (Line& l : lines) l.angle = std::atan2(l.d.y, l.d.x);
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return a.angle < b.angle; });
    const auto outside = [](const Line& l, const Point2D& p) { return Cross2D(l.d, p - l.p) < 0.0; };
    const auto meet = [](const Line& a, const Line& b) {
        return a.p + a.d * (Cross2D(b.d, a.p - b.p) / Cross2D(a.d, b.d));
    };
    // Lines in the same direction up to rounding (an edge split by a point on it): only the inner counts.
    const auto parallel = [](const Line& a, const Line& b) {
        return std::fabs(Cross2D(a.d, b.d)) <= 1e-12 * std::sqrt(Dot2D(a.d, a.d) * Dot2D(b.d, b.d));
    };
    std::vector<Line> kept;
    kept.reserve(lines.size());
    for (const Line& l : lines) {
        if (!kept.empty() && parallel(kept.back(), l) && Dot2D(kept.back().d, l.d) > 0.0) {
            if (outside(l, kept.back().p)) kept.back() = l;
            continue;
        }
        kept.push_back(l);
    }
    if (kept.size() > 1 && parallel(kept.back(), kept.front()) &&
        Dot2D(kept.back().d, kept.front().d) > 0.0) {
        if (outside(kept.front(), kept.back().p)) kept.back() = kept.front();
        kept.erase(kept.begin());
    }
    std::vector<Line> dq(kept.size());
    std::size_t head = 0, tail = 0;  // the lines kept, dq[head, tail)
    for (const Line& l : kept) {
        while (tail - head >= 2 && outside(l, meet(dq[tail - 1], dq[tail - 2]))) --tail;
        while (tail - head >= 2 && outside(l, meet(dq[head], dq[head + 1]))) ++head;
        if (tail - head >= 1 && parallel(l, dq[tail - 1])) {
            if (Dot2D(l.d, dq[tail - 1].d) < 0.0) return {};  // facing the other way: nothing between
            if (!outside(l, dq[tail - 1].p)) continue;        // the same direction: the inner one counts
            --tail;
        }
        dq[tail++] = l;
    }
    while (tail - head >= 3 && outside(dq[head], meet(dq[tail - 1], dq[tail - 2]))) --tail;
    while (tail - head >= 3 && outside(dq[tail - 1], meet(dq[head], dq[head + 1]))) ++head;
    if (tail - head < 3) return {};
    std::vector<Point2D> region;
    region.reserve(tail - head);
    for (std::size_t k = head; k < tail; ++k) region.push_back(meet(dq[k], dq[k + 1 < tail ? k + 1 : head]));
    return region;
}

}  // namespace common_ketra
