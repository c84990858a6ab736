// The error box: what it shows of a message, where, and how many of them can be open.

#include "support/TestWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <stdexcept>

namespace {

// Puts text into the line-number field the way a user pastes it.
void PasteLineNumber(TestWindow& w, const QString& text) {
    auto* edit = NativeWidget(w.Form().Edit1);
    QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QApplication::clipboard()->setText(text);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}

QString Repeated(const QString& piece, int count) {
    QString text;
    for (int i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

} // namespace

class ErrorBoxTest : public QObject {
    Q_OBJECT

private slots:
    void markupInTheLineNumberIsShownAsTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("heading") << "<h1>7</h1>";
        QTest::newRow("bold") << "<b>7</b>";
        QTest::newRow("wide table") << "<table width=4000>7</table>";
        QTest::newRow("entity") << "&lt;7&gt;";
    }
    void markupInTheLineNumberIsShownAsTyped() {
        QFETCH(QString, typed);
        TestWindow w;
        w.TypeLineNumber(typed);
        const ErrorBoxSeen seen = AnswerErrorBox([&] { w.EndLine(); });
        QVERIFY(seen.shown);
        const QString message = "'" + typed + "' is not a valid integer value.";
        QCOMPARE(seen.shownText, message);
        QCOMPARE(seen.text, message);
        QVERIFY(seen.plainText);
        // The row is worth having only if the message would be read as markup by default.
        QVERIFY(Qt::mightBeRichText(message));
    }

    void aLongLineNumberIsShortenedInTheMiddleAndTheBoxFitsTheScreen_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("shortened"); // 0 no, 1 yes, 2 either: the row is about the box's size
        QTest::newRow("40 characters, whole") << Repeated("a1", 20) << 0;
        QTest::newRow("41 characters") << Repeated("a1", 20) + "b" << 1;
        QTest::newRow("9,999 characters") << "head" + Repeated("0123456789", 999) + "tail!" << 1;
        QTest::newRow("Cyrillic") << Repeated("Галс", 500) << 1;
        QTest::newRow("outside the basic plane") << Repeated(QString::fromUtf8("\xF0\x9F\x9A\xA2"), 300) << 1;
        QTest::newRow("a word of wide letters") << Repeated("W", 40) << 2;
        QTest::newRow("a word of wide letters, doubled") << Repeated("Ш", 80) << 1;
        QTest::newRow("many short words") << Repeated("7 ", 2000) << 1;
    }
    void aLongLineNumberIsShortenedInTheMiddleAndTheBoxFitsTheScreen() {
        QFETCH(QString, typed);
        QFETCH(int, shortened);
        TestWindow w;
        PasteLineNumber(w, typed);
        QCOMPARE(QString::fromStdString(w.Form().Edit1->Text()), typed);
        const ErrorBoxSeen seen = AnswerErrorBox([&] { w.EndLine(); });
        QVERIFY(seen.shown);
        const QString tail = "' is not a valid integer value.";
        // A screen reader reads the whole message.
        QCOMPARE(seen.text, "'" + typed + tail);
        QVERIFY(seen.shownText.startsWith("'" + typed.left(8)));
        QVERIFY(seen.shownText.endsWith(typed.right(8) + tail));
        if (shortened != 2) {
            QCOMPARE(seen.shownText.contains(QChar(0x2026)), shortened == 1);
        }
        QVERIFY(seen.shownText.size() <= 40 + 2 + tail.size());
        QVERIFY(seen.shownText.isValidUtf16());
        QVERIFY2(seen.screen.contains(seen.frame), qPrintable(QStringLiteral("box %1x%2 on a %3x%4 screen")
                                                                  .arg(seen.frame.width())
                                                                  .arg(seen.frame.height())
                                                                  .arg(seen.screen.width())
                                                                  .arg(seen.screen.height())));
        QVERIFY(seen.screen.contains(seen.okButton));
    }

    void somethingThrownThatIsNoStandardErrorShowsAGenericMessage() {
        TestWindow w;
        TForm1& f = w.Form();
        f.Button1->OnClick = [](TObject*) { throw 42; };
        const ErrorBoxSeen seen = AnswerErrorBox([&] { w.TakeFix(); });
        QVERIFY(seen.shown);
        QCOMPARE(seen.title, QStringLiteral("Error"));
        QCOMPARE(seen.text, QStringLiteral("Unexpected error."));
        QVERIFY(seen.criticalIcon);
        // The program carries on.
        f.Button1->OnClick = [&](TObject* sender) { f.Button1Click(sender); };
        w.TakeFix();
        QCOMPARE(w.S().Model().n, 2);
    }

    // A tick that fails every time while the box for another error is open: the ticks go on under the
    // box and no second box opens over it. Once the box is answered, the tick's own error shows.
    void aFailingTickOpensNoBoxOverAnOpenBox() {
        TestWindow w;
        TForm1& f = w.Form();
        f.Timer1->SetInterval(10);
        bool failing = false;
        int ticks = 0;
        f.Timer1->OnTimer = [&](TObject* sender) {
            f.Timer1Timer(sender);
            ++ticks;
            if (failing) {
                throw std::runtime_error("the tick failed");
            }
        };
        w.ClickSwitch();
        w.TypeLineNumber("q1");

        int mostOpen = 0;
        int ticksUnderTheBox = -1;
        bool answerAtOnce = false;
        QStringList texts;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QList<QMessageBox*> open;
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                    open.append(box);
                }
            }
            mostOpen = std::max(mostOpen, int(open.size()));
            if (open.empty()) {
                return;
            }
            if (ticksUnderTheBox < 0) {
                ticksUnderTheBox = ticks;
                failing = true;
            }
            // Boxes over boxes: a tick's box stops that timer until it closes, so end here.
            if (open.size() > 1) {
                failing = false;
            }
            if (!answerAtOnce && ticks < ticksUnderTheBox + 10 && failing) {
                return;
            }
            ticksUnderTheBox = ticks - ticksUnderTheBox;
            if (answerAtOnce) {
                failing = false;
            }
            for (QMessageBox* box : open) {
                texts.append(box->text());
                box->done(QMessageBox::Ok);
            }
        });
        poll.start();
        w.EndLine();
        QCOMPARE(mostOpen, 1);
        QVERIFY(ticksUnderTheBox >= 10);
        QCOMPARE(texts, QStringList{"'q1' is not a valid integer value."});

        // The failing tick is still failing; now that no box is open, it shows its error. That box holds
        // the timer until it closes, so it is answered at once.
        answerAtOnce = true;
        QTRY_COMPARE_WITH_TIMEOUT(texts.size(), 2, 20000);
        failing = false;
        poll.stop();
        QCOMPARE(texts.back(), QStringLiteral("the tick failed."));
        QCOMPARE(mostOpen, 1);
        f.Timer1->SetEnabled(false);
        QCOMPARE(f.Ellipse1->Position.Y(), 360.0f - 10 * ticks);
    }
};

QTEST_MAIN(ErrorBoxTest)
#include "ErrorBoxTest.moc"
