#include "SheetCommands.h"

#include "NativeWidget.h"
#include "QtBridge.h"
#include "TForm.h"

#include <QContextMenuEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QShortcut>
#include <QWidget>

namespace {

const TControl* NativeHost(const TControl* control) {
    const TControl* host = control->Parent();
    while (host && !host->IsNative()) {
        host = host->Parent();
    }
    return host;
}

} // namespace

// Watches the widgets that show the menu areas for the context-menu event, so the surfaces themselves
// need not know about the menu.
struct TSheetCommands::Impl : QObject {
    explicit Impl(TSheetCommands& owner) : commands(owner) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ContextMenu) {
            return false;
        }
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        for (const TControl* area : areas) {
            const TControl* host = NativeHost(area);
            if (host && NativeWidget(host) == watched && area->Visible() &&
                ToQt(area->HostBounds()).contains(menuEvent->pos())) {
                ShowMenu(static_cast<QWidget*>(watched), menuEvent->globalPos());
                return true;
            }
        }
        return false;
    }

    void ShowMenu(QWidget* parent, const QPoint& at) {
        QMenu menu(parent);
        QAction* save = menu.addAction(QStringLiteral("Сохранить карту…\tCtrl+S"));
        QAction* print = menu.addAction(QStringLiteral("Печать…\tCtrl+P"));
        QAction* log = menu.addAction(QStringLiteral("Журнал…\tCtrl+L"));
        QAction* chosen = menu.exec(at);
        if (chosen == save) {
            Run(commands.OnSave);
        } else if (chosen == print) {
            Run(commands.OnPrint);
        } else if (chosen == log) {
            Run(commands.OnLog);
        }
    }

    static void Run(const std::function<void()>& handler) {
        if (handler) {
            handler();
        }
    }

    TSheetCommands& commands;
    std::vector<TControl*> areas;
    std::vector<QPointer<QShortcut>> shortcuts;
};

TSheetCommands::TSheetCommands(TForm& form, std::vector<TControl*> menuAreas)
    : m_impl(std::make_unique<Impl>(*this)) {
    m_impl->areas = std::move(menuAreas);
    QWidget* window = NativeWidget(&form);
    const auto add = [&](QKeyCombination keys, std::function<void()> TSheetCommands::*handler) {
        auto* shortcut = new QShortcut(QKeySequence(keys), window);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, m_impl.get(),
                         [this, handler] { Impl::Run(this->*handler); });
        m_impl->shortcuts.emplace_back(shortcut);
    };
    add(Qt::CTRL | Qt::Key_S, &TSheetCommands::OnSave);
    add(Qt::CTRL | Qt::Key_P, &TSheetCommands::OnPrint);
    add(Qt::CTRL | Qt::Key_L, &TSheetCommands::OnLog);
    for (const TControl* area : m_impl->areas) {
        if (const TControl* host = NativeHost(area); host && NativeWidget(host)) {
            NativeWidget(host)->installEventFilter(m_impl.get());
        }
    }
}

TSheetCommands::~TSheetCommands() {
    for (const QPointer<QShortcut>& shortcut : m_impl->shortcuts) {
        delete shortcut.data();
    }
}
