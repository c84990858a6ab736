/*
 * Plays the user on a real main window: clicks, drags and keys are sent to the native Qt widgets
 * behind the form's controls, and timer ticks are delivered by hand. Reading back goes through
 * ItemList, which shows a panel's child items and its plotted items as one list of controls.
 * TestWindow keeps each list it gives out, together with the controls made for it, so pointers
 * taken from a list stay usable while the panel's store is emptied and refilled. AnswerErrorBox
 * covers modal boxes, which would otherwise block the test.
 */
#include "TestWindow.h"
#include "PlatformTesting.h"

#include "TCircle.h"
#include "TLine.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>

// Built on the first call; later calls do nothing. The arguments are static as well, because
// QApplication needs them to stay valid for its whole life.
void EnsureApplication() {
    static int argc = 1;
    static char name[] = "tests";
    static char* argv[] = {name, nullptr};
    static TApplication application(argc, argv);
}

TestWindow::TestWindow() {
    EnsureApplication();
    m_form = new TForm1(nullptr);
    // An opened exercise replaces the window; the test follows it to the new one.
    m_form->Show();
    QWidget* window = Window();
    window->activateWindow();
    if (!QTest::qWaitForWindowExposed(window)) {
        qFatal("the main window was never exposed");
    }
}

// The form is freed here, before the members. The controls made for plotted items were created
// without an owner, so they are not freed with the form but by the last list that holds them.
TestWindow::~TestWindow() {
    // A window that was replaced frees itself once control is back in the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TComponent::Free(m_form);
}

void PressKeysIn(QWidget* window, QKeyCombination keys) {
    window->activateWindow();
    // Not qWaitForWindowActive: a window counts as active while a window it is the transient parent
    // of has the focus, and the offscreen platform leaves the focus on a dialog that hid itself. The
    // window's shortcuts only hear keys once it is the active window itself.
    QVERIFY(QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }));
    // Not reached when the wait above fails: QVERIFY records the failure and returns from this
    // function, though the calling test runs on.
    QTest::keyClick(window, keys.key(), keys.keyboardModifiers());
}

QWidget* TestWindow::Window() const {
    return NativeWidget(m_form);
}

void TestWindow::ClickSwitch() {
    QWidget* widget = NativeWidget(m_form->Switch1);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// The press lands on the centre, rounded to whole pixels; move and release both use the exact
// target, so the release cannot shift the result. The events are sent to the dial directly, which
// lets the target lie far outside it.
void TestWindow::DragDial(QPointF offset) {
    QWidget* widget = NativeWidget(m_form->ArcDial1);
    const QPointF centre(widget->width() / 2.0, widget->height() / 2.0);
    const QPointF to = centre + offset;
    const QPointF global = widget->mapToGlobal(to);
    QTest::mousePress(widget, Qt::LeftButton, {}, centre.toPoint());
    // A fractional pointer position, delivered as Qt would deliver a real move.
    QMouseEvent move(QEvent::MouseMove, to, global, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    // A release names the left button as the one that changed and none as still held, the reverse
    // of the move before it.
    QMouseEvent release(QEvent::MouseButtonRelease, to, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

void TestWindow::TurnTo(double course) {
    // Cardinal courses get exact offsets, so their sines and cosines leave no trace in the angle.
    const auto exact = [](double v) { return std::fabs(v) < 1e-9 ? 0.0 : v; };
    const double t = DegToRad(course);
    // The vertical part is negated because y grows downwards. Course 90 gives (400, 0): the cosine
    // of about 6e-17 leaves some 2e-14, which is cut to zero.
    DragDial(QPointF(exact(400 * std::sin(t)), exact(-400 * std::cos(t))));
}

void TestWindow::TakeFix() {
    ClickButton(m_form->Button1);
}

void TestWindow::EndLine() {
    ClickButton(m_form->Button2);
}

// Ticks are handled synchronously, without waiting for the interval. A stopped timer ends the
// whole test process, since the ticks would prove nothing.
void TestWindow::Tick(int count) {
    QTimer* timer = QtTimer(m_form->Timer1);
    if (!timer->isActive()) {
        qFatal("tick asked for while the timer is stopped");
    }
    for (int i = 0; i < count; ++i) {
        // QTimer ignores an event that does not carry its own id.
        QTimerEvent event(timer->timerId());
        QCoreApplication::sendEvent(timer, &event);
    }
}

void TestWindow::ClickButton(TButton* button) {
    QWidget* widget = NativeWidget(button);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

void TestWindow::TypeSpeed(const QString& keys, bool pressEnter) {
    auto* edit = static_cast<QLineEdit*>(SpinBoxPart(m_form->SpinBox2, TSpinBoxPart::Editor));
    QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
    // Selecting everything makes the first typed character replace the old text.
    edit->selectAll();
    QTest::keyClicks(edit, keys);
    if (pressEnter) {
        QTest::keyClick(edit, Qt::Key_Return);
    }
}

void TestWindow::TypeLineNumber(const QString& text) {
    auto* edit = static_cast<QLineEdit*>(NativeWidget(m_form->Edit1));
    QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
    edit->selectAll();
    // Goes through UTF-16 units, so a character outside the basic plane arrives as two key events.
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(edit, c.toLatin1());
        } else {
            // Letters beyond ASCII have no key code of their own here: a key event carrying the text.
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

QImage TestWindow::Grab() {
    QWidget* window = Window();
    return window->grab().toImage();
}

ItemList TestWindow::ItemsOn(TControl* panel) const {
    auto views =
        std::find_if(m_views.begin(), m_views.end(), [panel](const auto& v) { return v->panel == panel; });
    if (views == m_views.end()) {
        m_views.push_back(std::make_shared<ItemList::Views>());
        m_views.back()->panel = panel;
        views = m_views.end() - 1;
    }
    // A store emptied for another exercise plots other items at the same places in it: views of the
    // old ones start afresh (the lists that show them keep them).
    const auto* plotting = dynamic_cast<const TPanel*>(panel);
    // With five controls made and only two items now in the store, the old five cannot belong to
    // it.
    if (plotting && plotting->Items().Size() < (*views)->made.size()) {
        *views = std::make_shared<ItemList::Views>();
        (*views)->panel = panel;
    }
    // The kept list and the returned copy share one state, so whatever the caller reads through
    // its copy is held here too.
    m_lists.emplace_back(panel, *views);
    return m_lists.back();
}

// The size is fixed now by counting alone; no control is made until the items are read.
ItemList::ItemList(const TControl* panel, std::shared_ptr<Views> views) : m_made(std::make_shared<Made>()) {
    if (!views) {
        views = std::make_shared<Views>();
        views->panel = panel;
    }
    m_made->views = std::move(views);
    for (const TControl* child : panel->Controls()) {
        m_made->size += child->IsItem() ? 1 : 0;
    }
    if (const auto* plotting = dynamic_cast<const TPanel*>(panel)) {
        m_made->size += plotting->Items().Size();
    }
}

ItemList::Views::~Views() {
    for (TControl* view : made) {
        TComponent::Free(view);
    }
}

// Fills the list on the first read and returns the same vector afterwards, so iterators from begin
// and end belong together.
const std::vector<TControl*>& ItemList::Items() const {
    Made& m = *m_made;
    if (m.done) {
        return m.items;
    }
    m.done = true;
    Views& views = *m.views;
    for (TControl* child : views.panel->Controls()) {
        if (child->IsItem()) {
            m.items.push_back(child);
        }
    }
    const auto* plotting = dynamic_cast<const TPanel*>(views.panel);
    // The index runs over the store, not the list. With two child items, three plotted ones and
    // one control already made, the size is 5: index 0 reuses that control, and indexes 1 and 2
    // make new ones.
    for (std::size_t i = 0; m.items.size() < m.size; ++i) {
        if (i < views.made.size()) {
            m.items.push_back(views.made[i]);
            continue;
        }
        const TItem item = plotting->Items().At(i);
        TControl* made = nullptr;
        switch (item.Kind) {
        case TItemKind::Circle:
            made = new TCircle(nullptr);
            break;
        case TItemKind::Label: {
            auto* label = new TLabel(nullptr);
            label->SetText(item.Text);
            made = label;
            break;
        }
        case TItemKind::Line:
            made = new TLine(nullptr);
            made->RotationCenter.SetPoint({0, 0});
            made->SetRotationAngle(item.RotationAngle);
            break;
        }
        made->SetBounds(item.Position.X, item.Position.Y, item.Width, item.Height);
        views.made.push_back(made);
        m.items.push_back(made);
    }
    return m.items;
}

// Items other than labels are skipped, so positions here need not match those in the list.
std::vector<std::string> TestWindow::Texts(const std::vector<TControl*>& items) {
    std::vector<std::string> texts;
    for (TControl* item : items) {
        if (auto* label = dynamic_cast<TLabel*>(item)) {
            texts.push_back(label->Text());
        }
    }
    return texts;
}

// The corner is mapped into the nearest native ancestor, then from there into the window. A corner
// at (10.5, 4) in a host lying at (100, 50) gives (110.5, 54). A control that is not native needs
// a native ancestor.
QPointF ClientPosition(const TControl* control) {
    double x = 0;
    double y = 0;
    control->LocalToHost().Map(0, 0, x, y);
    const TControl* host = control->Parent();
    while (host && !host->IsNative()) {
        host = host->Parent();
    }
    // A native control has a widget of its own, so its position counts from that widget's parent.
    QWidget* widget = control->IsNative() ? NativeWidget(control)->parentWidget() : NativeWidget(host);
    return QPointF(x, y) + QPointF(widget->mapTo(widget->window(), QPoint(0, 0)));
}

QPointF ClientPosition(const TPanel& panel, std::size_t index) {
    double x = 0;
    double y = 0;
    panel.ItemToHost(index).Map(0, 0, x, y);
    const TControl* host = panel.Parent();
    while (host && !host->IsNative()) {
        host = host->Parent();
    }
    QWidget* widget = NativeWidget(host);
    return QPointF(x, y) + QPointF(widget->mapTo(widget->window(), QPoint(0, 0)));
}

bool LaysOutAsPlainText(const QLabel* label) {
    // How QLabel itself decides.
    return label->textFormat() == Qt::PlainText ||
           (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text()));
}

// A modal box runs its own event loop inside action, and the timer keeps firing there, which is
// how the box gets answered while action is blocked. If no box opens, shown stays false; if
// several do, the last one recorded wins.
ErrorBoxSeen AnswerErrorBox(const std::function<void()>& action, const std::function<bool()>& closeWhen) {
    ErrorBoxSeen seen;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // While closeWhen does not hold, the box stays open and is looked at again 10 ms later.
        if (!box || (closeWhen && !closeWhen())) {
            return;
        }
        seen.shown = true;
        seen.title = box->windowTitle();
        seen.shownText = box->text();
        seen.text = seen.shownText;
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label)) {
                seen.text = accessible->text(QAccessible::Name);
            }
            seen.plainText = LaysOutAsPlainText(label);
        }
        seen.criticalIcon = box->icon() == QMessageBox::Critical;
        seen.frame = box->frameGeometry();
        seen.screen = box->screen()->availableGeometry();
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        if (ok) {
            seen.okButton = QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size());
        }
        // Only a box whose single button is OK is clicked. Others are rejected, so that action can
        // still return.
        if (ok && box->buttons().size() == 1) {
            QTest::mouseClick(ok, Qt::LeftButton);
        } else {
            box->reject();
        }
    });
    poll.start();
    action();
    poll.stop();
    return seen;
}
