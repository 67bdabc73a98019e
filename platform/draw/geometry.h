// geometry.h: points, sizes and rectangles in device pixels, shared by drawing and windows.
#pragma once

namespace zolvin::platform {

// A point in pixels; y grows downwards.
struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point &, const Point &) = default;
};

// A width and height in pixels.
struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size &, const Size &) = default;
};

// A rectangle from its left-top corner up to (not including) its right-bottom corner.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    // True when the rectangle covers no pixel.
    bool isEmpty() const { return right <= left || bottom <= top; }
    // The smallest rectangle covering both; an empty one adds nothing.
    Rect united(const Rect &other) const;
    friend bool operator==(const Rect &, const Rect &) = default;
};

inline Rect Rect::united(const Rect &other) const
{
    if (other.isEmpty())
        return *this;
    if (isEmpty())
        return other;
    return {left < other.left ? left : other.left, top < other.top ? top : other.top,
            right > other.right ? right : other.right,
            bottom > other.bottom ? bottom : other.bottom};
}

} // namespace zolvin::platform
