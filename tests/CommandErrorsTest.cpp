// Every command the user starts (by key, by the chart's context menu, by the log's button) runs through
// the same dispatch and error box as the window's events: what it throws, standard or not, shows in
// exactly one box while the event loop goes on, and the exercise carries on afterwards.

#include "support/TestDialogs.h"
#include "support/TestWindow.h"

#include "TCommands.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>
#include <stdexcept>

namespace {

enum class Thrown { Standard, NonStandard };

[[noreturn]] void Throw(Thrown what) {
    if (what == Thrown::Standard) {
        throw std::runtime_error("the command failed");
    }
    throw 42;
}

QWidget* LogWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowTitle().startsWith(QStringLiteral("Журнал"))) {
            return widget;
        }
    }
    return nullptr;
}

// Opens the context menu over the chart and picks the entry at index.
void PickFromChartMenu(TForm1& f, int index) {
    QWidget* page = NativeWidget(f.TabItem1);
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || index >= menu->actions().size()) {
            return;
        }
        poll.stop();
        menu->setActiveAction(menu->actions().at(index));
        QTest::keyClick(menu, Qt::Key_Return);
    });
    poll.start();
    const QPoint at(300, 200);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, page->mapToGlobal(at));
    QApplication::sendEvent(page, &event);
}

int OpenBoxes() {
    int open = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
            ++open;
        }
    }
    return open;
}

} // namespace

class CommandErrorsTest : public QObject {
    Q_OBJECT

private slots:
    void whatACommandThrowsShowsInOneBoxAndTheLoopGoesOn_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("thrown");
        const QString commands[] = {
            "Ctrl+S",          "menu: save the sheet", "Ctrl+P", "menu: print", "log: its save button",
            "added: its keys", "added: its menu entry"};
        for (const QString& command : commands) {
            QTest::newRow(qPrintable(command + ", a standard error")) << command << int(Thrown::Standard);
            QTest::newRow(qPrintable(command + ", something else")) << command << int(Thrown::NonStandard);
        }
    }

    void whatACommandThrowsShowsInOneBoxAndTheLoopGoesOn() {
        QFETCH(QString, command);
        QFETCH(int, thrown);
        const auto what = Thrown(thrown);
        TestWindow w;
        TForm1& f = w.Form();
        // The dialogs a command asks first are where the keeping commands fail here.
        TestDialogs dialogs;
        dialogs.SaveAnswer = [what](const TFileRequest&) -> std::optional<TFileChoice> { Throw(what); };
        dialogs.PrintAnswer = [what]() -> std::optional<std::string> { Throw(what); };
        f.Keeping().SetDialogs(dialogs);
        // A command added to the window later, as any new one would be.
        std::unique_ptr<TCommands> added;
        if (command.startsWith(QStringLiteral("added"))) {
            added = std::make_unique<TCommands>(f, std::vector<TControl*>{f.Panel2});
            added->Add("Проверка", "Ctrl+K", [what] { Throw(what); });
        }
        if (command.startsWith(QStringLiteral("log"))) {
            PressKeysIn(w.Window(), Qt::CTRL | Qt::Key_L);
            QVERIFY(LogWindow());
        }

        w.ClickSwitch();
        f.Timer1->SetInterval(10); // real ticks, quickly
        const float before = f.Ellipse1->Position.Y();
        int mostOpen = 0;
        const auto start = [&] {
            if (command == QStringLiteral("Ctrl+S")) {
                PressKeysIn(w.Window(), Qt::CTRL | Qt::Key_S);
            } else if (command == QStringLiteral("Ctrl+P")) {
                PressKeysIn(w.Window(), Qt::CTRL | Qt::Key_P);
            } else if (command == QStringLiteral("menu: save the sheet")) {
                PickFromChartMenu(f, 0);
            } else if (command == QStringLiteral("menu: print")) {
                PickFromChartMenu(f, 1);
            } else if (command == QStringLiteral("log: its save button")) {
                QTest::mouseClick(LogWindow()->findChild<QPushButton*>(), Qt::LeftButton);
            } else if (command == QStringLiteral("added: its keys")) {
                PressKeysIn(w.Window(), Qt::CTRL | Qt::Key_K);
            } else if (command == QStringLiteral("added: its menu entry")) {
                PickFromChartMenu(f, 0);
            }
        };
        // The box closes only once the vessel has gone on under it: the loop runs while it is open.
        const ErrorBoxSeen seen = AnswerErrorBox(start, [&] {
            mostOpen = std::max(mostOpen, OpenBoxes());
            return f.Ellipse1->Position.Y() <= before - 20;
        });
        QVERIFY(seen.shown);
        QCOMPARE(mostOpen, 1);
        QCOMPARE(seen.title, QStringLiteral("Error"));
        QVERIFY(seen.criticalIcon);
        QCOMPARE(seen.text, what == Thrown::Standard ? QStringLiteral("the command failed.")
                                                     : QStringLiteral("Unexpected error."));
        QVERIFY(f.Ellipse1->Position.Y() <= before - 20);

        // Afterwards the window goes on as before: the timer ticks and a fix is taken.
        QVERIFY(QtTimer(f.Timer1)->isActive());
        const float after = f.Ellipse1->Position.Y();
        QTRY_VERIFY(f.Ellipse1->Position.Y() < after);
        f.Timer1->SetInterval(1000);
        const int fixes = w.S().Model().n;
        w.TakeFix();
        QCOMPARE(w.S().Model().n, fixes + 1);
        QCOMPARE(OpenBoxes(), 0);
    }
};

QTEST_MAIN(CommandErrorsTest)
#include "CommandErrorsTest.moc"
