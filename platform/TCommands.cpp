#include "TCommands.h"

#include "CommandBinding.h"
#include "NativeWidget.h"
#include "QtBridge.h"
#include "TForm.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>

namespace {

const TControl* NativeHost(const TControl* control) {
    const TControl* host = control->Parent();
    while (host && !host->IsNative()) {
        host = host->Parent();
    }
    return host;
}

struct Command {
    QString entry;
    std::function<void()> handler;
    std::function<bool()> enabled; // none: always
};

} // namespace

// Watches the widgets that show the menu areas for the context-menu event, so the surfaces themselves
// need not know about the menu.
struct TCommands::Impl : QObject {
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
        for (const Command& command : commands) {
            menu.addAction(command.entry)->setEnabled(!command.enabled || command.enabled());
        }
        const QList<QAction*> actions = menu.actions();
        const qsizetype chosen = actions.indexOf(menu.exec(at));
        // The list cannot change while the menu is open: commands are added only while the window is
        // being set up.
        if (chosen >= 0 && chosen < qsizetype(commands.size())) {
            DispatchCommand(commands[size_t(chosen)].handler);
        }
    }

    QWidget* window = nullptr;
    std::vector<TControl*> areas;
    std::vector<Command> commands;
    std::vector<QPointer<QShortcut>> shortcuts;
};

TCommands::TCommands(TForm& form, std::vector<TControl*> menuAreas) : m_impl(std::make_unique<Impl>()) {
    m_impl->window = NativeWidget(&form);
    m_impl->areas = std::move(menuAreas);
    for (const TControl* area : m_impl->areas) {
        if (const TControl* host = NativeHost(area); host && NativeWidget(host)) {
            NativeWidget(host)->installEventFilter(m_impl.get());
        }
    }
}

TCommands::~TCommands() {
    for (const QPointer<QShortcut>& shortcut : m_impl->shortcuts) {
        delete shortcut.data();
    }
}

void TCommands::Add(const std::string& text, const std::string& keys, std::function<void()> handler,
                    std::function<bool()> enabled) {
    // A command without keys is in the menu alone, its entry without a tab for keys it has not.
    if (!keys.empty()) {
        const QKeySequence sequence = QKeySequence::fromString(ToQt(keys), QKeySequence::PortableText);
        m_impl->shortcuts.emplace_back(AddCommandKeys(m_impl->window, sequence, handler));
    }
    m_impl->commands.push_back({keys.empty() ? ToQt(text) : ToQt(text) + QLatin1Char('\t') + ToQt(keys),
                                std::move(handler), std::move(enabled)});
}
