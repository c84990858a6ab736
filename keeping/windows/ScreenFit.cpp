#include "ScreenFit.h"

#include <QGuiApplication>
#include <QMargins>
#include <QRect>
#include <QScreen>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>

namespace {

// The frame the window manager puts round a window: the window's own once it shows, before that its
// owner's, which is framed alike.
QMargins Frame(const QWidget* window) {
    const QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    for (const QWidget* framed : {window, owner}) {
        if (framed && framed->isVisible()) {
            const QRect outer = framed->frameGeometry();
            const QRect inner = framed->geometry();
            return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom()};
        }
    }
    return {};
}

QScreen* ScreenOf(const QWidget* window) {
    if (!window->isVisible() && window->parentWidget()) {
        return window->parentWidget()->window()->screen(); // where it will open
    }
    return window->screen() ? window->screen() : QGuiApplication::primaryScreen();
}

// The first place from at on, in one dimension, where a length fits between lo and hi, or lo when it
// does not fit at all.
int Within(int at, int length, int lo, int hi) {
    return std::max(lo, std::min(at, hi - length + 1));
}

} // namespace

void FitOnScreen(QWidget* window) {
    const QScreen* screen = ScreenOf(window);
    if (!screen) {
        return;
    }
    const QRect available = screen->availableGeometry();
    // A window never sized by its maker takes its layout's size at its first showing: taken here, so
    // that it is bounded too.
    if (!window->isVisible() && !window->testAttribute(Qt::WA_Resized)) {
        window->adjustSize();
    }
    const QSize most = available.marginsRemoved(Frame(window)).size().expandedTo(window->minimumSize());
    if (window->width() > most.width() || window->height() > most.height()) {
        window->resize(window->size().boundedTo(most));
    }
    if (window->isVisible()) {
        const QRect frame = window->frameGeometry();
        const QPoint at(Within(frame.left(), frame.width(), available.left(), available.right()),
                        Within(frame.top(), frame.height(), available.top(), available.bottom()));
        if (at != frame.topLeft()) {
            window->move(at); // a window's position is its frame's
        }
    }
}

TFieldsArea::TFieldsArea(QWidget* parent, const QString& name) : QScrollArea(parent) {
    setObjectName(name);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

QSize TFieldsArea::sizeHint() const {
    const QWidget* fields = widget();
    return fields ? QSize(fields->sizeHint().width() + Bar(), fields->sizeHint().height())
                  : QScrollArea::sizeHint();
}

QSize TFieldsArea::minimumSizeHint() const {
    const QWidget* fields = widget();
    return fields ? QSize(fields->minimumSizeHint().width() + Bar(), QScrollArea::minimumSizeHint().height())
                  : QScrollArea::minimumSizeHint();
}

int TFieldsArea::Bar() const {
    return verticalScrollBar()->sizeHint().width();
}
