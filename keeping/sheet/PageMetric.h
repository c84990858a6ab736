#pragma once

// What a paint device that is the printable area of one page tells a painter: the writers of our own
// (PDF, SVG) paint a page of a layout at a resolution. Nothing for a metric a page does not set.

#include <QPageLayout>
#include <QPaintDevice>

#include <climits>
#include <cmath>
#include <optional>

inline std::optional<int> PageAreaMetric(const QPageLayout& layout, int dpi,
                                         QPaintDevice::PaintDeviceMetric metric) {
    switch (metric) {
    case QPaintDevice::PdmWidth:
        return layout.paintRectPixels(dpi).width();
    case QPaintDevice::PdmHeight:
        return layout.paintRectPixels(dpi).height();
    case QPaintDevice::PdmWidthMM:
        return int(std::lround(layout.paintRect(QPageLayout::Millimeter).width()));
    case QPaintDevice::PdmHeightMM:
        return int(std::lround(layout.paintRect(QPageLayout::Millimeter).height()));
    case QPaintDevice::PdmNumColors:
        return INT_MAX;
    case QPaintDevice::PdmDepth:
        return 32;
    case QPaintDevice::PdmDpiX:
    case QPaintDevice::PdmDpiY:
    case QPaintDevice::PdmPhysicalDpiX:
    case QPaintDevice::PdmPhysicalDpiY:
        return dpi;
    case QPaintDevice::PdmDevicePixelRatio:
        return 1;
    case QPaintDevice::PdmDevicePixelRatioScaled:
        return int(QPaintDevice::devicePixelRatioFScale());
    default:
        return std::nullopt;
    }
}
