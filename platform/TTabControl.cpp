/*
 * Shows one page at a time under a row of painted headers. A press on a header, a keyboard
 * shortcut or an accessible action ends in SetTabIndex, which stores the index, lets LayoutPages
 * show the matching page and reports the selection change to assistive technology. The headers
 * have no widgets, so painting, hit testing and accessibility all take their positions from
 * HeaderRect. Tabs are identified by their position in Tabs(), which is rebuilt from the child
 * controls on each call.
 */
#include "TTabControl.h"

#include "NativeWidget.h"

#include "Accessibility.h"
#include "QtBridge.h"
#include "TTabItem.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QShortcut>
#include <QStyleOptionTab>
#include <QWidget>

#include <algorithm>

namespace {

// Compares addresses without reading through the tab pointer, and gives -1 for a tab that is not
// among the control's children.
int IndexOf(const TTabControl& control, const TTabItem* tab) {
    const auto tabs = control.Tabs();
    const auto it = std::find(tabs.begin(), tabs.end(), tab);
    return it == tabs.end() ? -1 : int(it - tabs.begin());
}

// A tab's header, which has no widget of its own: a page tab, selected while its page shows, that
// assistive technology can press.
class TabAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TabAccessible(TTabControl& control, const TTabItem* tab)
        : m_control(control), m_tab(tab), m_widget(NativeWidget(&control)), m_guard(tab) {}

    // The widget pointer becomes null when the widget is destroyed. It is tested first so that the
    // control is not consulted after that.
    bool isValid() const override { return !m_widget.isNull() && IndexOf(m_control, m_tab) >= 0; }
    // A header has no QObject, so its place in the tree comes from parent() and its position from
    // rect().
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_widget ? m_widget->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return m_widget ? QAccessible::queryAccessibleInterface(m_widget.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text type) const override {
        return type == QAccessible::Name ? ToQt(m_tab->Text()) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const int index = IndexOf(m_control, m_tab);
        // HeaderRect indexes the tab list directly, so a tab that has left the control must stop
        // here.
        if (!m_widget || index < 0) {
            return {};
        }
        const QRect local = ToQtCovering(m_control.HeaderRect(index));
        return QRect(m_widget->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.selectable = true;
        state.selected = IndexOf(m_control, m_tab) == m_control.TabIndex();
        state.invisible = !m_widget || !m_widget->isVisible();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && IndexOf(m_control, m_tab) >= 0) {
            m_control.SetTabIndex(IndexOf(m_control, m_tab));
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    TTabControl& m_control;
    const TTabItem* m_tab;
    QPointer<QWidget> m_widget;
    VirtualAccessibleGuard m_guard;
};

// Both child() and SetTabIndex get a header's interface here, with the tab as the key and the
// lambda as the way to create one.
QAccessibleInterface* TabInterface(TTabControl& control, const TTabItem* tab) {
    return VirtualAccessible(tab, [&] { return new TabAccessible(control, tab); });
}

// The headers come first, then the pages, which are widgets of their own.
class TabControlAccessible : public QAccessibleWidget {
public:
    TabControlAccessible(QWidget* widget, TTabControl& control)
        : QAccessibleWidget(widget, QAccessible::PageTabList), m_control(control) {}

    int childCount() const override { return int(m_control.Tabs().size()) + QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override {
        const auto tabs = m_control.Tabs();
        if (index >= 0 && index < int(tabs.size())) {
            return TabInterface(m_control, tabs[size_t(index)]);
        }
        // With three tabs, indexes 0 to 2 are headers and index 3 is the base class's child 0.
        // childCount and indexOfChild must keep to the same offset.
        return QAccessibleWidget::child(index - int(tabs.size()));
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto tabs = m_control.Tabs();
        for (size_t i = 0; i < tabs.size(); ++i) {
            // The lookup is given no way to create an interface, so asking for an index does not
            // build header objects.
            if (FindVirtualAccessible(tabs[i]) == child) {
                return int(i);
            }
        }
        const int index = QAccessibleWidget::indexOfChild(child);
        return index < 0 ? -1 : index + int(tabs.size());
    }

private:
    TTabControl& m_control;
};

class TabControlWidget : public QWidget, public AccessibleWidget {
public:
    explicit TabControlWidget(TTabControl& control) : m_control(control) { setFocusPolicy(Qt::NoFocus); }

    QAccessibleInterface* CreateAccessible() override { return new TabControlAccessible(this, m_control); }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) {
            return;
        }
        const auto tabs = m_control.Tabs();
        for (int i = 0; i < int(tabs.size()); ++i) {
            const TRectF r = m_control.HeaderRect(i);
            const QPointF p = event->position();
            // The right and bottom edges are excluded, so a press on the border between two
            // headers belongs to the right one.
            if (p.x() >= r.Left && p.x() < r.Right && p.y() >= r.Top && p.y() < r.Bottom) {
                m_control.SetTabIndex(i);
                return;
            }
        }
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const auto tabs = m_control.Tabs();
        for (int i = 0; i < int(tabs.size()); ++i) {
            QStyleOptionTab option;
            option.initFrom(this);
            option.rect = ToQtCovering(m_control.HeaderRect(i));
            option.text = ToQt(tabs[size_t(i)]->Text());
            option.documentMode = true;
            option.shape = QTabBar::RoundedNorth;
            // A single tab is both first and last, so that case has to be tested before the
            // others.
            option.position = tabs.size() == 1            ? QStyleOptionTab::OnlyOneTab
                              : i == 0                    ? QStyleOptionTab::Beginning
                              : i == int(tabs.size()) - 1 ? QStyleOptionTab::End
                                                          : QStyleOptionTab::Middle;
            if (i == m_control.TabIndex()) {
                option.state |= QStyle::State_Selected;
            }
            // The style draws the tab's shape; the caption is centred by hand, since the style's own
            // padding does not fit the narrow fixed headers.
            style()->drawControl(QStyle::CE_TabBarTabShape, &option, &painter, this);
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(option.rect, Qt::AlignCenter | Qt::TextSingleLine, option.text);
        }
    }

private:
    TTabControl& m_control;
};

} // namespace

TTabControl::TTabControl(TComponent* AOwner) : TNativeControl(AOwner) {
    auto* widget = new TabControlWidget(*this);
    SetNativeWidget(*this, widget);
    SetSize(200, 200);
    // The headers take no focus, so the pages are switched from whichever control has it.
    const auto addShortcut = [&](QKeyCombination keys, int direction) {
        auto* shortcut = new QShortcut(QKeySequence(keys), widget);
        // The shortcut works while focus is anywhere in the same window, not just inside the
        // pages.
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, widget, [this, direction] { StepTab(direction); });
    };
    addShortcut(Qt::CTRL | Qt::Key_Tab, +1);
    addShortcut(Qt::CTRL | Qt::Key_PageDown, +1);
    // Qt usually reports Shift+Tab as Backtab, so both forms are registered for stepping back.
    addShortcut(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, -1);
    addShortcut(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab, -1);
    addShortcut(Qt::CTRL | Qt::Key_PageUp, -1);
}

// Children of other kinds are skipped, so a tab's index can differ from its index among the
// controls. The result is a separate list, which later changes to the children do not alter.
std::vector<TTabItem*> TTabControl::Tabs() const {
    std::vector<TTabItem*> tabs;
    for (TControl* child : Controls()) {
        if (auto* tab = dynamic_cast<TTabItem*>(child)) {
            tabs.push_back(tab);
        }
    }
    return tabs;
}

// Adds up the widths of the headers before this one: with widths 60, 80 and 50, index 2 spans 140
// to 190. The index must be that of an existing tab.
TRectF TTabControl::HeaderRect(int index) const {
    const auto tabs = Tabs();
    float left = 0;
    for (int i = 0; i < index; ++i) {
        left += tabs[size_t(i)]->HeaderWidth();
    }
    return TRectF{left, 0, left + tabs[size_t(index)]->HeaderWidth(), m_tabHeight};
}

// The index is stored as given; one that matches no tab, such as -1, hides every page. The layout
// runs even when the index is unchanged.
void TTabControl::SetTabIndex(int index) {
    const int before = m_tabIndex;
    m_tabIndex = index;
    LayoutPages();
    // Building the accessible interfaces is skipped when no assistive technology is in use.
    if (index != before && QAccessible::isActive()) {
        const auto tabs = Tabs();
        QAccessible::State changed;
        changed.selected = true;
        // Both the tab that lost the selection and the one that gained it are reported. Either
        // index may match no tab, hence the range check.
        for (const int i : {before, index}) {
            if (i >= 0 && i < int(tabs.size())) {
                QAccessibleStateChangeEvent event(TabInterface(*this, tabs[size_t(i)]), changed);
                QAccessible::updateAccessibility(&event);
            }
        }
    }
}

void TTabControl::StepTab(int direction) {
    const int count = int(Tabs().size());
    if (count > 0) {
        // The remainder keeps the sign of a negative number in C++, so the count is added before
        // the second one. With three tabs, stepping back from 0 gives -1, then 2; stepping on from
        // 2 gives 3, then 0.
        SetTabIndex(((m_tabIndex + direction) % count + count) % count);
    }
}

void TTabControl::LayoutPages() {
    const auto tabs = Tabs();
    for (int i = 0; i < int(tabs.size()); ++i) {
        TTabItem* tab = tabs[size_t(i)];
        // Hidden pages are sized too, so they already fit when they are shown.
        tab->SetBounds(0, m_tabHeight, Width(), Height() - m_tabHeight);
        tab->SetVisible(i == m_tabIndex);
    }
    if (QWidget* widget = NativeWidget(this)) {
        // The headers are painted by this widget, so the selected look changes only with a
        // repaint.
        widget->update();
    }
}
