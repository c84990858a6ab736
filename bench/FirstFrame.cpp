// The trainer's start-up as the benchmark times it: the program's own start (the application object,
// the desktop identity with the built-in icons, the main window) that quits once the window has
// painted its first frame. The trainer itself has no such quit.

#include "PlatformTesting.h"
#include "TApplication.h"
#include "Unit1.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace {

class QuitAfterFirstFrame : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Once this paint is done: the quit waits in the queue behind it.
            QMetaObject::invokeMethod(QCoreApplication::instance(), "quit", Qt::QueuedConnection);
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    Application->SetDesktopIdentity("lovremina");
    Application->Initialize();
    Application->CreateForm(Form1);
    QWidget* window = NativeWidget(Form1);
    window->installEventFilter(new QuitAfterFirstFrame(window));
    return Application->Run();
}
