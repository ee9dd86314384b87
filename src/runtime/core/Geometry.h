/*
 * Plain value types for 2D layout and drawing: points, axis-aligned rectangles and affine matrices
 * that map one coordinate space to another. Matrices are chained with then(), reversed with
 * inverted() and applied to points or whole rectangles through transform(). Equality compares
 * doubles exactly, with no tolerance.
 */
#pragma once

#include <algorithm>
#include <cmath>

namespace halvane::runtime {

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Rectangle {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double left() const { return x; }
    double top() const { return y; }
    double right() const { return x + width; }
    double bottom() const { return y + height; }
    bool isEmpty() const { return width <= 0 || height <= 0; }
    bool contains(double px, double py) const {
        // The left and top edges are inside, the right and bottom ones outside, so two rectangles
        // sharing an edge never both contain a point on it.
        return px >= x && py >= y && px < x + width && py < y + height;
    }
    bool contains(Point p) const { return contains(p.x, p.y); }

    Rectangle intersection(const Rectangle& other) const {
        double l = std::max(left(), other.left());
        double t = std::max(top(), other.top());
        double r = std::min(right(), other.right());
        double b = std::min(bottom(), other.bottom());
        // Rectangles that only touch do not intersect, and the result is then the zero rectangle
        // at the origin. {0, 0, 10, 10} and {5, 5, 10, 10} give {5, 5, 5, 5}.
        if (r <= l || b <= t) return {};
        return {l, t, r - l, b - t};
    }
    // The smallest rectangle holding both; an empty rectangle adds nothing.
    Rectangle united(const Rectangle& other) const {
        if (isEmpty()) return other;
        if (other.isEmpty()) return *this;
        double l = std::min(left(), other.left());
        double t = std::min(top(), other.top());
        double r = std::max(right(), other.right());
        double b = std::max(bottom(), other.bottom());
        return {l, t, r - l, b - t};
    }
    friend bool operator==(const Rectangle&, const Rectangle&) = default;
};

// A 2D affine transform mapping (x, y) to (a·x + c·y + tx, b·x + d·y + ty).
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Matrix identity() { return {}; }
    static Matrix translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Matrix scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Matrix rotation(double radians) {
        double cs = std::cos(radians), sn = std::sin(radians);
        return {cs, sn, -sn, cs, 0, 0};
    }

    // this, then other: the point is transformed by *this first.
    Matrix then(const Matrix& o) const {
        // Order matters: scaling(2, 2).then(translation(10, 0)) takes (1, 0) to (12, 0), the
        // reverse order takes it to (22, 0).
        return {a * o.a + b * o.c,   a * o.b + b * o.d,   c * o.a + d * o.c,
                c * o.b + d * o.d,   tx * o.a + ty * o.c + o.tx, tx * o.b + ty * o.d + o.ty};
    }
    Point transform(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Point transform(double x, double y) const { return transform(Point{x, y}); }
    double determinant() const { return a * d - b * c; }
    Matrix inverted() const {
        double det = determinant();
        if (det == 0) return {0, 0, 0, 0, -tx, -ty};
        return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
    }
    // Bounds of a transformed rectangle.
    Rectangle transform(const Rectangle& r) const {
        // Rotation can make any corner the outermost, so all four are mapped. The result is
        // axis-aligned: a 10 by 10 square turned by 45 degrees gets bounds about 14.14 wide.
        Point p[4] = {transform(r.x, r.y), transform(r.right(), r.y), transform(r.x, r.bottom()),
                      transform(r.right(), r.bottom())};
        double l = p[0].x, t = p[0].y, rt = p[0].x, bt = p[0].y;
        for (auto& q : p) {
            l = std::min(l, q.x); t = std::min(t, q.y);
            rt = std::max(rt, q.x); bt = std::max(bt, q.y);
        }
        return {l, t, rt - l, bt - t};
    }
    friend bool operator==(const Matrix&, const Matrix&) = default;
};

}  // namespace halvane::runtime
