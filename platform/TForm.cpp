#include "TForm.h"

#include "QtBridge.h"
#include "SurfaceWidget.h"
#include "TApplication.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

namespace {

// Quits the event loop once the window has painted its first frame: the start-up benchmark times a
// whole process from its start to that moment.
class QuitAfterFirstFrame : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        }
        return false;
    }
};

} // namespace

TForm::TForm(TComponent* AOwner) : TControl(AOwner) {
    m_surface = new SurfaceWidget(*this);
    SetNativeWidget(m_surface);
    m_surface->OnResized = [this] { WindowResized(); };
}

TForm::~TForm() {
    // Components go while the form is still whole, so they can still reach its surface.
    DestroyComponents();
}

std::string TForm::Caption() const {
    return FromQt(m_surface->windowTitle());
}

void TForm::SetCaption(const std::string& caption) {
    m_surface->setWindowTitle(ToQt(caption));
}

void TForm::SetClientSize(float width, float height) {
    SetSize(width, height);
    m_surface->resize(int(width), int(height));
}

void TForm::Show() {
    if (qEnvironmentVariableIsSet("LOVREMINA_QUIT_AFTER_FIRST_FRAME")) {
        m_surface->installEventFilter(new QuitAfterFirstFrame(m_surface));
    }
    m_surface->show();
}

void TForm::WindowResized() {
    SetSize(float(m_surface->width()), float(m_surface->height()));
    if (m_loaded) {
        DispatchEvent(OnResize, this);
    }
}

void TForm::MarkSurfacesLive(TControl* control) {
    for (TControl* child : control->Controls()) {
        if (child->IsNative()) {
            if (auto* surface = dynamic_cast<SurfaceWidget*>(child->NativeWidget())) {
                surface->SetLive();
            }
        }
        MarkSurfacesLive(child);
    }
}

void TForm::RealignAll(TControl* control) {
    control->Realign();
    for (TControl* child : control->Controls()) {
        RealignAll(child);
    }
}

void TForm::Loaded() {
    m_loaded = true;
    // Parents first: a parent's layout sizes the children, whose own layouts then follow.
    RealignAll(this);
    m_surface->SetLive();
    MarkSurfacesLive(this);
    DispatchEvent(OnCreate, this);
    DispatchEvent(OnResize, this);
}
