#pragma once
// Units between the core (twips, 0x00BBGGRR colours, UTF-8 strings) and Qt.
#include <QColor>
#include <Qt>
#include <QRect>
#include <QString>
#include <string>

#include "model/color.h"
#include "model/units.h"

namespace kurvex::qt {

// Twips and Qt's logical pixels, kTwipsPerPixel to one (1440 twips per inch at 96 logical pixels
// per inch); Qt scales logical pixels on HiDPI.
inline double to_px(double twips) { return twips / kTwipsPerPixel; }
// Saturates far outside any screen (and gives 0 for NaN), so that positions from a damaged or
// hostile project never overflow the conversion.
inline int to_px_i(double twips) {
    const double px = twips / kTwipsPerPixel + (twips >= 0 ? 0.5 : -0.5);
    if (!(px == px)) return 0;
    constexpr double kLimit = 1 << 28;
    if (px <= -kLimit) return -(1 << 28);
    if (px >= kLimit) return 1 << 28;
    return static_cast<int>(px);
}
inline float to_twips(double px) { return static_cast<float>(px * kTwipsPerPixel); }

inline QRect twips_rect(double left, double top, double width, double height) {
    return QRect(to_px_i(left), to_px_i(top), to_px_i(width), to_px_i(height));
}

inline QColor to_qcolor(Color c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
inline Color from_qcolor(const QColor& q) { return rgb(q.red(), q.green(), q.blue()); }

// Button set 1 left, 2 right, 4 middle; key set 1 Shift, 2 Ctrl, 4 Alt.
inline int mouse_buttons(Qt::MouseButtons b) {
    return ((b & Qt::LeftButton) ? 1 : 0) | ((b & Qt::RightButton) ? 2 : 0) | ((b & Qt::MiddleButton) ? 4 : 0);
}
inline int key_shift(Qt::KeyboardModifiers m) {
    return ((m & Qt::ShiftModifier) ? 1 : 0) | ((m & Qt::ControlModifier) ? 2 : 0) | ((m & Qt::AltModifier) ? 4 : 0);
}

inline QString qs(const std::string& s) { return QString::fromStdString(s); }
inline std::string ss(const QString& s) { return s.toStdString(); }

}  // namespace kurvex::qt
