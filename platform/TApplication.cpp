#include "TApplication.h"

#include "Dispatch.h"
#include "ErrorBox.h"
#include "NativeWidget.h"
#include "NumberTexts.h"
#include "QtBridge.h"
#include "Random.h"
#include "TForm.h"
#include "WholeFile.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QTranslator>
#include <QWidget>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

TApplication* Application = nullptr;

std::string NoDisplayMessage() {
    const auto value = [](const char* name) -> std::string {
        const char* v = std::getenv(name);
        return v && *v ? v : "";
    };
    const std::string x = value("DISPLAY");
    const std::string wayland = value("WAYLAND_DISPLAY");
    std::string tried;
    if (!wayland.empty()) {
        tried = "WAYLAND_DISPLAY=" + wayland;
    }
    if (!x.empty()) {
        tried += (tried.empty() ? "" : ", ") + std::string("DISPLAY=") + x;
    }
    if (tried.empty()) {
        tried = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    }
    return "cannot open a display (" + tried +
           "): set DISPLAY to a running X server (DISPLAY=:0) or WAYLAND_DISPLAY to a Wayland compositor";
}

namespace {

// While the Qt application starts, whatever goes to standard error (Qt's messages, and those that
// the display libraries print themselves) is held back. When no platform plugin can open a display,
// Qt reports that as a fatal error and aborts; the user gets one plain line and status 1 instead. Once
// the start succeeded the held output goes out as it would have.
class StartOutputHeld {
public:
    StartOutputHeld() {
        std::fflush(stderr);
        m_held = std::tmpfile();
        m_stderr = dup(STDERR_FILENO);
        if (m_held && m_stderr >= 0) {
            dup2(fileno(m_held), STDERR_FILENO);
        }
        s_realStderr = m_stderr;
        m_handlerBefore = qInstallMessageHandler(FailOnFatal);
        s_handlerBefore = m_handlerBefore;
    }

    ~StartOutputHeld() {
        qInstallMessageHandler(m_handlerBefore);
        s_handlerBefore = nullptr;
        std::fflush(stderr);
        if (m_stderr >= 0) {
            dup2(m_stderr, STDERR_FILENO);
            close(m_stderr);
        }
        s_realStderr = STDERR_FILENO;
        if (m_held) {
            std::rewind(m_held);
            char buffer[4096];
            size_t n = 0;
            while ((n = std::fread(buffer, 1, sizeof buffer, m_held)) > 0) {
                std::fwrite(buffer, 1, n, stderr);
            }
            std::fflush(stderr);
            std::fclose(m_held);
        }
    }

    StartOutputHeld(const StartOutputHeld&) = delete;
    StartOutputHeld& operator=(const StartOutputHeld&) = delete;

private:
    static void FailOnFatal(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtFatalMsg) {
            const std::string line = NoDisplayMessage() + "\n";
            [[maybe_unused]] const auto written = write(s_realStderr, line.data(), line.size());
            std::_Exit(1);
        }
        if (s_handlerBefore) {
            s_handlerBefore(type, context, text);
        } else {
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
        }
    }

    FILE* m_held = nullptr;
    int m_stderr = -1;
    QtMessageHandler m_handlerBefore = nullptr;
    static inline int s_realStderr = STDERR_FILENO;
    static inline QtMessageHandler s_handlerBefore = nullptr;
};

// A Wayland desktop gets a native window; where Wayland fails, X (XWayland) takes over. A platform
// the user chose is kept.
void PreferWayland() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "wayland;xcb");
    }
}

// One look on every desktop: the light Fusion look with dark text, whatever colour scheme or font the
// desktop sets. The palette is written out colour by colour rather than taken from the style: Fusion's
// own palette comes from the platform theme, which on a dark desktop is dark, and would give the
// labels light text on the window's fixed light panels. Every role of every group is set, so a later
// change of the desktop's theme finds nothing left to fill in. The font comes from a Debian package the
// trainer depends on, at a size at which every fixed caption fits its box on one line.
QPalette LightPalette() {
    const QColor window(0xEF, 0xEF, 0xEF);
    const QColor dark = window.darker(150);
    const QColor mid = window.darker(130);
    const QColor shadow = dark.darker(135);
    const QColor disabledText(0x8C, 0x8C, 0x8C);
    QPalette palette(Qt::black, window, window.lighter(150), dark, mid, Qt::black, Qt::white);
    const auto all = [&](QPalette::ColorRole role, const QColor& color) { palette.setColor(role, color); };
    all(QPalette::Window, window);
    all(QPalette::Button, window);
    all(QPalette::Light, window.lighter(150));
    all(QPalette::Midlight, mid.lighter(110));
    all(QPalette::Dark, dark);
    all(QPalette::Mid, mid);
    all(QPalette::Shadow, shadow);
    all(QPalette::WindowText, Qt::black);
    all(QPalette::Text, Qt::black);
    all(QPalette::ButtonText, Qt::black);
    all(QPalette::BrightText, Qt::white);
    all(QPalette::Base, Qt::white);
    all(QPalette::AlternateBase, QColor(0xF7, 0xF7, 0xF7));
    all(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xDC));
    all(QPalette::ToolTipText, Qt::black);
    all(QPalette::PlaceholderText, QColor(0x6E, 0x6E, 0x6E));
    all(QPalette::Highlight, QColor(0x30, 0x8C, 0xC6));
    all(QPalette::HighlightedText, Qt::white);
    all(QPalette::Link, QColor(0x00, 0x00, 0xFF));
    all(QPalette::LinkVisited, QColor(0xFF, 0x00, 0xFF));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Base, window);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x91, 0x91, 0x91));
    palette.setColor(QPalette::Disabled, QPalette::Shadow, shadow.lighter(150));
    return palette;
}

void ApplyLook() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(LightPalette());

    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(12);
    QApplication::setFont(font);
}

// The window is Russian whatever the desktop's language, so Qt's own dialogs, questions and error texts
// are too: from Qt's translations, which the trainer's package depends on.
void SpeakRussian() {
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        translator->setParent(QCoreApplication::instance());
        QCoreApplication::installTranslator(translator.release());
    }
}

} // namespace

TApplication::TApplication(int& argc, char** argv) : TComponent(nullptr) {
    if (!QApplication::instance()) {
        PreferWayland();
        const StartOutputHeld held;
        m_ownApplication = std::make_unique<QApplication>(argc, argv);
    }
    ApplyLook();
    SpeakRussian();
    Application = this;
}

namespace {

// The window icon: the bitmap sizes a window manager asks for. Each is decoded as it is added, so the
// larger sizes and the scalable icon (which loads the SVG renderer) stay with the desktop entry.
void SetWindowIcon(const QString& name) {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128}) {
        const QString file = QStringLiteral(":/icons/%1-%2.png").arg(name).arg(size);
        if (QFile::exists(file)) {
            icon.addFile(file, QSize(size, size));
        }
    }
    if (!icon.isNull()) {
        QApplication::setWindowIcon(icon);
    }
}

// Decoding the icon costs about as much as building the window, and nobody sees it before the window
// has shown: it is set just after the first frame, once that frame is on the screen.
class IconAfterFirstFrame : public QObject {
public:
    IconAfterFirstFrame(QWidget* window, QString name) : QObject(window), m_name(std::move(name)) {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            DispatchCommand([this] { SetWindowIcon(m_name); });
            deleteLater();
        });
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            m_timer.start(0); // after this paint, which is under way
        }
        return false;
    }

private:
    QString m_name;
    QTimer m_timer;
};

} // namespace

void TApplication::SetDesktopIdentity(const std::string& desktopFileName) {
    QGuiApplication::setDesktopFileName(ToQt(desktopFileName));
    m_iconName = desktopFileName;
}

TApplication::~TApplication() {
    DestroyComponents();
    if (Application == this) {
        Application = nullptr;
    }
}

void TApplication::Initialize() {
    Randomize();
    SetDecimalSeparator(FromQt(QLocale::system().decimalPoint()));
}

int TApplication::Run() {
    if (!m_mainForm) {
        return 0;
    }
    if (!m_iconName.empty()) {
        new IconAfterFirstFrame(NativeWidget(m_mainForm), ToQt(m_iconName)); // the window owns it
    }
    m_mainForm->Show();
    // The save dialogs open in the home folder at first, where a save killed in an earlier run most
    // likely left its temporary file; tidied once the window shows.
    auto* tidy = new QTimer(qApp); // the application owns it until it has run
    tidy->setSingleShot(true);
    QObject::connect(tidy, &QTimer::timeout, tidy, [tidy] {
        tidy->deleteLater();
        DispatchCommand([] { RemoveStaleTemporaries(FromQt(QDir::homePath())); });
    });
    tidy->start(0);
    return QApplication::exec();
}

int TApplication::RunWithoutForm() {
    return QApplication::exec();
}

void TApplication::HandleException(const std::exception& error) {
    ShowErrorBox(error);
}
