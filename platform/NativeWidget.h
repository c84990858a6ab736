#pragma once

// The Qt widgets and timers behind native controls and timers. Only platform sources and the test-only header
// include it.

#include "Forward.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

struct TNativeHandle {
    QPointer<QWidget> widget;
};

// The widget that shows a control; null for a drawn one.
QWidget* NativeWidget(const TControl* control);
// The Qt timer under a timer, for tests that deliver its event themselves.
QTimer* QtTimer(const TTimer* timer);
// Gives a native control the widget that shows it; the control owns it from now on.
void SetNativeWidget(TNativeControl& control, QWidget* widget);
