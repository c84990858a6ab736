/*
 * A repeating timer component whose defaults are enabled and an interval of 1000 ms; QTimer is
 * only declared here, so the destructor must be defined where that type is complete.
 */
#pragma once

#include "TComponent.h"

#include <memory>

class QTimer;

// Fires OnTimer every Interval milliseconds while Enabled.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    int Interval() const { return m_interval; }
    void SetInterval(int milliseconds);
    void SetName(const std::string& name) override;

    TNotifyEvent OnTimer;

private:
    friend QTimer* QtTimer(const TTimer* timer);
    void Update();

    std::unique_ptr<QTimer> m_timer;
    bool m_enabled = true;
    int m_interval = 1000;
};
