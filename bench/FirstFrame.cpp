// The trainer's start-up as the benchmark times it: the program's own start (the application object,
// the desktop identity with the built-in icons, the main window), ended by the frame clock once the
// window has shown its first frame. The trainer itself has no such end.

#include "FrameClock.h"
#include "PlatformTesting.h"
#include "TApplication.h"
#include "Unit1.h"

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    Application->SetDesktopIdentity("lovremina");
    Application->Initialize();
    Application->CreateForm(Form1);
    new FrameClock(NativeWidget(Form1)); // the window owns it
    return Application->Run();
}
