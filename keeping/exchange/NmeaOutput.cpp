/*
 * Runs the once-a-second output of sentences over UDP and the window that controls it. Start
 * checks the address, aims the socket, sends a first batch and then starts the timer, whose ticks
 * call Send; Stop undoes this. The timer being active is the one record of whether the output
 * runs, and both Running and the window's label and buttons are read from it. The sentences come
 * from the function given to the constructor, asked anew for each batch.
 */
#include "NmeaOutput.h"

#include "CommandBinding.h"
#include "Dispatch.h"
#include "Exception.h"
#include "NativeWidget.h"
#include "QtBridge.h"
#include "ScreenFit.h"
#include "TForm.h"

#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {

// A UDP socket of the system's: one datagram a sentence, never waiting. Qt's network module would be
// one more library for every start of the trainer, for a feature few switch on.
class Datagrams {
public:
    Datagrams() = default;
    ~Datagrams() { Close(); }
    Datagrams(const Datagrams&) = delete;
    Datagrams& operator=(const Datagrams&) = delete;

    // False when host is no IPv4 or IPv6 address.
    bool Aim(const std::string& host, int port) {
        // Closes the earlier socket first, so aiming again does not leak its descriptor.
        Close();
        std::memset(&m_to, 0, sizeof m_to);
        // Two views of the same storage, which is large enough for either kind of address. The
        // family matched below decides which one counts, and m_length has to agree with it.
        auto* v4 =
            reinterpret_cast<sockaddr_in*>(&m_to); // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
        auto* v6 =
            reinterpret_cast<sockaddr_in6*>(&m_to); // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
        if (::inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
            v4->sin_family = AF_INET;
            v4->sin_port = htons(static_cast<std::uint16_t>(port));
            m_length = sizeof(sockaddr_in);
        } else if (::inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
            v6->sin6_family = AF_INET6;
            v6->sin6_port = htons(static_cast<std::uint16_t>(port));
            m_length = sizeof(sockaddr_in6);
        } else {
            return false;
        }
        // Non-blocking, so a full send buffer drops the datagram instead of holding the window
        // still.
        m_fd = ::socket(m_to.ss_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        return m_fd >= 0;
    }

    // Does nothing without a socket, and ignores the result of sendto: a datagram that cannot go
    // is simply lost.
    void Send(const std::string& datagram) const {
        if (m_fd >= 0) {
            // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the socket API's own cast
            (void)::sendto(m_fd, datagram.data(), datagram.size(), MSG_NOSIGNAL,
                           reinterpret_cast<const sockaddr*>(&m_to), m_length);
        }
    }

    void Close() {
        if (m_fd >= 0) {
            ::close(m_fd);
            // Marks the socket as gone, so that a second Close does not close a descriptor the
            // system has since given to something else.
            m_fd = -1;
        }
    }

private:
    int m_fd = -1;
    sockaddr_storage m_to{};
    socklen_t m_length = 0;
};

} // namespace

struct TNmeaOutput::Impl {
    Impl(TForm& owner, std::function<std::vector<std::string>()> sentences)
        : owner(owner), sentences(std::move(sentences)) {}

    TForm& owner;
    std::function<std::vector<std::string>()> sentences;
    Datagrams socket;
    QTimer timer;
    std::string host;
    int port = 0;
    std::unique_ptr<QDialog> window;
    // These five widgets belong to the window through its layouts; the pointers stay null until
    // ShowWindow has built it.
    QLineEdit* address = nullptr;
    QSpinBox* portBox = nullptr;
    QLabel* state = nullptr;
    QPushButton* on = nullptr;
    QPushButton* off = nullptr;

    // Called after each change of the timer. The output can run without its window ever having
    // been opened, hence the early return.
    void ShowState() {
        if (!window) {
            return;
        }
        const bool running = timer.isActive();
        state->setText(running ? QStringLiteral("Передаётся на %1, порт %2").arg(ToQt(host)).arg(port)
                               : QStringLiteral("Выключен"));
        on->setEnabled(!running);
        off->setEnabled(running);
    }
};

TNmeaOutput::TNmeaOutput(TForm& owner, std::function<std::vector<std::string>()> sentences)
    : m_impl(std::make_unique<Impl>(owner, std::move(sentences))) {
    m_impl->timer.setInterval(kEveryMs);
    ConnectCommand(&m_impl->timer, &QTimer::timeout, &m_impl->timer, [this] {
        try {
            Send();
        } catch (...) {
            // Stopped before the exception goes on; otherwise a source that keeps failing would
            // raise the same error every second.
            Stop();
            throw;
        }
    });
}

TNmeaOutput::~TNmeaOutput() = default;

bool TNmeaOutput::Running() const {
    return m_impl->timer.isActive();
}

// Both settings are checked before anything is sent. May be called while the output runs: the
// socket is aimed anew and the timer starts its second over.
void TNmeaOutput::Start(const std::string& host, int port) {
    if (port < 1 || port > 65535) {
        throw Exception("Выход NMEA: порт " + std::to_string(port) + " вне 1…65535");
    }
    // An address, not a name to look up: a lookup would hold the window still.
    const std::string address = FromQt(ToQt(host).trimmed());
    // inet_pton takes numeric addresses and no names, so localhost is replaced by hand, with the
    // IPv4 loopback.
    if (!m_impl->socket.Aim(address == "localhost" ? "127.0.0.1" : address, port)) {
        throw Exception("Выход NMEA: «" + host + "» — не IP-адрес (например, 127.0.0.1 или 192.168.1.20)");
    }
    m_impl->host = address;
    m_impl->port = port;
    // Comes before the timer is started: if the sentences cannot be made, the exception leaves
    // here and an output that was off stays off.
    Send(); // the first sentences now, and whatever keeps them from being made is said now
    m_impl->timer.start();
    m_impl->ShowState();
}

void TNmeaOutput::Stop() {
    m_impl->timer.stop();
    m_impl->socket.Close();
    // Has to follow timer.stop, because the label and buttons are set from the timer.
    m_impl->ShowState();
}

void TNmeaOutput::Send() {
    // The whole batch is made before its first sentence goes out, so an exception from the source
    // sends nothing of it.
    for (const std::string& sentence : m_impl->sentences()) {
        // A listener that is not there yet, or a network that is down, loses a second's sentences;
        // the next second's go as usual, as a receiver's would.
        m_impl->socket.Send(sentence);
    }
}

void TNmeaOutput::ShowWindow() {
    Impl& d = *m_impl;
    // Built at the first call and kept afterwards, so the address and port typed in are still
    // there when the window is opened again.
    if (!d.window) {
        d.window = std::make_unique<QDialog>(NativeWidget(&d.owner));
        d.window->setWindowTitle(QStringLiteral("Выход NMEA"));
        d.window->setModal(false);
        auto* layout = new QVBoxLayout(d.window.get());
        layout->addWidget(
            new QLabel(QStringLiteral("RMC, GGA, VTG, HDT и DPT раз в секунду по UDP.\n"
                                      "Нужна привязка карты к системе координат (план с «crs»).")));
        auto* form = new QFormLayout;
        d.address = new QLineEdit(QStringLiteral("127.0.0.1"));
        d.address->setObjectName(QStringLiteral("address"));
        d.portBox = new QSpinBox;
        d.portBox->setObjectName(QStringLiteral("port"));
        // The same range Start checks; Start keeps its own check because it can also be called
        // without the window.
        d.portBox->setRange(1, 65535);
        d.portBox->setValue(kDefaultPort);
        form->addRow(QStringLiteral("&Адрес:"), d.address);
        form->addRow(QStringLiteral("&Порт:"), d.portBox);
        layout->addLayout(form);
        d.state = new QLabel;
        d.state->setObjectName(QStringLiteral("state"));
        layout->addWidget(d.state);
        auto* buttons = new QHBoxLayout;
        d.on = new QPushButton(QStringLiteral("&Включить"));
        d.on->setObjectName(QStringLiteral("on"));
        d.off = new QPushButton(QStringLiteral("В&ыключить"));
        d.off->setObjectName(QStringLiteral("off"));
        auto* close = new QPushButton(QStringLiteral("Закрыть"));
        buttons->addWidget(d.on);
        buttons->addWidget(d.off);
        buttons->addStretch();
        buttons->addWidget(close);
        layout->addLayout(buttons);
        ConnectCommand(d.on, &QPushButton::clicked, d.on,
                       [this] { Start(FromQt(m_impl->address->text()), m_impl->portBox->value()); });
        ConnectCommand(d.off, &QPushButton::clicked, d.off, [this] { Stop(); });
        // Hides the window without stopping the output, which goes on until it is switched off.
        ConnectCommand(close, &QPushButton::clicked, close, [this] { m_impl->window->hide(); });
    }
    // Needed for a window just built: the output may have been started before there was a label to
    // show it.
    d.ShowState();
    FitOnScreen(d.window.get());
    d.window->show();
    d.window->raise();
    d.window->activateWindow();
}
