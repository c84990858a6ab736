#pragma once

class TArcDial;
class TEdit;
class TEllipse;
class TLabel;
class TListBox;
class TPanel;
class TSpinBox;
class TSwitch;
class TTimer;

// The window's components that the survey reads and changes, by their names in the window.
struct SurveyControls {
    TEllipse* Ellipse1 = nullptr; // the ship marker, on the chart
    TPanel* Panel2 = nullptr;     // the chart
    TPanel* Panel3 = nullptr;     // the sheet on the chart
    TPanel* Panel5 = nullptr;     // the depth tracing
    TArcDial* ArcDial1 = nullptr;
    TSwitch* Switch1 = nullptr;
    TTimer* Timer1 = nullptr;
    TLabel* Label2 = nullptr; // shows the course
    TSpinBox* SpinBox2 = nullptr;
    TEdit* Edit1 = nullptr;       // the survey line number
    TListBox* ListBox1 = nullptr; // x of the current line's fixes, as float texts
    TListBox* ListBox2 = nullptr; // y of the current line's fixes, as float texts
};
