#pragma once

// Drives the real main window through Qt events, for the in-process window tests.

#include "PlatformTesting.h"
#include "Survey.h"
#include "SurveyKeeping.h"
#include "TApplication.h"
#include "TArcDial.h"
#include "TButton.h"
#include "TControl.h"
#include "TEdit.h"
#include "TEllipse.h"
#include "TLabel.h"
#include "TListBox.h"
#include "TPanel.h"
#include "TSpinBox.h"
#include "TSwitch.h"
#include "TTabControl.h"
#include "TTabItem.h"
#include "TTimer.h"
#include "Unit1.h"

#include <QImage>
#include <QLabel>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The application object for a test process; QTest's own QApplication runs underneath.
void EnsureApplication();

// A fresh main window, shown and exposed, freed at the end of the test.
class TestWindow {
public:
    TestWindow();
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    TForm1& Form() { return *m_form; }
    Survey& S() { return m_form->Exercise(); }
    QWidget* Window() const;

    // The switch, clicked in its middle.
    void ClickSwitch();
    // Drags the dial from its centre to the pointer offset (dx right, dy down) and releases.
    void DragDial(QPointF offset);
    // Turns the dial, with the pointer, to point along a compass course (0 up, 90 right).
    void TurnTo(double course);
    // "ОМС" and "Конец галса", clicked.
    void TakeFix();
    void EndLine();
    // Delivers one tick through the timer's own event; the timer must be running.
    void Tick(int count = 1);
    void ClickButton(TButton* button);
    // Clicks into the speed box, replaces its text by typing, then presses Enter.
    void TypeSpeed(const QString& keys, bool pressEnter);
    void TypeLineNumber(const QString& text);

    // The window's client area as the screen shows it.
    QImage Grab();

    std::vector<TControl*> ItemsOn(TControl* panel) const;
    static std::vector<std::string> Texts(const std::vector<TControl*>& items);

private:
    TForm1* m_form = nullptr;
};

// Where a control's box corner lies in the window's client area.
QPointF ClientPosition(const TControl* control);

struct ErrorBoxSeen {
    bool shown = false;
    QString title;
    QString text;      // the message as a screen reader reads it
    QString shownText; // the message as the box shows it
    bool criticalIcon = false;
    bool plainText = false; // the box lays its message out as plain text, never as markup
    QRect frame;            // the box and its OK button on the screen, and the screen's free area
    QRect okButton;
    QRect screen;
};

// Whether a label shows its text as plain text rather than reading it as markup.
bool LaysOutAsPlainText(const QLabel* label);

// Runs action; when a modal error box opens, records it and presses its OK button, once closeWhen
// (if given) holds.
ErrorBoxSeen AnswerErrorBox(const std::function<void()>& action, const std::function<bool()>& closeWhen = {});
