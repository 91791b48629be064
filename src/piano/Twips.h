#pragma once

#include <QColor>
#include <QRect>

// The window is laid out in twips, 15 to a pixel at 96 dots per inch.
constexpr int Px(int twips) { return twips / 15; }

inline QRect TwipsRect(int left, int top, int width, int height) {
    return QRect(Px(left), Px(top), Px(width), Px(height));
}

// Colours are given as 0x00BBGGRR: blue in the high byte.
inline QColor FromBgr(unsigned int bgr) {
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF), static_cast<int>((bgr >> 16) & 0xFF));
}
