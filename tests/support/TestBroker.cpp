/*
 * Sets up a private mosquitto broker in a temporary folder and runs the outside programs the tests
 * need. The constructor fixes the order: the configuration is written first, then the password
 * file is filled and hashed, and only then is the broker started. Kill and Start can follow one
 * another later, because port and folder stay the same for the life of the object. Waiting goes
 * through WaitFor, which keeps Qt's events moving, while setup failures surface as
 * std::runtime_error.
 */
#include "TestBroker.h"

#include "ClassJournals.h"
#include "ExerciseFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <csignal>
#include <random>
#include <stdexcept>

namespace {

// Listening on port 0 makes the system pick an unused port. The server closes on return, which
// leaves the number for mosquitto to bind.
int FreePort() {
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        throw std::runtime_error("no free port");
    }
    return server.serverPort();
}

// Blocks for up to ten seconds. A program that cannot be started also fails here, since
// waitForFinished then returns false; a crash and a non-zero exit code are told apart from success
// by the other two tests.
void Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        throw std::runtime_error("failed: " + program.toStdString());
    }
}

} // namespace

TestBroker::TestBroker(const TestBrokerOptions& options)
    : m_port(FreePort()), m_tls(options.tls), m_quiet(options.quiet) {
    const QString dir = m_dir.path();
    Run(CLASS_BROKER, QStringList{"--dir", dir, "--port", QString::number(m_port), "--listen", "127.0.0.1"} +
                          options.brokerArguments + QStringList{"--write-config"});
    // Written in plain text and hashed in place, in one run of mosquitto_passwd however many users.
    std::string users = "instructor:instructor-secret\na:a-secret\nb:b-secret\n";
    // A trainee c adds the line c:c-secret to the users and gets a file c.password holding
    // c-secret.
    for (const std::string& name : options.trainees) {
        users += name + ":" + name + "-secret\n";
        WriteAll(Path(QString::fromStdString(name) + ".password"), name + "-secret\n");
    }
    WriteAll(dir + "/passwords", users);
    // This must run exactly once over the plain text, since a second pass would hash the hashes,
    // and before Start, so that the broker reads the finished file.
    Run("mosquitto_passwd", {"-U", dir + "/passwords"});
    WriteAll(dir + "/a.password", "a-secret\n");
    WriteAll(dir + "/wrong.password", "b-secret\n");
    Start();
}

// The broker is ended in the destructor's body, before the members go, so its folder is removed
// only after it has stopped using it.
TestBroker::~TestBroker() {
    Kill(SIGTERM);
}

std::string TestBroker::Url() const {
    return (m_tls ? "mqtts://127.0.0.1:" : "mqtt://127.0.0.1:") + std::to_string(m_port) + "/" + kTestClass;
}

// Usable again after Kill: the new process reads the same configuration and takes the same port,
// so clients can reconnect to the unchanged address.
void TestBroker::Start() {
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(m_quiet ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
    if (m_quiet) {
        m_process->setStandardOutputFile(QProcess::nullDevice());
        m_process->setStandardErrorFile(QProcess::nullDevice());
    }
    m_process->start("mosquitto", {"-c", m_dir.path() + "/mosquitto.conf"});
    if (!m_process->waitForStarted(5000)) {
        throw std::runtime_error("mosquitto did not start");
    }
    // A started process is not yet a listening one, so a fresh socket tries to connect, up to 100
    // ms a try, until one succeeds or five seconds are over.
    const bool listening = WaitFor(
        [&] {
            QTcpSocket socket;
            socket.connectToHost("127.0.0.1", quint16(m_port));
            return socket.waitForConnected(100);
        },
        5000);
    if (!listening) {
        throw std::runtime_error("mosquitto did not listen");
    }
}

void TestBroker::Kill(int signal) {
    // A process id of 0 must never reach kill, which would then signal the whole process group of
    // the test.
    if (m_process && m_process->state() != QProcess::NotRunning && m_process->processId() > 0) {
        ::kill(pid_t(m_process->processId()), signal);
        m_process->waitForFinished(5000);
    }
    // If the broker outlived the wait, destroying its QProcess kills it. Calling Kill again then
    // does nothing.
    m_process.reset();
}

// The condition is tested before the clock, so one that already holds succeeds even with ms at 0.
// A slow condition can overrun ms, as the time is looked at only between calls.
bool WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// A file that cannot be opened reads as empty, so a caller cannot tell it from an empty one.
std::string ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll().toStdString();
}

void WriteAll(const QString& path, const std::string& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(text.data(), qint64(text.size())) != qint64(text.size())) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
}

std::string ExerciseOf(const std::string& trainee, std::size_t events, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    ExerciseHeader header;
    header.Program = "lovremina 1.0.0";
    header.Saved = "2026-12-18T10:00:00+01:00";
    header.ClientWidth = 1100;
    header.ClientHeight = 740;
    header.Trainee = trainee;
    return ExerciseFileText(RandomTraineeJournal(random, events), header);
}

TestCertificates MakeCertificates(const QString& dir, const QString& prefix) {
    const QString base = dir + "/" + prefix;
    const TestCertificates made{base + "-ca.crt", base + ".crt", base + ".key"};
    // With -nodes the keys are written unencrypted, so nothing stops to ask for a passphrase.
    const QStringList key{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    Run("openssl", QStringList{"req", "-x509"} + key +
                       QStringList{"-keyout", base + "-ca.key", "-out", made.ca, "-days", "2", "-subj",
                                   "/CN=" + prefix + " class authority"});
    // Without -x509 this makes a signing request only; the authority signs it in the last step,
    // which needs both earlier results.
    Run("openssl", QStringList{"req"} + key +
                       QStringList{"-keyout", made.key, "-out", base + ".csr", "-subj", "/CN=127.0.0.1"});
    // The client checks the host it connected to against the certificate's names.
    WriteAll(base + ".ext", "subjectAltName=IP:127.0.0.1\n");
    Run("openssl", {"x509", "-req", "-in", base + ".csr", "-CA", made.ca, "-CAkey", base + "-ca.key",
                    "-CAcreateserial", "-out", made.certificate, "-days", "2", "-extfile", base + ".ext"});
    return made;
}

// The caller owns the process, and destroying it while it runs kills it. Returning means only that
// the program was launched, not that it has reached the broker. Its standard output is forwarded,
// while its error output stays readable from the returned object.
std::unique_ptr<QProcess> StartHeadless(const TestBroker& broker, const QString& file,
                                        const std::string& trainee, const QString& passwordFile,
                                        double speed) {
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    process->start(LOVREMINA_BINARY,
                   {"--headless", "--replay", file, "--class", QString::fromStdString(broker.Url()),
                    "--trainee", QString::fromStdString(trainee), "--password-file", passwordFile, "--speed",
                    QString::number(speed)});
    if (!process->waitForStarted(5000)) {
        throw std::runtime_error("the headless trainee did not start");
    }
    return process;
}
