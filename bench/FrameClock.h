#pragma once

// How a start-up is timed: from the moment the benchmark starts the process to the moment the window's
// first frame has been painted and handed to the screen. The child prints that moment on the monotonic
// clock, which every process of the machine shares, and ends at once: what a program does after its
// first frame (the trainer decodes its icon then) and its teardown are no part of its start-up, and
// every window timed is ended the same way.

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>

class FrameClock : public QObject {
public:
    // Watches the widget, a top-level window not yet shown; it owns the clock.
    explicit FrameClock(QWidget* window) : QObject(window), m_widget(window) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_widget) {
            if (event->type() == QEvent::Show && m_widget->windowHandle() != nullptr) {
                m_widget->windowHandle()->installEventFilter(this);
            } else if (event->type() == QEvent::Paint) {
                m_painted = true;
            }
            return false;
        }
        const bool frame = event->type() == QEvent::Expose || event->type() == QEvent::UpdateRequest;
        if (!frame || m_inside) {
            return false;
        }
        // The window paints its widgets and flushes them within this one event: let it, then look.
        m_inside = true;
        QCoreApplication::sendEvent(watched, event);
        m_inside = false;
        if (m_painted) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
            std::fflush(stdout);
            std::_Exit(0);
        }
        return true;
    }

private:
    QWidget* m_widget;
    bool m_painted = false;
    bool m_inside = false;
};
