/*
 * Drives a libmosquitto client from Qt timers and socket notifiers, without a thread of its own.
 * Start calls Connect, which prepares a client, begins connecting and hooks up its socket; from
 * then on the notifiers and the misc timer pass the result of their loop calls to AfterLoop, which
 * keeps the connection or gives it up through Unreachable or Lose. The connect and disconnect
 * callbacks note a failure in the Connection, and AfterLoop acts on it once the loop call has
 * returned. Lose arms the next attempt, as long as m_running is set. The library has to load
 * without a problem before a connection is made, which Start checks.
 */
#include "MqttClient.h"

#include "CommandBinding.h"
#include "LazyLibrary.h"

#include <QSocketNotifier>
#include <QTimer>

#include <mosquitto.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// The wait doubles after each failed attempt: 250, 500, 1000, 2000, then 2000 ms again. A
// connection the broker accepts sets it back to 250.
constexpr int kFirstRetryMs = 250;
constexpr int kLastRetryMs = 2000;
// The keep-alive and the wait for a connection are kept by loop_misc; a second between calls is
// finer than either needs.
constexpr int kMiscEveryMs = 500;

// libmosquitto is opened when the first client is made: with TLS it brings libssl and libcrypto,
// which a trainer outside a class never needs.
#define LOVREMINA_MOSQUITTO_FUNCTIONS(X)                                                                     \
    X(connack_string)                                                                                        \
    X(connect_async)                                                                                         \
    X(connect_callback_set)                                                                                  \
    X(destroy)                                                                                               \
    X(disconnect)                                                                                            \
    X(disconnect_callback_set)                                                                               \
    X(int_option)                                                                                            \
    X(lib_init)                                                                                              \
    X(loop_misc)                                                                                             \
    X(loop_read)                                                                                             \
    X(log_callback_set)                                                                                      \
    X(loop_write)                                                                                            \
    X(max_inflight_messages_set)                                                                             \
    X(message_callback_set)                                                                                  \
    X(new)                                                                                                   \
    X(publish)                                                                                               \
    X(publish_callback_set)                                                                                  \
    X(socket)                                                                                                \
    X(strerror)                                                                                              \
    X(subscribe)                                                                                             \
    X(tls_set)                                                                                               \
    X(username_pw_set)                                                                                       \
    X(want_write)                                                                                            \
    X(will_set)

// One pointer for each name in the list, its type taken from mosquitto.h, so a call through it is
// type-checked as a direct call would be. A libmosquitto function newly used here has to be added
// to the list first.
struct Mosquitto {
#define LOVREMINA_MOSQUITTO_POINTER(name) decltype(&::mosquitto_##name) mosquitto_##name = nullptr;
    LOVREMINA_MOSQUITTO_FUNCTIONS(LOVREMINA_MOSQUITTO_POINTER)
#undef LOVREMINA_MOSQUITTO_POINTER
    std::string problem; // why the library cannot be used; empty when it can
};

// Loads the library on the first call and keeps the outcome for the life of the process, so a
// failed load is not tried again. The first missing function sets problem, and the test in the
// macro then skips the rest of the list. The other methods use the pointers unchecked, relying on
// Start to go no further when problem is set.
const Mosquitto& Lib() {
    static const Mosquitto loaded = [] {
        Mosquitto m;
        void* library = OpenLibrary(LOVREMINA_MOSQUITTO_LIBRARY, &m.problem);
        if (library == nullptr) {
            return m;
        }
#define LOVREMINA_MOSQUITTO_RESOLVE(name)                                                                    \
    if (m.problem.empty() && !Resolve(library, "mosquitto_" #name, m.mosquitto_##name)) {                    \
        m.problem = LOVREMINA_MOSQUITTO_LIBRARY " has no mosquitto_" #name;                                  \
    }
        LOVREMINA_MOSQUITTO_FUNCTIONS(LOVREMINA_MOSQUITTO_RESOLVE)
#undef LOVREMINA_MOSQUITTO_RESOLVE
        if (m.problem.empty()) {
            // Itself called through one of the pointers, so it waits until the whole list has been
            // found.
            m.mosquitto_lib_init();
        }
        return m;
    }();
    return loaded;
}

} // namespace

// TMqttClient is no QObject, so context stands in as the receiver of the timers' and notifiers'
// signals.
struct TMqttClient::Timers {
    QObject context;
    QTimer misc;
    QTimer retry;
};

// One connection: libmosquitto's client and the notifiers on its socket, made and dropped together.
struct TMqttClient::Connection {
    // libmosquitto hands the Connection's address to the callbacks as their data, and they reach
    // the client through owner. The object must therefore stay where it is; moving the unique_ptr
    // that holds it does not move it.
    TMqttClient* owner = nullptr;
    mosquitto* client = nullptr;
    std::unique_ptr<QSocketNotifier> reading;
    std::unique_ptr<QSocketNotifier> writing;
    // Set by callbacks, which run inside a loop call and so cannot destroy the client there and
    // then. AfterLoop reads it afterwards.
    bool lost = false;
    // The text for the code with which the broker turned the client down. When it is not empty,
    // AfterLoop calls OnRefused instead of OnUnreachable.
    std::string refusal;
    std::string failure; // libmosquitto's first error of this connection, such as OpenSSL's

    ~Connection() {
        // The notifiers go before the socket they watch.
        reading.reset();
        writing.reset();
        if (client) {
            Lib().mosquitto_destroy(client);
        }
    }
};

TMqttClient::TMqttClient(Settings settings)
    : m_settings(std::move(settings)), m_timers(std::make_unique<Timers>()) {
    m_timers->retry.setSingleShot(true);
    ConnectCommand(&m_timers->retry, &QTimer::timeout, &m_timers->context, [this] { Connect(); });
    ConnectCommand(&m_timers->misc, &QTimer::timeout, &m_timers->context, [this] {
        if (m_connection) {
            AfterLoop(Lib().mosquitto_loop_misc(m_connection->client));
        }
    });
}

// Closes the connection without a goodbye, so unless Stop came first, the broker publishes the
// last will if one was set. OnLost is not called, since Lose is bypassed.
TMqttClient::~TMqttClient() {
    m_running = false;
    m_connection.reset();
}

void TMqttClient::Start() {
    if (!Lib().problem.empty()) {
        // Not a refusal by a broker, but the same to the user: no class without the library.
        if (OnRefused) {
            OnRefused("libmosquitto: " + Lib().problem);
        }
        return;
    }
    m_running = true;
    m_retryMs = kFirstRetryMs;
    Connect();
}

// Bypasses Lose, so OnLost is not called and no retry is armed. Start may be called again later
// and begins with the shortest wait.
void TMqttClient::Stop() {
    m_running = false;
    m_timers->retry.stop();
    m_timers->misc.stop();
    if (m_connection) {
        Lib().mosquitto_disconnect(m_connection->client);
        // Once, without waiting: the goodbye goes if the socket takes it, and the broker sends the
        // last will otherwise, which says the same.
        Lib().mosquitto_loop_write(m_connection->client, 1);
    }
    m_connection.reset();
    m_connected = false;
}

// Builds a new connection in a local variable and moves it into m_connection when it is ready, or
// just before a failure is reported. Login, will, TLS and callbacks are all set before
// connect_async, so they hold from the first packet on.
void TMqttClient::Connect() {
    if (!m_running) {
        return;
    }
    auto connection = std::make_unique<Connection>();
    connection->owner = this;
    // The second argument asks for a clean session, the opposite of a persistent one.
    connection->client =
        Lib().mosquitto_new(m_settings.clientId.c_str(), !m_settings.persistentSession, connection.get());
    if (!connection->client) {
        // There is no client to take a reason from, so the next attempt is armed without a call to
        // OnUnreachable.
        Lose();
        return;
    }
    mosquitto* client = connection->client;
    Lib().mosquitto_username_pw_set(client, m_settings.username.c_str(), m_settings.password.c_str());
    // The will travels inside the connection request and cannot be added later. It is registered
    // with QoS 1 and as retained.
    if (!m_settings.willTopic.empty()) {
        Lib().mosquitto_will_set(client, m_settings.willTopic.c_str(), int(m_settings.willPayload.size()),
                                 m_settings.willPayload.data(), 1, true);
    }
    // A failed TLS handshake is told only in libmosquitto's log, as OpenSSL's words.
    Lib().mosquitto_log_callback_set(client, [](mosquitto*, void* data, int level, const char* text) {
        auto* c = static_cast<Connection*>(data);
        if (level == MOSQ_LOG_ERR && text != nullptr && c->failure.empty()) {
            c->failure = text;
        }
    });
    if (m_settings.tls) {
        // A broker whose certificate does not check out is never connected to: the handshake fails
        // as a lost connection does, and is tried again.
        const int rc = m_settings.caFile.empty()
                           ? Lib().mosquitto_int_option(client, MOSQ_OPT_TLS_USE_OS_CERTS, 1)
                           : Lib().mosquitto_tls_set(client, m_settings.caFile.c_str(), nullptr, nullptr,
                                                     nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            // Moved in first because Unreachable takes the failure text from m_connection; Lose
            // then drops it.
            m_connection = std::move(connection);
            Unreachable(rc);
            return;
        }
    }
    // Up to this many QoS 1 messages are on their way at once; more wait in libmosquitto's queue.
    Lib().mosquitto_max_inflight_messages_set(client, 100);
    // Runs when the broker has answered. The retry wait is reset here and not when the socket
    // connects, so a broker that is reachable but refuses still sees growing pauses. Subscriptions
    // are requested before OnConnected, so they go ahead of whatever the owner publishes from it.
    Lib().mosquitto_connect_callback_set(client, [](mosquitto* mosq, void* data, int rc) {
        auto* c = static_cast<Connection*>(data);
        if (rc != 0) {
            c->refusal = Lib().mosquitto_connack_string(rc);
            c->lost = true;
            return;
        }
        c->owner->m_connected = true;
        c->owner->m_retryMs = kFirstRetryMs;
        for (const std::string& filter : c->owner->m_settings.subscriptions) {
            Lib().mosquitto_subscribe(mosq, nullptr, filter.c_str(), 1);
        }
        if (c->owner->OnConnected) {
            c->owner->OnConnected();
        }
    });
    Lib().mosquitto_disconnect_callback_set(
        client, [](mosquitto*, void* data, int) { static_cast<Connection*>(data)->lost = true; });
    // The id is the one Publish returned. Ids are given out by the client of one connection, so
    // after a reconnect the same number may stand for another message. libmosquitto also calls
    // this for a QoS 0 message, once it has been sent.
    Lib().mosquitto_publish_callback_set(client, [](mosquitto*, void* data, int mid) {
        auto* c = static_cast<Connection*>(data);
        if (c->owner->OnAcknowledged) {
            c->owner->OnAcknowledged(mid);
        }
    });
    Lib().mosquitto_message_callback_set(
        client, [](mosquitto*, void* data, const mosquitto_message* message) {
            auto* c = static_cast<Connection*>(data);
            if (c->owner->OnMessage && message->topic) {
                // Copied by length, not up to a zero byte, because the payload may be binary, and
                // because libmosquitto frees the message when the callback returns.
                c->owner->OnMessage(message->topic, std::string(static_cast<const char*>(message->payload),
                                                                std::size_t(message->payloadlen)));
            }
        });
    // The connection is made without waiting: the socket connects while the loop goes on, and the
    // broker's answer arrives as any other message does.
    const int connecting = Lib().mosquitto_connect_async(client, m_settings.host.c_str(), m_settings.port,
                                                         m_settings.keepAliveSeconds);
    if (connecting != MOSQ_ERR_SUCCESS) {
        m_connection = std::move(connection);
        Unreachable(connecting);
        return;
    }
    const int socket = Lib().mosquitto_socket(client);
    if (socket < 0) {
        m_connection = std::move(connection);
        Lose();
        return;
    }
    connection->reading = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
    // A new notifier is enabled, which is needed here: a socket that connects without blocking
    // reports success by becoming writable. WatchWrite later switches it off when nothing waits to
    // be sent; left on, it would fire without pause, since an idle socket is nearly always
    // writable.
    connection->writing = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Write);
    ConnectCommand(connection->reading.get(), &QSocketNotifier::activated, &m_timers->context, [this] {
        if (m_connection) {
            AfterLoop(Lib().mosquitto_loop_read(m_connection->client, 1));
        }
    });
    ConnectCommand(connection->writing.get(), &QSocketNotifier::activated, &m_timers->context, [this] {
        if (m_connection) {
            AfterLoop(Lib().mosquitto_loop_write(m_connection->client, 1));
        }
    });
    m_connection = std::move(connection);
    m_timers->misc.start(kMiscEveryMs);
}

// Sorts the end of a loop call into four outcomes. Success without lost keeps the connection; a
// refusal leads to OnRefused; an end before the broker accepted leads to OnUnreachable; an end
// after that leads to OnLost, through Lose. Each of the three failures also arms a retry while
// m_running is set.
void TMqttClient::AfterLoop(int rc) {
    if (!m_connection) {
        return;
    }
    if (rc != MOSQ_ERR_SUCCESS || m_connection->lost) {
        // Copied because Lose destroys the Connection that holds it.
        const std::string refusal = m_connection->refusal;
        if (refusal.empty() && !m_connected) {
            Unreachable(rc);
            return;
        }
        Lose();
        // Comes after Lose has armed the retry, so an owner that calls Stop from OnRefused cancels
        // it; otherwise the refused login is tried again.
        if (!refusal.empty() && OnRefused) {
            OnRefused(refusal);
        }
        return;
    }
    // The loop call may have emptied the outgoing queue, or a callback in it may have added to it.
    WatchWrite();
}

void TMqttClient::WatchWrite() {
    if (m_connection && m_connection->writing) {
        m_connection->writing->setEnabled(Lib().mosquitto_want_write(m_connection->client));
    }
}

// Picks the most telling reason at hand: the logged error first, since it carries the TLS details,
// then the system's error, then libmosquitto's text for rc. A zero rc gets here when the
// disconnect callback set lost though the loop call itself succeeded.
void TMqttClient::Unreachable(int rc) {
    std::string why = m_connection ? m_connection->failure : std::string();
    if (why.empty()) {
        why = rc == MOSQ_ERR_SUCCESS ? "the connection closed before the broker answered"
              : rc == MOSQ_ERR_ERRNO ? std::strerror(errno)
                                     : Lib().mosquitto_strerror(rc);
    }
    // Comes after the text is made: dropping the connection discards failure and may change errno.
    Lose();
    if (OnUnreachable) {
        OnUnreachable(why);
    }
}

// Drops the connection, if there is one, and arms the next attempt with the current wait before
// doubling it: 250 is used and 500 stored, while 2000 stays 2000.
void TMqttClient::Lose() {
    const bool wasConnected = m_connected;
    m_connected = false;
    m_connection.reset();
    m_timers->misc.stop();
    if (m_running) {
        m_timers->retry.start(m_retryMs);
        m_retryMs = std::min(m_retryMs * 2, kLastRetryMs);
    }
    // Called last, when Connected already says false and the retry is armed, so the owner may call
    // Stop here. An attempt the broker never accepted does not count as a loss.
    if (wasConnected && OnLost) {
        OnLost();
    }
}

// Gives the id to compare with OnAcknowledged; having one means libmosquitto took the message, not
// that the broker has it. Between connections nothing is queued, so the owner must keep what was
// not acknowledged and publish it again after OnConnected.
std::optional<int> TMqttClient::Publish(const std::string& topic, const std::string& payload, int qos,
                                        bool retain) {
    if (!m_connection || !m_connected) {
        return std::nullopt;
    }
    int id = 0;
    const int rc = Lib().mosquitto_publish(m_connection->client, &id, topic.c_str(), int(payload.size()),
                                           payload.data(), qos, retain);
    if (rc != MOSQ_ERR_SUCCESS) {
        return std::nullopt;
    }
    // Publishing happens outside a loop call, so the write notifier may be off while bytes still
    // wait to go out.
    WatchWrite();
    return id;
}

// Also true without a connection, so it proves delivery of nothing by itself. Written is not
// acknowledged either: for QoS 1, OnAcknowledged tells that.
bool TMqttClient::Idle() const {
    return !m_connection || !Lib().mosquitto_want_write(m_connection->client);
}
