#pragma once

#include <QPoint>
#include <QRect>
#include <cmath>

namespace calvex {

// Positions in the window tables are twips: 1/1440 inch, 15 to a logical pixel.
inline constexpr double kTwipsPerPixel = 15.0;

// Converts twips to logical pixels, rounding to the nearest pixel, halves to even.
inline int Px(double twips) { return static_cast<int>(std::nearbyint(twips / kTwipsPerPixel)); }
// Converts logical pixels to twips.
inline double Twips(double pixels) { return pixels * kTwipsPerPixel; }

inline QRect PxRect(int left, int top, int width, int height) {
  return {Px(left), Px(top), Px(width), Px(height)};
}

}  // namespace calvex
