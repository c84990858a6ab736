#include "TApplication.h"

#include "ErrorBox.h"
#include "NumberTexts.h"
#include "QtBridge.h"
#include "Random.h"
#include "TForm.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QIcon>
#include <QLocale>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

TApplication* Application = nullptr;

const char* const NoDisplayMessage =
    "cannot open a display: set DISPLAY or WAYLAND_DISPLAY, or run ./run, which starts a virtual one";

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
            const std::string line = std::string(NoDisplayMessage) + "\n";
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

// One look on every desktop: the light default style with dark text, whatever colour scheme or font
// the desktop sets. A dark scheme would otherwise give the labels light text on the window's fixed light
// panels. Every role is set explicitly, so a later change of the desktop's theme finds nothing left to
// fill in. The font comes from a Debian package the trainer depends on, at a size at which every fixed
// caption fits its box on one line.
void ApplyLook() {
    QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"));
    const QPalette standard = style->standardPalette();
    QApplication::setStyle(style);
    QPalette palette;
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto g = QPalette::ColorGroup(group);
            const auto r = QPalette::ColorRole(role);
            palette.setBrush(g, r, standard.brush(g, r));
        }
    }
    QApplication::setPalette(palette);

    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(12);
    QApplication::setFont(font);
}

} // namespace

TApplication::TApplication(int& argc, char** argv) : TComponent(nullptr) {
    if (!QApplication::instance()) {
        PreferWayland();
        const StartOutputHeld held;
        m_ownApplication = std::make_unique<QApplication>(argc, argv);
    }
    ApplyLook();
    Application = this;
}

void TApplication::SetDesktopIdentity(const std::string& desktopFileName) {
    const QString name = ToQt(desktopFileName);
    QGuiApplication::setDesktopFileName(name);
    // The bitmap sizes a window manager asks for. Each is decoded as it is added, so the larger sizes
    // and the scalable icon (which loads the SVG renderer) stay with the desktop entry: at start-up
    // they cost more than the rest of the window does.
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
    m_mainForm->Show();
    return QApplication::exec();
}

void TApplication::HandleException(const std::exception& error) {
    ShowErrorBox(error);
}
