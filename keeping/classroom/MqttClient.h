#pragma once

// A client of the class's broker, over libmosquitto, driven from the Qt event loop of the thread that
// made it: its socket is watched by QSocketNotifiers that call mosquitto_loop_read and _write, and a
// timer calls mosquitto_loop_misc for the keep-alive. Everything, callbacks included, runs on that one
// thread through the dispatch, so the exercise's state needs no lock and nothing crosses threads; the
// socket never blocks, so a broker that is slow or gone costs the window nothing. (libmosquitto's own
// thread would have to hand every callback back through queued signals, and its reconnect resends its
// own queue of in-flight messages, where a trainee wants to resend from its journal instead.)
//
// Each connection is a fresh libmosquitto client: a lost one is dropped with whatever it had in
// flight, and the owner, told what the broker acknowledged, sends again from there. A lost
// connection is tried again after a short wait that grows to two seconds.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TMqttClient {
public:
    struct Settings {
        std::string host;
        int port = 1883;
        std::string clientId;
        std::string username;
        std::string password;
        // A persistent session: the broker keeps the subscriptions and queues what comes meanwhile.
        bool persistentSession = false;
        // A client silent for one and a half times this is taken for gone, and its last will is sent;
        // libmosquitto takes no less than 5.
        int keepAliveSeconds = 5;
        // The last will, retained: the broker publishes it when the connection goes without a goodbye.
        std::string willTopic;
        std::string willPayload;
        std::vector<std::string> subscriptions; // QoS 1, made at every connection
        // Over TLS: the broker's certificate and host name are checked against caFile, or, without
        // one, against the certificates the system trusts (which SSL_CERT_FILE may name instead).
        bool tls = false;
        std::string caFile;
    };

    explicit TMqttClient(Settings settings);
    ~TMqttClient();
    TMqttClient(const TMqttClient&) = delete;
    TMqttClient& operator=(const TMqttClient&) = delete;

    // Connects, and connects again whenever the connection is lost, until Stop or the end.
    void Start();
    // Says goodbye (no last will) and stops connecting.
    void Stop();
    bool Connected() const { return m_connected; }

    // Queues a message on the connection; its id, or nothing when there is no connection.
    std::optional<int> Publish(const std::string& topic, const std::string& payload, int qos, bool retain);
    // Whether every message queued has been written to the socket.
    bool Idle() const;

    std::function<void()> OnConnected;
    std::function<void()> OnLost;
    // The broker refused the connection: its reason in English (a wrong name or password…).
    std::function<void(const std::string&)> OnRefused;
    // A connection ended before the broker answered (nothing listening, a TLS handshake that failed…):
    // why, in libmosquitto's or OpenSSL's English. It is tried again as a lost one is.
    std::function<void(const std::string&)> OnUnreachable;
    // A QoS 1 message was acknowledged by the broker.
    std::function<void(int id)> OnAcknowledged;
    std::function<void(const std::string& topic, const std::string& payload)> OnMessage;

private:
    struct Connection;
    void Connect();
    void Lose();
    void Unreachable(int rc);
    void AfterLoop(int rc);
    void WatchWrite();

    Settings m_settings;
    std::unique_ptr<Connection> m_connection;
    bool m_connected = false;
    bool m_running = false;
    int m_retryMs = 0;
    struct Timers;
    std::unique_ptr<Timers> m_timers;
};
