// What a screen reader finds in the window, read back through Qt's accessibility interfaces: names,
// roles, states and values, and the actions it can take.

#include "support/TestWindow.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTest>

#include <vector>

namespace {

// One item met on a walk of the accessibility tree. The role and name are copies from the time of
// the walk, while iface still answers for the item after the window changes. The pointer is not
// owned: Qt keeps the interface.
struct Node {
    QAccessibleInterface* iface;
    QAccessible::Role role;
    QString name;
};

// Appends every descendant of parent depth first, each item before its own children. The list is
// an out parameter because QVERIFY and QCOMPARE need a function that returns void. A failed check
// ends only the call it stands in, so the callers go on with the nodes gathered so far.
void Collect(QAccessibleInterface* parent, std::vector<Node>& nodes) {
    for (int i = 0; i < parent->childCount(); ++i) {
        QAccessibleInterface* child = parent->child(i);
        QVERIFY(child);
        // Every child knows its parent and its place, or a screen reader gets lost walking the tree.
        QCOMPARE(child->parent(), parent);
        QCOMPARE(parent->indexOfChild(child), i);
        nodes.push_back({child, child->role(), child->text(QAccessible::Name)});
        Collect(child, nodes);
    }
}

// Walks the window afresh on every call. The window's own interface is not in the list, only what
// lies below it.
std::vector<Node> Tree(QWidget* window) {
    std::vector<Node> nodes;
    Collect(QAccessible::queryAccessibleInterface(window), nodes);
    return nodes;
}

// Returns the first match in the order of the walk, or null when there is none. The name alone
// would not do: "Ход" is both the check box and the label beside it.
QAccessibleInterface* Find(QWidget* window, QAccessible::Role role, const QString& name) {
    for (const Node& node : Tree(window)) {
        if (node.role == role && node.name == name) {
            return node.iface;
        }
    }
    return nullptr;
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    // Roles travel through the table as int and are cast back when compared. An empty value
    // expects the item to report no value text, as buttons, tabs and labels do here.
    void everyControlHasANameAndARole_data() {
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::newRow("switch") << int(QAccessible::CheckBox) << "Ход"
                                << "";
        QTest::newRow("speed box") << int(QAccessible::SpinBox) << "Скорость"
                                   << "10";
        QTest::newRow("dial") << int(QAccessible::Dial) << "Курс"
                              << "0°";
        QTest::newRow("line number") << int(QAccessible::EditableText) << "Галс"
                                     << "1";
        QTest::newRow("fix button") << int(QAccessible::Button) << "ОМС"
                                    << "";
        QTest::newRow("end of line button") << int(QAccessible::Button) << "Конец галса"
                                            << "";
        // An empty name makes the test look for the role alone.
        QTest::newRow("tab list") << int(QAccessible::PageTabList) << ""
                                  << "";
        QTest::newRow("first tab") << int(QAccessible::PageTab) << "Кордела"
                                   << "";
        QTest::newRow("second tab") << int(QAccessible::PageTab) << "Калька глубин"
                                    << "";
        QTest::newRow("label of the switch") << int(QAccessible::StaticText) << "Ход"
                                             << "";
        QTest::newRow("label of the speed box") << int(QAccessible::StaticText) << "Скорость"
                                                << "";
        // This is the readout's text in a new window; once the switch is clicked it reads
        // "Курс=0", so the row holds only before that.
        QTest::newRow("course readout") << int(QAccessible::StaticText) << "Курс"
                                        << "";
        QTest::newRow("label of the line field") << int(QAccessible::StaticText) << "Галс"
                                                 << "";
        QTest::newRow("chart") << int(QAccessible::Chart) << "Кордела"
                               << "";
        QTest::newRow("tracing") << int(QAccessible::Chart) << "Калька глубин"
                                 << "";
    }
    // Runs once for each row of the table, with a new window each time. The window itself is
    // checked apart from the rows because Tree leaves it out.
    void everyControlHasANameAndARole() {
        QFETCH(int, role);
        QFETCH(QString, name);
        QFETCH(QString, value);
        TestWindow w;
        QAccessibleInterface* root = QAccessible::queryAccessibleInterface(w.Window());
        QCOMPARE(root->role(), QAccessible::Window);
        QCOMPARE(root->text(QAccessible::Name), QStringLiteral("Ловремина"));
        const auto nodes = Tree(w.Window());
        const auto it = std::find_if(nodes.begin(), nodes.end(), [&](const Node& node) {
            return node.role == QAccessible::Role(role) && (name.isEmpty() || node.name == name);
        });
        QVERIFY2(it != nodes.end(), qPrintable(name));
        QCOMPARE(it->iface->text(QAccessible::Value), value);
        // The tracing belongs to the tab that is not selected at the start, so it may be
        // invisible. The exemption goes by name and therefore covers the tab of that name too.
        QVERIFY(!it->iface->state().invisible || it->name == "Калька глубин");
    }

    void nothingVisibleIsUnnamed() {
        TestWindow w;
        for (const Node& node : Tree(w.Window())) {
            // Invisible items are passed over because a reader does not come to them, and the tab
            // list is let off because its row in the table above asks for no name either.
            if (!node.iface->state().invisible && node.role != QAccessible::PageTabList) {
                QVERIFY2(!node.name.isEmpty(), qPrintable(QStringLiteral("role %1").arg(node.role)));
            }
        }
    }

    // The interfaces are looked up once and read again after each change to the controls, so the
    // test also shows that an interface already held keeps up with its control.
    void statesAndValuesFollowTheControls() {
        TestWindow w;
        TForm1& f = w.Form();
        QWidget* window = w.Window();
        QAccessibleInterface* sw = Find(window, QAccessible::CheckBox, "Ход");
        QAccessibleInterface* speed = Find(window, QAccessible::SpinBox, "Скорость");
        QAccessibleInterface* dial = Find(window, QAccessible::Dial, "Курс");
        QAccessibleInterface* tab1 = Find(window, QAccessible::PageTab, "Кордела");
        QAccessibleInterface* tab2 = Find(window, QAccessible::PageTab, "Калька глубин");
        QVERIFY(sw && speed && dial && tab1 && tab2);
        QVERIFY(sw->state().checkable);
        QVERIFY(!sw->state().checked);
        QVERIFY(tab1->state().selected);
        QVERIFY(!tab2->state().selected);
        QCOMPARE(speed->valueInterface()->currentValue().toDouble(), 10.0);
        QCOMPARE(speed->valueInterface()->minimumValue().toDouble(), 1.0);
        QCOMPARE(speed->valueInterface()->maximumValue().toDouble(), 10.0);

        w.ClickSwitch();
        QVERIFY(sw->state().checked);
        w.TypeSpeed("4", true);
        QCOMPARE(speed->valueInterface()->currentValue().toDouble(), 4.0);
        QCOMPARE(speed->text(QAccessible::Value), QStringLiteral("4"));
        // The dial reads as the course that the readout shows, not as its own counter-clockwise value.
        w.DragDial({20, 0}); // to the right of the dial, which is turned by 270: its Value is -90
        // The expected courses follow CourseFromDial: a negative Value gives its absolute value,
        // so -90 reads 90, and a positive one is taken from 360, so 90 reads 270.
        QCOMPARE(QString::fromStdString(f.Label2->Text()), QStringLiteral("Курс= 90"));
        QCOMPARE(dial->valueInterface()->currentValue().toDouble(), 90.0);
        QCOMPARE(dial->text(QAccessible::Value), QStringLiteral("90°"));
        w.DragDial({-20, 0}); // to the left: Value 90, course 270
        QCOMPARE(QString::fromStdString(f.Label2->Text()), QStringLiteral("Курс= 270"));
        QCOMPARE(dial->valueInterface()->currentValue().toDouble(), 270.0);
        QCOMPARE(dial->valueInterface()->minimumValue().toDouble(), 0.0);
        QCOMPARE(dial->valueInterface()->maximumValue().toDouble(), 360.0);
        // The keys go to Edit1 and not to the tabs, so this also checks that the shortcut changes
        // the page from inside another control.
        QTest::keyClick(NativeWidget(f.Edit1), Qt::Key_PageDown, Qt::ControlModifier);
        QVERIFY(!tab1->state().selected);
        QVERIFY(tab2->state().selected);
    }

    // The opposite direction to the test before: each change is made through the accessibility
    // interface and then looked for in the form's own objects.
    void actionsWorkTheControls() {
        TestWindow w;
        TForm1& f = w.Form();
        QWidget* window = w.Window();
        Find(window, QAccessible::CheckBox, "Ход")
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(f.Switch1->IsChecked());
        // The toggle has to start the exercise's timer as well as tick the box; a changed state
        // alone would leave the vessel standing.
        QVERIFY(f.Timer1->Enabled());
        Find(window, QAccessible::PageTab, "Калька глубин")
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
        // Tab indexes count from 0, so 1 is the second tab.
        QCOMPARE(f.TabControl1->TabIndex(), 1);
        Find(window, QAccessible::SpinBox, "Скорость")->valueInterface()->setCurrentValue(3.0);
        QCOMPARE(f.SpinBox2->Value(), 3.0);
        // Setting the dial's value steers, as a drag would.
        Find(window, QAccessible::Dial, "Курс")->valueInterface()->setCurrentValue(135.0);
        // The value set is a course, clockwise like the readout, and the ellipse takes the same
        // angle. Were it taken for the dial's own positive Value, 360 - 135 would show 225.
        QCOMPARE(QString::fromStdString(f.Label2->Text()), QStringLiteral("Курс= 135"));
        QCOMPARE(f.Ellipse1->RotationAngle(), 135.0f);
        Find(window, QAccessible::Button, "ОМС")
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
        // The press may take effect only after doAction returns, so this keeps running the event
        // loop until the fix is listed or the wait times out.
        QTRY_COMPARE(f.ListBox1->Items().Count(), 1);
    }

    // Qt sends change events to a screen reader only through a platform bridge, which the offscreen
    // platform lacks; what the reader reads back after a change is checked here instead.
    void theCourseReadoutReadsTheCourse() {
        TestWindow w;
        TForm1& f = w.Form();
        // The readout has to be found before the switch is clicked: its name is its text, so a
        // later search for "Курс" would no longer match it.
        QAccessibleInterface* readout = Find(w.Window(), QAccessible::StaticText, "Курс");
        QVERIFY(readout);
        w.ClickSwitch();
        QCOMPARE(readout->text(QAccessible::Name), QStringLiteral("Курс=0"));
        w.DragDial({20, 0});
        QCOMPARE(readout->text(QAccessible::Name), QString::fromStdString(f.Label2->Text()));
        // Without this the comparison above could pass with both texts stuck at the starting
        // course.
        QVERIFY(readout->text(QAccessible::Name) != QStringLiteral("Курс=0"));
        QCOMPARE(readout->role(), QAccessible::StaticText);
    }

    void chartAndTracingSumUpTheExercise() {
        TestWindow w;
        TForm1& f = w.Form();
        QAccessibleInterface* chart = Find(w.Window(), QAccessible::Chart, "Кордела");
        QAccessibleInterface* tracing = Find(w.Window(), QAccessible::Chart, "Калька глубин");
        QVERIFY(chart && tracing);
        QCOMPARE(chart->text(QAccessible::Description),
                 QStringLiteral("Галс 1: отметок 0; всего отметок 0, глубин 0"));
        w.ClickSwitch();
        w.TakeFix();
        w.Tick(3);
        w.TakeFix();
        w.Tick(7);
        w.EndLine();
        w.TakeFix();
        // The current line's fixes apart from all of them, and the depths: one a fix, more under way.
        const size_t depths = w.ItemsOn(f.Panel5).size();
        // Three fixes lay three depths, so a fourth proves that the ticks brought at least one
        // automatic sounding. The exact number is read from the panel and put into the expected
        // text.
        QVERIFY(depths > 3);
        const QString expected = QStringLiteral("Галс 2: отметок 1; всего отметок 3, глубин %1").arg(depths);
        QCOMPARE(chart->text(QAccessible::Description), expected);
        QCOMPARE(tracing->text(QAccessible::Description), expected);
    }
};

// Supplies main with the application object that widgets need. The .moc include has to come after
// the class, since a Q_OBJECT class defined in a source file gets its meta-object code that way.
QTEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
