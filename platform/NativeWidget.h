#pragma once

// The Qt widgets and timers behind native controls and timers. Platform sources include it, and so do
// the keeping layer (through lovremina_platform_qt, for the windows it parents to the form) and the
// tests (through testing/PlatformTesting.h); no public header does.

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
// The parts of the speed box's widget: its text field and its step buttons.
enum class TSpinBoxPart { Editor, Up, Down };
QWidget* SpinBoxPart(const TSpinBox* box, TSpinBoxPart part);
// Gives a native control the widget that shows it; the control owns it from now on.
void SetNativeWidget(TNativeControl& control, QWidget* widget);
