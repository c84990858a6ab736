#include "TForm.h"

#include "NativeWidget.h"

#include "Dispatch.h"
#include "QtBridge.h"
#include "SurfaceWidget.h"
#include "TTabControl.h"
#include "TTabItem.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QShortcut>

#include <algorithm>
#include <cmath>

namespace {

struct MinimumSize {
    float width = 0;
    float height = 0;
};

// The smallest box that keeps every aligned control at its fixed height (bars) or width (a bar's
// row of controls) and inside the box; what fills the rest may shrink down to its margins. Controls
// placed by hand may be cut.
MinimumSize MinimumSizeOf(const TControl& control) {
    if (const auto* tabs = dynamic_cast<const TTabControl*>(&control)) {
        MinimumSize size;
        for (const TTabItem* tab : tabs->Tabs()) {
            const MinimumSize page = MinimumSizeOf(*tab);
            size.width = std::max(size.width, page.width);
            size.height = std::max(size.height, page.height);
        }
        const auto count = tabs->Tabs().size();
        size.width = count ? std::max(size.width, tabs->HeaderRect(int(count) - 1).Right) : size.width;
        size.height += tabs->TabHeight();
        return size;
    }
    float stackWidth = 0;
    float stackHeight = 0;
    float rowWidth = 0;
    float rowHeight = 0;
    MinimumSize client;
    for (const TControl* child : control.Controls()) {
        const TBounds m = child->Margins();
        const MinimumSize inner = MinimumSizeOf(*child);
        switch (child->Align()) {
        case TAlignLayout::MostTop:
        case TAlignLayout::Top:
        case TAlignLayout::Bottom:
            stackHeight += child->Height() + m.Top + m.Bottom;
            stackWidth = std::max(stackWidth, inner.width + m.Left + m.Right);
            break;
        case TAlignLayout::Left:
        case TAlignLayout::Right:
            rowWidth += child->Width() + m.Left + m.Right;
            rowHeight = std::max(rowHeight, inner.height + m.Top + m.Bottom);
            break;
        case TAlignLayout::Client:
            client = {inner.width + m.Left + m.Right, inner.height + m.Top + m.Bottom};
            break;
        case TAlignLayout::None:
            break;
        }
    }
    return {std::max(stackWidth, rowWidth + client.width), stackHeight + std::max(rowHeight, client.height)};
}

} // namespace

// A focused line field claims Ctrl+Left and Ctrl+Right (word jumps) before any shortcut sees them, by
// accepting Qt's shortcut-override event. For the keys of the form's own shortcuts the filter answers
// that event itself, unaccepted, so the shortcut runs instead.
struct TForm::Shortcuts : QObject {
    explicit Shortcuts(QWidget* window) : window(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride) {
            return false;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != window) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(key->keyCombination());
        for (const QKeySequence& keys : sequences) {
            if (keys == pressed) {
                event->ignore();
                return true;
            }
        }
        return false;
    }

    QWidget* window;
    std::vector<QKeySequence> sequences;
};

void TForm::AddShortcut(const std::string& keys, TNotifyEvent handler) {
    if (!m_shortcuts) {
        m_shortcuts = std::make_shared<Shortcuts>(m_surface);
        QCoreApplication::instance()->installEventFilter(m_shortcuts.get());
    }
    const QKeySequence sequence = QKeySequence::fromString(ToQt(keys), QKeySequence::PortableText);
    m_shortcuts->sequences.push_back(sequence);
    auto* shortcut = new QShortcut(sequence, m_surface);
    shortcut->setContext(Qt::WindowShortcut);
    shortcut->setAutoRepeat(true);
    QObject::connect(shortcut, &QShortcut::activated, m_surface,
                     [this, handler = std::move(handler)] { DispatchEvent(handler, this); });
}

TForm::TForm(TComponent* AOwner) : TNativeControl(AOwner) {
    m_surface = new SurfaceWidget(*this);
    SetNativeWidget(*this, m_surface);
    m_surface->OnResized = [this] { WindowResized(); };
}

TDrawingHost* TForm::Surface() const {
    return m_surface;
}

void TForm::SetCaption(const std::string& caption) {
    if (caption == m_caption) {
        return;
    }
    m_caption = caption;
    m_surface->setWindowTitle(ToQt(caption));
}

void TForm::SetClientSize(float width, float height) {
    SetSize(width, height);
    m_surface->resize(int(width), int(height));
}

void TForm::Show() {
    m_surface->show();
    if (m_activeControl && m_activeControl->IsNative()) {
        NativeWidget(m_activeControl)->setFocus(Qt::ActiveWindowFocusReason);
    }
}

void TForm::Release() {
    m_surface->hide();
    // Deferred deletion waits for the loop that ran the handler, also when the handler ran inside a
    // nested one (a context menu's): a timer could fire in there, with the form's handler still running.
    QObject* releaser = new QObject(QCoreApplication::instance());
    QObject::connect(releaser, &QObject::destroyed, [form = this] { TComponent::Free(form); });
    releaser->deleteLater();
}

void TForm::WindowResized() {
    SetSize(float(m_surface->width()), float(m_surface->height()));
    if (m_loaded) {
        DispatchEvent(OnResize, this);
    }
}

void TForm::MarkSurfacesLive(TControl* control) {
    for (TControl* child : control->Controls()) {
        if (child->IsNative()) {
            if (auto* surface = dynamic_cast<SurfaceWidget*>(NativeWidget(child))) {
                surface->SetLive();
            }
        }
        MarkSurfacesLive(child);
    }
}

void TForm::RealignAll(TControl* control) {
    control->Realign();
    for (TControl* child : control->Controls()) {
        RealignAll(child);
    }
}

void TForm::Loaded() {
    m_loaded = true;
    // Parents first: a parent's layout sizes the children, whose own layouts then follow.
    RealignAll(this);
    const MinimumSize minimum = MinimumSizeOf(*this);
    m_surface->setMinimumSize(int(std::ceil(minimum.width)), int(std::ceil(minimum.height)));
    m_surface->SetLive();
    MarkSurfacesLive(this);
    DispatchEvent(OnCreate, this);
    DispatchEvent(OnResize, this);
}
