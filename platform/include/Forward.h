#pragma once

// The platform's classes by name, for headers that only pass them around.

class SurfaceWidget;
class TApplication;
class TArcDial;
class TButton;
class TCanvas;
class TCircle;
class TComponent;
class TControl;
class TEdit;
class TEllipse;
class TForm;
class TLabel;
class TLine;
class TListBox;
struct TNativeHandle;
class TNativeControl;
class TObject;
class TPanel;
class TShape;
class TSpinBox;
class TStrings;
class TSwitch;
class TTabControl;
class TTabItem;
class TTimer;

// Says who may call: only T can make one, so a method that takes a TBadge<T> is T's alone.
template <class T> class TBadge {
    friend T;
    TBadge() = default;
};
