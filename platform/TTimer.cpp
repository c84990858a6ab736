/*
 * Wraps a QTimer that raises OnTimer through DispatchEvent. Changes to the enabled flag or the
 * interval go through Update, which starts or stops the timer.
 */
#include "TTimer.h"

#include "Dispatch.h"
#include "NativeWidget.h"
#include "QtBridge.h"

#include <QTimer>

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), m_timer(std::make_unique<QTimer>()) {
    m_timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(),
                     [this] { DispatchEvent(OnTimer, this); });
    Update();
}

TTimer::~TTimer() = default;

QTimer* QtTimer(const TTimer* timer) {
    return timer ? timer->m_timer.get() : nullptr;
}

void TTimer::SetEnabled(bool enabled) {
    // Without this check, enabling a running timer again would restart its current period.
    if (enabled == m_enabled) {
        return;
    }
    m_enabled = enabled;
    Update();
}

void TTimer::SetInterval(int milliseconds) {
    m_interval = milliseconds;
    Update();
}

void TTimer::SetName(const std::string& name) {
    TComponent::SetName(name);
    m_timer->setObjectName(ToQt(name));
}

void TTimer::Update() {
    // A zero interval stops the timer, whereas QTimer itself would fire continuously.
    if (m_enabled && m_interval > 0) {
        m_timer->start(m_interval);
    } else {
        m_timer->stop();
    }
}
