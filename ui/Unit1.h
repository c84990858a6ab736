#pragma once

#include "TForm.h"

#include <functional>
#include <memory>

class Survey;
class SurveyJournal;
class SurveyKeeping;
struct TOpenedExercise;
class TArcDial;
class TButton;
class TEdit;
class TEllipse;
class TLabel;
class TListBox;
class TPanel;
class TSpinBox;
class TSwitch;
class TTabControl;
class TTabItem;
class TTimer;

// The trainer's one window: two bars of controls over a tab control whose first tab holds the chart
// with its sheet and the ship marker, and whose second tab holds the depth tracing.
class TForm1 : public TForm {
public:
    explicit TForm1(TComponent* AOwner);
    ~TForm1() override;

    TPanel* Panel1;
    TPanel* Panel2;
    TPanel* Panel3;
    TEllipse* Ellipse1;
    TSwitch* Switch1;
    TTimer* Timer1;
    TLabel* Label1;
    TLabel* Label2;
    TButton* Button1;
    TSpinBox* SpinBox2;
    TLabel* Label3;
    TLabel* Label4;
    TEdit* Edit1;
    TListBox* ListBox1;
    TListBox* ListBox2;
    TButton* Button2;
    TPanel* Panel4;
    TArcDial* ArcDial1;
    TTabControl* TabControl1;
    TTabItem* TabItem1;
    TTabItem* TabItem2;
    TPanel* Panel5;

    void FormCreate(TObject* Sender);
    void Switch1Switch(TObject* Sender);
    void Timer1Timer(TObject* Sender);
    void Button1Click(TObject* Sender);
    void Button2Click(TObject* Sender);
    void ArcDial1Change(TObject* Sender);
    void FormResize(TObject* Sender);

    // The exercise that the events run.
    Survey& Exercise() { return *m_survey; }
    // The record, the log, saving and printing.
    SurveyKeeping& Keeping() { return *m_keeping; }

protected:
    void BeforeDestruction() override;

private:
    void BindSteeringKeys();
    // Turns the dial clockwise by so many degrees, as a drag would, so that its change event steers.
    void TurnDial(double clockwise);
    void NameForScreenReaders();
    void OpenExercise(const TOpenedExercise& opened);

    std::unique_ptr<Survey> m_survey;
    std::unique_ptr<SurveyKeeping> m_keeping; // the log, saving and printing, all on the user's command
};

extern TForm1* Form1;
