#include "TTabControl.h"

#include "QtBridge.h"
#include "TTabItem.h"

#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QStyleOptionTab>
#include <QWidget>

namespace {

class TabControlWidget : public QWidget {
public:
    explicit TabControlWidget(TTabControl& control) : m_control(control) { setFocusPolicy(Qt::NoFocus); }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) {
            return;
        }
        const auto tabs = m_control.Tabs();
        for (int i = 0; i < int(tabs.size()); ++i) {
            const TRectF r = m_control.HeaderRect(i);
            const QPointF p = event->position();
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

TTabControl::TTabControl(TComponent* AOwner) : TControl(AOwner) {
    auto* widget = new TabControlWidget(*this);
    SetNativeWidget(widget);
    SetSize(200, 200);
    // The headers take no focus, so the pages are switched from whichever control has it.
    const auto addShortcut = [&](QKeyCombination keys, int direction) {
        auto* shortcut = new QShortcut(QKeySequence(keys), widget);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, widget, [this, direction] { StepTab(direction); });
    };
    addShortcut(Qt::CTRL | Qt::Key_Tab, +1);
    addShortcut(Qt::CTRL | Qt::Key_PageDown, +1);
    addShortcut(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, -1);
    addShortcut(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab, -1);
    addShortcut(Qt::CTRL | Qt::Key_PageUp, -1);
}

TTabControl::~TTabControl() {
    ReleaseNativeWidget();
}

std::vector<TTabItem*> TTabControl::Tabs() const {
    std::vector<TTabItem*> tabs;
    for (TControl* child : Controls()) {
        if (auto* tab = dynamic_cast<TTabItem*>(child)) {
            tabs.push_back(tab);
        }
    }
    return tabs;
}

TRectF TTabControl::HeaderRect(int index) const {
    const auto tabs = Tabs();
    float left = 0;
    for (int i = 0; i < index; ++i) {
        left += tabs[size_t(i)]->HeaderWidth();
    }
    return TRectF{left, 0, left + tabs[size_t(index)]->HeaderWidth(), m_tabHeight};
}

void TTabControl::SetTabIndex(int index) {
    m_tabIndex = index;
    LayoutPages();
}

void TTabControl::StepTab(int direction) {
    const int count = int(Tabs().size());
    if (count > 0) {
        SetTabIndex(((m_tabIndex + direction) % count + count) % count);
    }
}

void TTabControl::SetTabHeight(float height) {
    m_tabHeight = height;
    LayoutPages();
}

void TTabControl::LayoutPages() {
    const auto tabs = Tabs();
    for (int i = 0; i < int(tabs.size()); ++i) {
        TTabItem* tab = tabs[size_t(i)];
        tab->SetBounds(0, m_tabHeight, Width(), Height() - m_tabHeight);
        tab->SetVisible(i == m_tabIndex);
    }
    if (QWidget* widget = NativeWidget()) {
        widget->update();
    }
}
