/*
 * Shows a round dial whose marker can be dragged, keeping its angle as a fraction of a turn. The
 * widget paints and hands pointer offsets from its centre to the control; the control turns them
 * into an angle, and every angle set here goes through SetValue, which repaints and tells
 * assistive technology. A drag runs from press through moves to release, and the release fires
 * OnChange when the value differs from the one at the press.
 */
#include "TArcDial.h"

#include "NativeWidget.h"

#include "Accessibility.h"
#include "Dispatch.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// A dial with its value in degrees to assistive technology, which can also set it. A dial read clockwise
// reports its bearing from 0 to 360 as a compass does, which is what the window shows beside it.
class ArcDialAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    ArcDialAccessible(QWidget* widget, TArcDial& control)
        : QAccessibleWidget(widget, QAccessible::Dial), m_control(control) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) {
            // The caller gets a bare pointer, so the cast must pick the value interface's own part
            // of this object, which lies at another address than the widget part.
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text type) const override {
        if (type == QAccessible::Value) {
            return QStringLiteral("%1°").arg(std::lround(m_control.ReadValue()));
        }
        return QAccessibleWidget::text(type);
    }
    QVariant currentValue() const override { return m_control.ReadValue(); }
    void setCurrentValue(const QVariant& value) override { m_control.SetReadValue(value.toDouble()); }
    QVariant maximumValue() const override { return m_control.ReadClockwise() ? 360.0 : 180.0; }
    QVariant minimumValue() const override { return m_control.ReadClockwise() ? 0.0 : -180.0; }
    QVariant minimumStepSize() const override { return 1.0; }

private:
    TArcDial& m_control;
};

} // namespace

class ArcDialWidget : public QWidget, public AccessibleWidget {
public:
    explicit ArcDialWidget(TArcDial& control) : m_control(control) {
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }

    QAccessibleInterface* CreateAccessible() override { return new ArcDialAccessible(this, m_control); }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            m_control.PointerPressed();
        }
    }
    // Qt keeps sending moves to the pressed widget wherever the pointer goes, so the drag follows it
    // anywhere on the screen.
    void mouseMoveEvent(QMouseEvent* event) override {
        // A move event carries no button of its own; buttons() tells which are held down.
        if (event->buttons() & Qt::LeftButton) {
            const QPointF offset = event->position() - QPointF(width() / 2.0, height() / 2.0);
            m_control.PointerMoved(offset.x(), offset.y());
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            m_control.PointerReleased();
        }
    }
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // The margin of 3 keeps the outline inside the widget: at 50 by 50 the radius is 22, the
        // line ends at 20 and the knob is centred at 17.
        const double radius = std::min(width(), height()) / 2.0 - 3;
        painter.translate(width() / 2.0, height() / 2.0);
        painter.rotate(m_control.RotationAngle());
        const QPalette& pal = palette();
        painter.setPen(QPen(pal.color(QPalette::Mid), 1));
        painter.setBrush(pal.color(QPalette::Button));
        painter.drawEllipse(QPointF(0, 0), radius, radius);
        // QPainter turns clockwise for positive angles, so the minus makes a growing value run
        // anticlockwise.
        painter.rotate(-m_control.Value());
        painter.setPen(QPen(pal.color(QPalette::Highlight), 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, 0), QPointF(radius - 2, 0));
        painter.setBrush(pal.color(QPalette::Highlight));
        painter.drawEllipse(QPointF(radius - 5, 0), 2.5, 2.5);
    }

private:
    TArcDial& m_control;
};

TArcDial::TArcDial(TComponent* AOwner) : TNativeControl(AOwner) {
    SetNativeWidget(*this, new ArcDialWidget(*this));
    SetSize(50, 50);
}

// Folds any angle into a fraction above 0 and up to 1, so whole turns drop out: 270 gives 0.25 - 1
// + 1 = 0.25, and -90 gives -0.75 - 0 + 1 = 0.25 too. Both 180 and -180 give 1.
double TArcDial::RelativeFromValue(double value) {
    const double a = (value - 180) / 360;
    return a - std::ceil(a) + 1;
}

double TArcDial::ValueTowards(double dx, double dy, double rotationDegrees) {
    // The pointer's angle on screen with y pointing up, less that of the dial's +x axis, which a
    // clockwise turn points to -rotationDegrees.
    const double pointer = RadToDeg(std::atan2(-dy, dx));
    // May lie beyond half a turn; SetValue folds it. With the dial rotated by -90, a pointer
    // straight above the centre gives 90 - 90 = 0.
    return pointer + rotationDegrees;
}

void TArcDial::SetValue(double value, TNotify notify) {
    const double relative = RelativeFromValue(value);
    // Compared after folding, so a value a whole turn away counts as no change and neither
    // repaints nor notifies.
    if (std::fabs(ValueFromRelative(relative) - Value()) <= 0.0001) {
        return;
    }
    m_relative = relative;
    Repaint();
    NotifyAccessibleValue(NativeWidget(this), ReadValue());
    if (notify == TNotify::Yes) {
        DispatchEvent(OnChange, this);
    }
}

double TArcDial::ReadValue() const {
    if (!m_readClockwise) {
        return Value();
    }
    // Values grow anticlockwise and bearings clockwise: 90 becomes -90 and reads as 270, while -90
    // reads as 90.
    const double bearing = -Value();
    return bearing < 0 ? bearing + 360 : bearing;
}

void TArcDial::SetReadValue(double value) {
    // The negated bearing needs no range check, since SetValue folds it: 270 becomes -270, which
    // is stored as 90 is.
    SetValue(m_readClockwise ? -value : value);
}

void TArcDial::PointerPressed() {
    m_dragging = true;
    m_valueAtPress = Value();
}

void TArcDial::PointerMoved(double dx, double dy) {
    // At the exact centre the pointer has no direction, and atan2 would give 0 and make the dial
    // jump.
    if (m_dragging && (dx != 0 || dy != 0)) {
        SetValue(ValueTowards(dx, dy, RotationAngle()));
    }
}

void TArcDial::PointerReleased() {
    if (!m_dragging) {
        return;
    }
    m_dragging = false;
    if (Value() != m_valueAtPress) {
        DispatchEvent(OnChange, this);
    }
}
