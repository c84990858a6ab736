#pragma once

// The one place where our value types turn into Qt's. Platform sources include it, and the keeping layer
// through lovremina_platform_qt; no public header does.

#include "Geometry.h"

#include <QColor>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <cmath>
#include <cstdint>
#include <string>

inline QTransform ToQt(const TTransform& t) {
    return QTransform(t.m11, t.m12, t.m21, t.m22, t.dx, t.dy);
}

inline QRectF ToQt(const TRectF& r) {
    return QRectF(r.Left, r.Top, r.Width(), r.Height());
}

// The smallest whole-unit rectangle that covers r.
inline QRect ToQtCovering(const TRectF& r) {
    const int left = int(std::floor(r.Left));
    const int top = int(std::floor(r.Top));
    return QRect(left, top, int(std::ceil(r.Right)) - left, int(std::ceil(r.Bottom)) - top);
}

inline QColor ToQtColor(std::uint32_t argb) {
    return QColor::fromRgba(argb);
}

inline QString ToQt(const std::string& text) {
    return QString::fromStdString(text);
}
inline std::string FromQt(const QString& text) {
    return text.toStdString();
}
