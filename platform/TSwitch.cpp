/*
 * Implements a two-state switch that paints its own track and thumb. Clicks, drags, the space key
 * and assistive technology all end in SetIsChecked, which stores the state, repaints and sends the
 * notifications. The widget keeps just the press and drag in progress; the geometry comes from the
 * control, so painting and the decision at the end of a drag use the same track and thumb.
 */
#include "TSwitch.h"

#include "NativeWidget.h"

#include "Accessibility.h"
#include "Dispatch.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace {

// A check box to assistive technology, which can also toggle it.
class SwitchAccessible : public QAccessibleWidget {
public:
    SwitchAccessible(QWidget* widget, TSwitch& control)
        : QAccessibleWidget(widget, QAccessible::CheckBox), m_control(control) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = m_control.IsChecked();
        return state;
    }
    QStringList actionNames() const override {
        return QStringList{toggleAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        if (name == toggleAction() || name == pressAction()) {
            m_control.SetIsChecked(!m_control.IsChecked());
        } else {
            QAccessibleWidget::doAction(name);
        }
    }

private:
    TSwitch& m_control;
};

class SwitchWidget : public QWidget, public AccessibleWidget {
public:
    explicit SwitchWidget(TSwitch& control) : m_control(control) {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }

    QAccessibleInterface* CreateAccessible() override { return new SwitchAccessible(this, m_control); }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) {
            return;
        }
        m_pressed = true;
        m_moved = false;
        m_pressPos = event->position();
        m_dragDx = 0;
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        if (!m_pressed) {
            return;
        }
        // Any movement makes the press a drag, even one that ends back at the press point.
        m_moved = m_moved || event->position() != m_pressPos;
        m_dragDx = float(event->position().x() - m_pressPos.x());
        update();
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (!m_pressed || event->button() != Qt::LeftButton) {
            return;
        }
        // The gesture is cleared before SetIsChecked, whose OnSwitch handler may run other code;
        // by then the thumb is back to being drawn at rest.
        m_pressed = false;
        const bool was = m_control.IsChecked();
        const bool now =
            m_moved ? TSwitch::StateAfterDrag(was, m_control.TrackRect(), m_control.ThumbWidth(), m_dragDx)
                    : !was;
        m_moved = false;
        m_dragDx = 0;
        // This repaint is needed when a drag ends in the old state, because SetIsChecked then
        // returns early and the thumb would stay where it was dropped.
        update();
        m_control.SetIsChecked(now);
    }

    void keyPressEvent(QKeyEvent* event) override {
        // Auto-repeat is left out so that holding the key toggles once.
        if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
            m_control.SetIsChecked(!m_control.IsChecked());
            return;
        }
        QWidget::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        const TRectF track = m_control.TrackRect();
        const QRectF trackRect(track.Left, track.Top, track.Width(), track.Height());
        const bool checked = m_control.IsChecked();
        const QPalette& pal = palette();
        painter.setPen(QPen(pal.color(QPalette::Mid), 1));
        painter.setBrush(checked ? pal.color(QPalette::Highlight) : pal.color(QPalette::Button));
        // The half-unit inset keeps the one-unit outline inside the track.
        painter.drawRoundedRect(trackRect.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);

        const float w = m_control.ThumbWidth();
        float centre = m_control.ThumbRestCentre(checked);
        if (m_pressed && m_moved) {
            // These are the same limits as in StateAfterDrag, so the thumb is shown where the
            // release will judge it.
            centre = std::clamp(centre + m_dragDx, track.Left + w / 2, track.Right - w / 2);
        }
        painter.setBrush(pal.color(QPalette::Base));
        painter.drawRoundedRect(
            QRectF(centre - w / 2, track.Top, w, track.Height()).adjusted(1.5, 1.5, -1.5, -1.5), 2, 2);
        if (hasFocus()) {
            painter.setPen(QPen(pal.color(QPalette::Highlight), 1, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(trackRect.adjusted(-2.5, -2.5, 2.5, 2.5));
        }
    }

private:
    TSwitch& m_control;
    bool m_pressed = false;
    bool m_moved = false;
    QPointF m_pressPos;
    float m_dragDx = 0;
};

} // namespace

TSwitch::TSwitch(TComponent* AOwner) : TNativeControl(AOwner) {
    SetNativeWidget(*this, new SwitchWidget(*this));
    SetSize(78, 27);
}

void TSwitch::SetIsChecked(bool checked, TNotify notify) {
    if (checked == m_isChecked) {
        return;
    }
    m_isChecked = checked;
    Repaint();
    // The flags set here name what changed, not its new value, so checked is true for switching
    // off as well.
    QAccessible::State changed;
    changed.checked = true;
    NotifyAccessibleState(NativeWidget(this), changed);
    if (notify == TNotify::Yes) {
        DispatchEvent(OnSwitch, this);
    }
}

// Leaves 4 units at either side, which gives the focus frame room. At the default 78 by 27 the
// height is 19 and the top 4, so the track runs from 4 to 74 and the thumb is 35 wide.
TRectF TSwitch::TrackRect() const {
    const float height = std::min(Height() - 8, 26.0f);
    const float top = (Height() - height) / 2;
    return TRectF{4, top, Width() - 4, top + height};
}

float TSwitch::ThumbWidth() const {
    return TrackRect().Width() / 2;
}

float TSwitch::ThumbRestCentre(bool checked) const {
    const TRectF track = TrackRect();
    const float w = ThumbWidth();
    return checked ? track.Right - w / 2 : track.Left + w / 2;
}

// Moves the thumb from its rest position, holds it within the track and compares its centre with
// the middle. On a track from 4 to 74 with a thumb of 35, the off centre is 21.5 and the middle
// 39: a drag of 18 reaches 39.5 and switches on, while 17.5 lands exactly on the middle, which
// counts as off.
bool TSwitch::StateAfterDrag(bool wasChecked, const TRectF& track, float thumbWidth, float dragDx) {
    const float rest = wasChecked ? track.Right - thumbWidth / 2 : track.Left + thumbWidth / 2;
    const float centre = std::clamp(rest + dragDx, track.Left + thumbWidth / 2, track.Right - thumbWidth / 2);
    return centre > (track.Left + track.Right) / 2;
}
