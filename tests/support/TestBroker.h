#pragma once

// A real MQTT broker for the classroom's tests: mosquitto on 127.0.0.1 at a free port, with the
// configuration scripts/class-broker writes, a password file made with mosquitto_passwd (the users
// instructor, a, b and any more trainees asked for) and the shipped ACL. Failures to set it up throw.

#include "ClassMessages.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

inline const std::string kTestClass = "hydro-1";

struct TestBrokerOptions {
    // Trainees beside a and b: each NAME has the password NAME-secret, which NAME.password holds.
    std::vector<std::string> trainees;
    // More for scripts/class-broker (--tls CERT KEY, …); with tls the listener speaks TLS only.
    QStringList brokerArguments;
    bool tls = false;
    // The broker's log goes to this process's error output, where a failing test shows it; a
    // benchmark, whose output is its figures, keeps it out.
    bool quiet = false;
};

class TestBroker {
public:
    explicit TestBroker(const TestBrokerOptions& options = {});
    ~TestBroker();
    TestBroker(const TestBroker&) = delete;
    TestBroker& operator=(const TestBroker&) = delete;

    // Starts mosquitto and waits until it listens.
    void Start();
    // Sends signal and waits for the broker to end.
    void Kill(int signal);

    Classroom::ClassAddress Address() const { return {"127.0.0.1", m_port, kTestClass, m_tls}; }
    int Port() const { return m_port; }
    std::string Url() const;
    // A file in the broker's folder; a.password holds a's password, wrong.password b's.
    QString Path(const QString& name) const { return m_dir.path() + "/" + name; }

private:
    QTemporaryDir m_dir;
    int m_port;
    bool m_tls;
    bool m_quiet;
    std::unique_ptr<QProcess> m_process;
};

// Runs the event loop until done says so or ms have passed; whether it did.
bool WaitFor(const std::function<bool()>& done, int ms);

std::string ReadAll(const QString& path);
void WriteAll(const QString& path, const std::string& text);

// An exercise file as the trainee would save it: a seeded random exercise of some events.
std::string ExerciseOf(const std::string& trainee, std::size_t events, std::uint64_t seed);

// An authority of the test's own (prefix-ca.crt) and a certificate it signed for a broker on
// 127.0.0.1 (prefix.crt, its key prefix.key), made in dir with the openssl command.
struct TestCertificates {
    QString ca;
    QString certificate;
    QString key;
};
TestCertificates MakeCertificates(const QString& dir, const QString& prefix);

// A headless trainee of the built program, started.
std::unique_ptr<QProcess> StartHeadless(const TestBroker& broker, const QString& file,
                                        const std::string& trainee, const QString& passwordFile,
                                        double speed);
