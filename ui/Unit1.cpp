#include "Unit1.h"

#include "Survey.h"
#include "SurveyKeeping.h"
#include "TArcDial.h"
#include "TButton.h"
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

#include <cmath>

TForm1* Form1 = nullptr;

namespace {

template <class T> T* Make(TComponent* owner, TControl* parent, const char* name) {
    auto* component = new T(owner);
    component->SetName(name);
    if constexpr (std::is_base_of_v<TControl, T>) {
        component->SetParent(parent);
    }
    return component;
}

} // namespace

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) {
    // Where an exercise starts: the marker, the sheet's margin, the line and the course's readout. The
    // exercise's engine starts from the same values.
    const SurveyRules::ExerciseStart start;
    SetName("Form1");
    SetCaption("Ловремина");
    SetClientSize(525, 530);

    // Created in the order of the window's layout; that order is also the drawing order and, for the
    // control bar, the keyboard focus order.
    Timer1 = Make<TTimer>(this, nullptr, "Timer1");
    Timer1->SetEnabled(false);

    TabControl1 = Make<TTabControl>(this, this, "TabControl1");
    TabControl1->SetBounds(0, 89, 525, 441);
    TabControl1->SetAlign(TAlignLayout::Client);

    TabItem1 = Make<TTabItem>(this, TabControl1, "TabItem1");
    TabItem1->SetText("Кордела");
    TabItem1->SetHeaderWidth(69);
    Panel2 = Make<TPanel>(this, TabItem1, "Panel2");
    Panel2->SetBounds(0, 0, 525, 415);
    Panel2->SetAlign(TAlignLayout::Client);
    Panel3 = Make<TPanel>(this, Panel2, "Panel3");
    // The sheet keeps the same margin on every side, so its corner is where the exercise expects it.
    Panel3->SetMargins({start.sheet.x, start.sheet.y, start.sheet.x, start.sheet.y});
    Panel3->SetAlign(TAlignLayout::Client);
    Ellipse1 = Make<TEllipse>(this, Panel2, "Ellipse1");
    Ellipse1->SetBounds(start.marker.x, start.marker.y, start.markerWidth, start.markerHeight);
    ListBox1 = Make<TListBox>(this, Panel2, "ListBox1");
    ListBox1->SetBounds(8, 104, 73, 241);
    ListBox1->SetVisible(false);
    ListBox2 = Make<TListBox>(this, Panel2, "ListBox2");
    ListBox2->SetBounds(552, 104, 73, 241);
    ListBox2->SetVisible(false);

    TabItem2 = Make<TTabItem>(this, TabControl1, "TabItem2");
    TabItem2->SetText("Калька глубин");
    TabItem2->SetHeaderWidth(98);
    Panel5 = Make<TPanel>(this, TabItem2, "Panel5");
    Panel5->SetBounds(0, 0, 525, 504);
    TabControl1->SetTabIndex(0);

    Panel4 = Make<TPanel>(this, this, "Panel4");
    Panel4->SetBounds(0, 0, 525, 41);
    Panel4->SetAlign(TAlignLayout::MostTop);
    Label1 = Make<TLabel>(this, Panel4, "Label1");
    Label1->SetBounds(0, 0, 81, 41);
    Label1->SetAlign(TAlignLayout::Left);
    Label1->SetText("Ход");
    Label3 = Make<TLabel>(this, Panel4, "Label3");
    Label3->SetBounds(81, 0, 96, 41);
    Label3->SetAlign(TAlignLayout::Left);
    Label3->SetText("Скорость");
    Label2 = Make<TLabel>(this, Panel4, "Label2");
    Label2->SetBounds(177, 0, 64, 41);
    Label2->SetAlign(TAlignLayout::Left);
    Label2->SetText(start.course);
    Label4 = Make<TLabel>(this, Panel4, "Label4");
    Label4->SetBounds(241, 0, 40, 41);
    Label4->SetAlign(TAlignLayout::Left);
    Label4->SetText("Галс");
    Button2 = Make<TButton>(this, Panel4, "Button2");
    Button2->SetBounds(281, 0, 72, 41);
    Button2->SetAlign(TAlignLayout::Left);
    Button2->SetText("Конец галса");

    Panel1 = Make<TPanel>(this, this, "Panel1");
    Panel1->SetBounds(0, 41, 525, 48);
    Panel1->SetAlign(TAlignLayout::Top);
    Switch1 = Make<TSwitch>(this, Panel1, "Switch1");
    Switch1->SetBounds(0, 0, 78, 48);
    Switch1->SetAlign(TAlignLayout::Left);
    Button1 = Make<TButton>(this, Panel1, "Button1");
    Button1->SetBounds(277, 0, 48, 48);
    Button1->SetAlign(TAlignLayout::Left);
    Button1->SetText("ОМС");
    SpinBox2 = Make<TSpinBox>(this, Panel1, "SpinBox2");
    SpinBox2->SetBounds(78, 0, 100, 48);
    SpinBox2->SetAlign(TAlignLayout::Left);
    SpinBox2->SetRange(1, 10);
    SpinBox2->SetValue(start.speed);
    Edit1 = Make<TEdit>(this, Panel1, "Edit1");
    Edit1->SetBounds(242, 0, 35, 48);
    Edit1->SetAlign(TAlignLayout::Left);
    Edit1->SetText(start.line);
    ArcDial1 = Make<TArcDial>(this, Panel1, "ArcDial1");
    ArcDial1->SetBounds(178, 0, 64, 48);
    ArcDial1->SetAlign(TAlignLayout::Left);
    ArcDial1->SetRotationAngle(270);

    SurveyControls controls;
    controls.Ellipse1 = Ellipse1;
    controls.Panel2 = Panel2;
    controls.Panel3 = Panel3;
    controls.Panel5 = Panel5;
    controls.ArcDial1 = ArcDial1;
    controls.Switch1 = Switch1;
    controls.Timer1 = Timer1;
    controls.Label2 = Label2;
    controls.SpinBox2 = SpinBox2;
    controls.Edit1 = Edit1;
    controls.ListBox1 = ListBox1;
    controls.ListBox2 = ListBox2;
    m_survey = std::make_unique<Survey>(controls, start);
    TKeptControls kept;
    kept.Chart = Panel2;
    kept.Tracing = Panel5;
    kept.Sheet = Panel3;
    kept.Vessel = Ellipse1;
    m_keeping = std::make_unique<SurveyKeeping>(*this, *m_survey, kept);
    m_keeping->OnOpened = [this](const TOpenedExercise& opened) { OpenExercise(opened); };

    OnCreate = [this](TObject* sender) { FormCreate(sender); };
    OnResize = [this](TObject* sender) { FormResize(sender); };
    Switch1->OnSwitch = [this](TObject* sender) { Switch1Switch(sender); };
    Timer1->OnTimer = [this](TObject* sender) { Timer1Timer(sender); };
    Button1->OnClick = [this](TObject* sender) { Button1Click(sender); };
    Button2->OnClick = [this](TObject* sender) { Button2Click(sender); };
    ArcDial1->OnChange = [this](TObject* sender) { ArcDial1Change(sender); };

    // The first control of the focus order has the focus from the start, so the first key a trainee
    // presses goes to the switch and never ends a line unseen.
    SetActiveControl(Switch1);
    BindSteeringKeys();
    NameForScreenReaders();
    Loaded();
}

// The dial takes no keys itself; these turn it from the keyboard as a drag would, by setting its value,
// whose change event then steers. Clockwise is towards a smaller dial value.
//
// A dial value of exactly 0 keeps the course it had (the dial's own rule), so a key that would
// land on north, or within the rounding of the dial's stored position of it, lands a billionth of a
// degree clockwise of it instead: that steers north, the readout says "Курс= 0" and the marker points
// up, while a drag of the dial to 0 keeps the course as before.
void TForm1::BindSteeringKeys() {
    const auto turn = [this](double clockwise) {
        return [this, clockwise](TObject*) { TurnDial(clockwise); };
    };
    AddShortcut("Ctrl+Right", turn(1));
    AddShortcut("Ctrl+Left", turn(-1));
    AddShortcut("Ctrl+Shift+Right", turn(10));
    AddShortcut("Ctrl+Shift+Left", turn(-10));
    m_keeping->SteerBy = [this](double clockwise) { TurnDial(clockwise); };
}

void TForm1::TurnDial(double clockwise) {
    constexpr double kNearNorth = 1e-6; // a key's value this near 0 is north, not the rounding of it
    constexpr double kJustEastOfNorth = 1e-9;
    double value = ArcDial1->Value() - clockwise;
    if (std::fabs(value) < kNearNorth) {
        value = -kJustEastOfNorth;
    }
    ArcDial1->SetValue(value);
}

// Each control goes by the caption beside it; the course readout is read out whenever it changes,
// and the chart and the tracing sum up what lies on them.
void TForm1::NameForScreenReaders() {
    Switch1->SetAccessibleName("Ход");
    SpinBox2->SetAccessibleName("Скорость");
    SpinBox2->SetStepNames("Больше", "Меньше");
    ArcDial1->SetAccessibleName("Курс");
    // The dial counts counter-clockwise, the course clockwise: read out, it says the course.
    ArcDial1->SetReadClockwise(true);
    Edit1->SetAccessibleName("Галс");
    Label2->SetAccessibleLive(true);
    Panel2->SetAccessibleName("Кордела");
    Panel2->SetAccessibleRole(TAccessibleRole::Chart);
    Panel5->SetAccessibleName("Калька глубин");
    Panel5->SetAccessibleRole(TAccessibleRole::Chart);
    const auto summary = [this] {
        const auto fixes = Panel2->Items().Count(TItemKind::Circle);
        const auto depths = Panel5->Items().Count(TItemKind::Label);
        const int lineFixes = ListBox1->Items().Count();
        return "Галс " + Edit1->Text() + ": отметок " + std::to_string(lineFixes) + "; всего отметок " +
               std::to_string(fixes) + ", глубин " + std::to_string(depths);
    };
    Panel2->SetAccessibleDescription(summary);
    Panel5->SetAccessibleDescription(summary);
}

// An opened exercise replaces this one in the same window: the exercise and its view go back to the
// start layout and the file's journal is replayed into them. The file was read and checked whole
// before, so the replay meets nothing it cannot show.
void TForm1::OpenExercise(const TOpenedExercise& opened) {
    m_keeping->ForgetExercise();
    m_survey->Reset();
    m_keeping->TakeAlong(opened);
    m_keeping->Adopt(opened.Journal);
}

TForm1::~TForm1() = default;

// The exercise points into the components, and the keeper into the exercise, so they go first.
void TForm1::BeforeDestruction() {
    m_keeping.reset();
    m_survey.reset();
    TForm::BeforeDestruction();
}

void TForm1::FormCreate(TObject*) {
    m_survey->Start();
}
void TForm1::Switch1Switch(TObject*) {
    m_survey->SwitchMotion();
}
void TForm1::Timer1Timer(TObject*) {
    m_survey->Tick();
}
void TForm1::Button1Click(TObject*) {
    m_survey->TakeFix();
}
void TForm1::Button2Click(TObject*) {
    m_survey->EndLine();
}
void TForm1::ArcDial1Change(TObject*) {
    m_survey->Steer();
}
void TForm1::FormResize(TObject*) {
    m_survey->FitTracingToSheet();
}
