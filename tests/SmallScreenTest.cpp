// At 2× scaling on a 1024×768 screen, 512×384 in the program's units, every secondary window opens
// within the screen's available area, and every button, field and tab it holds can be reached: it
// lies whole in the window's visible part, or a scroll bar of the window brings it whole into sight.
// CTest runs this under the offscreen platform with a 1024×768 screen (tests/support/small-screen.json)
// and QT_SCALE_FACTOR=2; e2e_small_screen tries the same on a real X server.

#include "support/TestWindow.h"

#include "OverviewWindow.h"
#include "SurveyKeeping.h"
#include "Unit1.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QScrollArea>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

QWidget* TopLevel(const char* name) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String(name) && widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

QString Describe(const QRect& r) {
    return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

QString Named(const QWidget* widget) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return QStringLiteral("button «%1»").arg(button->text());
    }
    return QString::fromUtf8(widget->metaObject()->className()) + QLatin1Char(' ') + widget->objectName();
}

// What the user works with in a window: its buttons, fields, lists and tabs.
QList<QWidget*> Controls(QWidget* window) {
    QList<QWidget*> found;
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (!child->isVisibleTo(window)) {
            continue;
        }
        // A spin box's or a combo box's own parts are reached through it.
        if (qobject_cast<QAbstractSpinBox*>(child->parentWidget()) ||
            qobject_cast<QComboBox*>(child->parentWidget())) {
            continue;
        }
        if (qobject_cast<QAbstractButton*>(child) || qobject_cast<QAbstractSpinBox*>(child) ||
            qobject_cast<QComboBox*>(child) || qobject_cast<QTabBar*>(child)) {
            found.append(child);
        }
    }
    return found;
}

// The window lies within the screen's available area, and each of its controls can be brought whole
// into sight at its own size; the problems found, or none.
QStringList Unreachable(QWidget* window) {
    QStringList problems;
    const QRect available = window->screen()->availableGeometry();
    if (!available.contains(window->frameGeometry())) {
        problems << QStringLiteral("the window (%1) lies beyond the screen's available area (%2)")
                        .arg(Describe(window->frameGeometry()), Describe(available));
    }
    const QList<QWidget*> controls = Controls(window);
    if (controls.isEmpty()) {
        problems << QStringLiteral("no controls found");
    }
    for (QWidget* control : controls) {
        for (QWidget* up = control->parentWidget(); up && up != window; up = up->parentWidget()) {
            if (auto* scroll = qobject_cast<QScrollArea*>(up); scroll && scroll->widget()) {
                // The whole control, where ensureWidgetVisible would show a field's cursor only.
                const QPoint centre = control->mapTo(scroll->widget(), control->rect().center());
                scroll->ensureVisible(centre.x(), centre.y(), control->width() / 2 + 1,
                                      control->height() / 2 + 1);
            }
        }
        if (control->width() < control->minimumSizeHint().width() ||
            control->height() < control->minimumSizeHint().height()) {
            problems << QStringLiteral("%1 is squeezed to %2x%3")
                            .arg(Named(control))
                            .arg(control->width())
                            .arg(control->height());
        }
        const QRect inWindow(control->mapTo(window, QPoint(0, 0)), control->size());
        if (control->visibleRegion() != QRegion(control->rect()) || !window->rect().contains(inWindow)) {
            problems << QStringLiteral("%1 (%2 in the window, %3 of it visible) cannot be brought into sight")
                            .arg(Named(control), Describe(inWindow),
                                 Describe(control->visibleRegion().boundingRect()));
        }
    }
    return problems;
}

void Settle() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QTest::qWait(20);
    }
}

} // namespace

class SmallScreenTest : public QObject {
    Q_OBJECT

private slots:
    // The test is about a small screen: it makes sure it has one.
    void theScreenIsSmall() {
        EnsureApplication();
        const QRect available = QApplication::primaryScreen()->availableGeometry();
        QVERIFY2(available.width() <= 512 && available.height() <= 384, qPrintable(Describe(available)));
    }

    void eachWindowOpensWithinTheScreen_data() {
        QTest::addColumn<QString>("window");
        QTest::newRow("the log") << "LogWindow";
        QTest::newRow("the log's debrief") << "LogWindow/Разбор";
        QTest::newRow("the overview") << "OverviewWindow";
        QTest::newRow("the plan dialog") << "PlanDialog";
        QTest::newRow("the sea bed dialog") << "SeabedDialog";
        QTest::newRow("the sea bed dialog with its tide unfolded") << "SeabedDialog/SeabedTideToggle";
    }
    void eachWindowOpensWithinTheScreen() {
        QFETCH(QString, window);
        TestWindow w;
        w.ClickSwitch();
        w.Tick(5);
        w.TakeFix();
        w.Tick(5);
        w.TakeFix();
        QApplication::setActiveWindow(w.Window());
        const QString name = window.section(QLatin1Char('/'), 0, 0);
        if (name == QLatin1String("LogWindow")) {
            QTest::keyClick(w.Window(), Qt::Key_L, Qt::ControlModifier);
        } else if (name == QLatin1String("OverviewWindow")) {
            QTest::keyClick(w.Window(), Qt::Key_M, Qt::ControlModifier);
        } else if (name == QLatin1String("SeabedDialog")) {
            w.Form().Keeping().ShowSeabed(); // its command has no key
        } else {
            QTest::keyClick(w.Window(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        }
        Settle();
        QWidget* shown = TopLevel(name.toUtf8().constData());
        QVERIFY2(shown, "the window did not open");
        if (window == QLatin1String("SeabedDialog/SeabedTideToggle")) {
            QTest::mouseClick(shown->findChild<QAbstractButton*>(QStringLiteral("SeabedTideToggle")),
                              Qt::LeftButton);
            Settle();
            QVERIFY(shown->findChild<QWidget*>(QStringLiteral("tideOn"))->isVisible());
        } else if (window.contains(QLatin1Char('/'))) {
            auto* tabs = shown->findChild<QTabBar*>();
            QVERIFY(tabs);
            tabs->setCurrentIndex(1);
            Settle();
        }
        const QStringList problems = Unreachable(shown);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    }

    void theRecoveryOfferOpensWithinTheScreen() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QFile file(QDir(folder.path()).filePath(QStringLiteral("1-0123456789abcdef.lovremina-journal")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"format\":\"lovremina-recovery\",\"version\":1,\"program\":\"lovremina 1.0.0\","
                   "\"started\":\"2026-12-17T10:00:00+01:00\"}\n"
                   "[\"switch\",true,-90]\n[\"tick\",10]\n[\"fix\",\"1\",5]\n");
        file.close();
        TestWindow w;
        w.Form().Keeping().KeepRecovery(folder.path().toStdString());
        w.Form().Keeping().OfferRecovery();
        Settle();
        QWidget* offer = w.Form().Keeping().RecoveryOffer();
        QVERIFY2(offer && offer->isVisible(), "no recovery offer");
        const QStringList problems = Unreachable(offer);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(SmallScreenTest)
#include "SmallScreenTest.moc"
