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

// The items on a panel, in the order they were laid: the controls parented on it after the form loaded,
// then the items plotted in its store. A plotted item is read through a control of its kind made for
// the list, holding the store's kind, place, size, turn and text, so a test reads it as it reads any
// control; those controls are made only when the list is read through, once an item, and live as
// long as any list that shows them (a TestWindow keeps its own until it closes, so two lists it gives
// show an item through the same control).
class ItemList {
public:
    // The controls made for the items plotted on a panel, shared by the lists that show them.
    struct Views {
        const TControl* panel = nullptr;
        std::vector<TControl*> made;
        Views() = default;
        Views(const Views&) = delete;
        Views& operator=(const Views&) = delete;
        ~Views();
    };

    explicit ItemList(const TControl* panel, std::shared_ptr<Views> views = nullptr);

    std::size_t size() const { return m_made->size; }
    bool empty() const { return m_made->size == 0; }
    TControl* operator[](std::size_t i) const { return Items()[i]; }
    TControl* back() const { return Items().back(); }
    std::vector<TControl*>::const_iterator begin() const { return Items().begin(); }
    std::vector<TControl*>::const_iterator end() const { return Items().end(); }

private:
    struct Made {
        std::shared_ptr<Views> views;
        std::size_t size = 0;
        bool done = false;
        std::vector<TControl*> items;
    };
    const std::vector<TControl*>& Items() const;

    std::shared_ptr<Made> m_made;
};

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

    ItemList ItemsOn(TControl* panel) const;
    static std::vector<std::string> Texts(const std::vector<TControl*>& items);

private:
    TForm1* m_form = nullptr;
    // So that the items read through the lists outlive them, and each shows through one control.
    mutable std::vector<ItemList> m_lists;
    mutable std::vector<std::shared_ptr<ItemList::Views>> m_views;
};

// Gives a top-level window the keyboard, as the user's click on it would, and presses keys there.
void PressKeysIn(QWidget* window, QKeyCombination keys);

// Where a control's box corner lies in the window's client area.
QPointF ClientPosition(const TControl* control);
// Where the corner of the item of that index plotted on a panel lies in the window's client area.
QPointF ClientPosition(const TPanel& panel, std::size_t index);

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
