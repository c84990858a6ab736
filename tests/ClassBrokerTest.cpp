// The classroom on a real broker: the test starts mosquitto on 127.0.0.1 at a free port with the
// configuration scripts/class-broker writes (a password file made with mosquitto_passwd, the shipped
// ACL, no anonymous access), runs headless trainees as processes of the built program, and watches
// them from a station in this process. Nothing here is a stand-in for the broker.

#include "ClassJournals.h"
#include "ClassMessages.h"
#include "ClassStation.h"
#include "Dispatch.h"
#include "ExerciseFile.h"
#include "MqttClient.h"
#include "TestBroker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace Classroom;

namespace {

const std::string& kClass = kTestClass;
using Broker = TestBroker;

// Sends a signal to the process while it runs; never to a process id of 0, which is the whole group.
void Signal(QProcess& process, int signal) {
    const qint64 pid = process.processId();
    if (process.state() != QProcess::NotRunning && pid > 0) {
        ::kill(pid_t(pid), signal);
    }
}

bool Finished(QProcess& process) {
    return process.state() == QProcess::NotRunning;
}

const TraineeRecord* Trainee(const TClassStation& station, const std::string& name) {
    const auto& trainees = station.Roster().Trainees();
    const auto found = trainees.find(name);
    return found == trainees.end() ? nullptr : found->second.get();
}

class ClassBroker : public ::testing::Test {
protected:
    void SetUp() override {
        SetErrorReporter([](const std::exception& error) { ADD_FAILURE() << "reported: " << error.what(); });
    }
    void TearDown() override { SetErrorReporter(nullptr); }

    std::unique_ptr<TClassStation> Station(const Broker& broker) {
        auto station = std::make_unique<TClassStation>(broker.Address(), "instructor", "instructor-secret");
        EXPECT_TRUE(WaitFor([&] { return station->Connected(); }, 5000));
        return station;
    }
    void RunBridgedLesson(bool tls);
};

} // namespace

TEST_F(ClassBroker, AHeadlessTraineesEventsArriveInOrderAndCollectAsItsOwnFile) {
    Broker broker;
    auto station = Station(broker);
    const std::string source = ExerciseOf("a", 600, 11);
    WriteAll(broker.Path("a.lovremina"), source);
    const auto trainee =
        StartHeadless(broker, broker.Path("a.lovremina"), "a", broker.Path("a.password"), 1000);
    ASSERT_TRUE(WaitFor([&] { return Finished(*trainee); }, 20000));
    EXPECT_EQ(trainee->exitCode(), 0);
    ASSERT_TRUE(WaitFor(
        [&] {
            const TraineeRecord* a = Trainee(*station, "a");
            return a && a->journal.Size() == 600 && !a->online;
        },
        5000));
    // In order: not one event came twice, late or out of its place.
    EXPECT_EQ(station->Roster().DroppedTotal(), 0u);
    QTemporaryDir folder;
    const TClassStation::Collected collected = station->Collect(folder.path().toStdString());
    ASSERT_EQ(collected.files.size(), 1u);
    EXPECT_TRUE(collected.problems.empty());
    EXPECT_TRUE(ReadAll(folder.path() + "/a.lovremina") == source)
        << "the collected file differs from the trainee's";
}

TEST_F(ClassBroker, AWrongPasswordIsRefusedAndNothingArrives) {
    Broker broker;
    auto station = Station(broker);
    WriteAll(broker.Path("a.lovremina"), ExerciseOf("a", 50, 12));
    const auto trainee =
        StartHeadless(broker, broker.Path("a.lovremina"), "a", broker.Path("wrong.password"), 1000);
    ASSERT_TRUE(WaitFor([&] { return Finished(*trainee); }, 10000));
    EXPECT_EQ(trainee->exitCode(), 3);
    EXPECT_NE(trainee->readAllStandardError().indexOf("refused"), -1);
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(Trainee(*station, "a"), nullptr);
}

TEST_F(ClassBroker, ATraineePublishingUnderAnothersNameIsRefusedByTheBroker) {
    Broker broker;
    auto station = Station(broker);
    TMqttClient::Settings settings;
    settings.host = "127.0.0.1";
    settings.port = broker.Address().port;
    settings.clientId = "spoofer";
    settings.username = "a";
    settings.password = "a-secret";
    TMqttClient a(settings);
    a.Start();
    ASSERT_TRUE(WaitFor([&] { return a.Connected(); }, 5000));
    // As b: its header, a first event and that it is joined; then, as itself, that it is joined.
    SurveyJournal on;
    on.Add(JournalEvent::Switched(true, 0));
    ExerciseHeader header;
    header.Program = "lovremina 1.0.0";
    header.Saved = "2026-12-18T10:00:00+01:00";
    const std::string run = NewRunId();
    a.Publish(TraineeTopic(kClass, "b", TopicKind::Header), HeaderMessageText(run, header), 1, false);
    a.Publish(TraineeTopic(kClass, "b", TopicKind::Events), EventMessageText(run, 0, on, on[0]), 1, false);
    a.Publish(TraineeTopic(kClass, "b", TopicKind::Online), OnlineMessageText(true), 1, false);
    a.Publish(TraineeTopic(kClass, "a", TopicKind::Online), OnlineMessageText(true), 1, false);
    // The broker delivers one client's messages in order: once a's own has come, b's would have.
    ASSERT_TRUE(WaitFor([&] { return Trainee(*station, "a") && Trainee(*station, "a")->online; }, 5000));
    WaitFor([] { return false; }, 200);
    EXPECT_EQ(Trainee(*station, "b"), nullptr)
        << "a message published as another trainee reached the station";
    EXPECT_EQ(station->Roster().DroppedTotal(), 0u);
    a.Stop();
}

TEST_F(ClassBroker, TheBrokerKilledAndRestartedMidRunLosesNothingAndDuplicatesNothing) {
    Broker broker;
    auto station = Station(broker);
    const std::string source = ExerciseOf("a", 3000, 13);
    WriteAll(broker.Path("a.lovremina"), source);
    // Some 1800 ticks at 600 a second: three seconds, the broker gone for one of them.
    const auto trainee =
        StartHeadless(broker, broker.Path("a.lovremina"), "a", broker.Path("a.password"), 600);
    ASSERT_TRUE(WaitFor(
        [&] {
            const TraineeRecord* a = Trainee(*station, "a");
            return a && a->journal.Size() > 300;
        },
        10000));
    broker.Kill(SIGKILL);
    const std::size_t atKill = Trainee(*station, "a")->journal.Size();
    WaitFor([] { return false; }, 1000);
    ASSERT_FALSE(Finished(*trainee)) << "the trainee stopped with the broker";
    broker.Start();
    ASSERT_TRUE(WaitFor([&] { return Finished(*trainee); }, 30000));
    EXPECT_EQ(trainee->exitCode(), 0);
    ASSERT_TRUE(WaitFor([&] { return Trainee(*station, "a")->journal.Size() == 3000; }, 10000))
        << Trainee(*station, "a")->journal.Size() << " events of 3000";
    EXPECT_LT(atKill, 3000u) << "the broker was killed after the run";
    QTemporaryDir folder;
    station->Collect(folder.path().toStdString());
    EXPECT_TRUE(ReadAll(folder.path() + "/a.lovremina") == source)
        << "the collected file differs from the trainee's";
    std::printf("broker killed at event %zu of 3000; dropped duplicate %llu, out of order %llu\n", atKill,
                static_cast<unsigned long long>(station->Roster().Dropped(Drop::Duplicate)),
                static_cast<unsigned long long>(station->Roster().Dropped(Drop::OutOfOrder)));
}

// A class of thirty, each a process of its own, through a broker killed and started again while they
// run: every trainee comes back by itself, and every exercise reaches the station whole and as it was.
TEST_F(ClassBroker, AClassOfThirtyThroughABrokerRestartedMidLessonLosesNothing) {
    constexpr int kTrainees = 30;
    constexpr std::size_t kEvents = 1000;
    // Some 600 ticks at 120 a second: five seconds, the broker gone for one of them. Under the address
    // sanitizer thirty trainees take longer to start than that, and the first would end before the last
    // had begun, so there they run a quarter as fast.
#ifdef __SANITIZE_ADDRESS__
    constexpr int kSpeed = 30;
#else
    constexpr int kSpeed = 120;
#endif
    TestBrokerOptions options;
    for (int i = 0; i < kTrainees; ++i) {
        options.trainees.push_back(QStringLiteral("t%1").arg(i).toStdString());
    }
    Broker broker(options);
    auto station = Station(broker);
    std::vector<std::string> sources;
    std::vector<std::unique_ptr<QProcess>> trainees;
    for (int i = 0; i < kTrainees; ++i) {
        const std::string& name = options.trainees[std::size_t(i)];
        const QString file = broker.Path(QString::fromStdString(name) + ".lovremina");
        sources.push_back(ExerciseOf(name, kEvents, 100 + std::uint64_t(i)));
        WriteAll(file, sources.back());
        trainees.push_back(StartHeadless(broker, file, name,
                                         broker.Path(QString::fromStdString(name) + ".password"), kSpeed));
    }
    const auto events = [&](int i) {
        const TraineeRecord* trainee = Trainee(*station, options.trainees[std::size_t(i)]);
        return trainee ? trainee->journal.Size() : std::size_t(0);
    };
    ASSERT_TRUE(WaitFor(
        [&] {
            for (int i = 0; i < kTrainees; ++i) {
                if (events(i) < 100) {
                    return false;
                }
            }
            return true;
        },
        20000))
        << "not every trainee reached the station";
    broker.Kill(SIGKILL);
    std::size_t atKill = 0;
    for (int i = 0; i < kTrainees; ++i) {
        atKill += events(i);
        ASSERT_FALSE(Finished(*trainees[std::size_t(i)]))
            << options.trainees[std::size_t(i)] << " ended first";
    }
    WaitFor([] { return false; }, 1000);
    broker.Start();
    const std::int64_t restarted = StationClockMs();
    // Back: the station hears from each again (its joining, its state, its events) on the new broker.
    QElapsedTimer clock;
    clock.start();
    std::vector<std::int64_t> backAfter(kTrainees, -1);
    WaitFor(
        [&] {
            bool all = true;
            for (int i = 0; i < kTrainees; ++i) {
                const TraineeRecord* trainee = Trainee(*station, options.trainees[std::size_t(i)]);
                if (backAfter[std::size_t(i)] < 0 && trainee->lastHeardMs >= restarted) {
                    backAfter[std::size_t(i)] = clock.elapsed();
                }
                all = all && backAfter[std::size_t(i)] >= 0;
            }
            return all;
        },
        10000);
    for (int i = 0; i < kTrainees; ++i) {
        EXPECT_GE(backAfter[std::size_t(i)], 0)
            << options.trainees[std::size_t(i)] << " not back within 10 s";
    }
    for (int i = 0; i < kTrainees; ++i) {
        ASSERT_TRUE(WaitFor([&] { return Finished(*trainees[std::size_t(i)]); }, 40000))
            << options.trainees[std::size_t(i)] << " never ended";
        EXPECT_EQ(trainees[std::size_t(i)]->exitCode(), 0) << options.trainees[std::size_t(i)];
    }
    ASSERT_TRUE(WaitFor(
        [&] {
            for (int i = 0; i < kTrainees; ++i) {
                if (events(i) != kEvents) {
                    return false;
                }
            }
            return true;
        },
        10000))
        << "some exercise never came whole";
    QTemporaryDir folder;
    const TClassStation::Collected collected = station->Collect(folder.path().toStdString());
    EXPECT_EQ(collected.files.size(), std::size_t(kTrainees));
    EXPECT_TRUE(collected.problems.empty());
    for (int i = 0; i < kTrainees; ++i) {
        const std::string& name = options.trainees[std::size_t(i)];
        EXPECT_TRUE(ReadAll(folder.path() + "/" + QString::fromStdString(name) + ".lovremina") ==
                    sources[std::size_t(i)])
            << "the collected file of " << name << " differs from the trainee's";
    }
    std::printf(
        "thirty trainees: broker killed at %zu events of %zu; all back after %lld ms at most; dropped "
        "duplicate %llu, out of order %llu\n",
        atKill, kEvents * kTrainees,
        static_cast<long long>(*std::max_element(backAfter.begin(), backAfter.end())),
        static_cast<unsigned long long>(station->Roster().Dropped(Drop::Duplicate)),
        static_cast<unsigned long long>(station->Roster().Dropped(Drop::OutOfOrder)));
}

TEST_F(ClassBroker, AStationClosedMidRunAndOpenedAgainEndsWithTheWholeExercise) {
    Broker broker;
    auto station = Station(broker);
    const std::string source = ExerciseOf("a", 2000, 14);
    WriteAll(broker.Path("a.lovremina"), source);
    const auto trainee =
        StartHeadless(broker, broker.Path("a.lovremina"), "a", broker.Path("a.password"), 600);
    ASSERT_TRUE(WaitFor(
        [&] {
            const TraineeRecord* a = Trainee(*station, "a");
            return a && a->journal.Size() > 200;
        },
        10000));
    // The new station knows nothing of what the old one had: what came meanwhile waits at the broker,
    // and what came before it asks the trainee for again.
    station.reset();
    WaitFor([] { return false; }, 500);
    station = Station(broker);
    ASSERT_TRUE(WaitFor([&] { return Finished(*trainee); }, 30000));
    EXPECT_EQ(trainee->exitCode(), 0);
    ASSERT_TRUE(WaitFor(
        [&] {
            const TraineeRecord* a = Trainee(*station, "a");
            return a && a->journal.Size() == 2000;
        },
        10000))
        << (Trainee(*station, "a") ? Trainee(*station, "a")->journal.Size() : 0) << " events of 2000";
    QTemporaryDir folder;
    station->Collect(folder.path().toStdString());
    EXPECT_TRUE(ReadAll(folder.path() + "/a.lovremina") == source)
        << "the collected file differs from the trainee's";
}

// TLS is the broker's --tls and the address's mqtts://: a trainee that trusts the class's authority is
// heard as over a plain connection, and a client that trusts another, or speaks no TLS, never connects.
TEST_F(ClassBroker, OverTlsATraineeIsHeardAndAClientNotTrustingTheAuthorityIsRefused) {
    QTemporaryDir certificates;
    const TestCertificates ours = MakeCertificates(certificates.path(), "class");
    const TestCertificates stranger = MakeCertificates(certificates.path(), "stranger");
    TestBrokerOptions options;
    options.tls = true;
    options.brokerArguments = {"--tls", ours.certificate, ours.key};
    Broker broker(options);
    // The station here and the trainee it starts trust the class's authority as a system's own would.
    qputenv("SSL_CERT_FILE", ours.ca.toUtf8());
    auto station = Station(broker);
    const std::string source = ExerciseOf("a", 300, 16);
    WriteAll(broker.Path("a.lovremina"), source);
    const auto trainee =
        StartHeadless(broker, broker.Path("a.lovremina"), "a", broker.Path("a.password"), 1000);
    qunsetenv("SSL_CERT_FILE");
    // One that trusts only the system's authorities never joins: it says why once, and goes on trying.
    const auto untrustingTrainee =
        StartHeadless(broker, broker.Path("a.lovremina"), "c", broker.Path("a.password"), 1000);
    TMqttClient::Settings settings;
    settings.host = "127.0.0.1";
    settings.port = broker.Port();
    settings.username = "b";
    settings.password = "b-secret";
    settings.clientId = "untrusting";
    settings.tls = true;
    settings.caFile = stranger.ca.toStdString();
    TMqttClient untrusting(settings);
    // Without a file of its own, a client trusts what the system does, which knows nothing of the class.
    settings.clientId = "system";
    settings.caFile.clear();
    TMqttClient system(settings);
    settings.clientId = "plain";
    settings.tls = false;
    TMqttClient plain(settings);
    untrusting.Start();
    system.Start();
    plain.Start();
    ASSERT_TRUE(WaitFor([&] { return Finished(*trainee); }, 20000));
    EXPECT_EQ(trainee->exitCode(), 0);
    ASSERT_TRUE(WaitFor(
        [&] {
            const TraineeRecord* a = Trainee(*station, "a");
            return a && a->journal.Size() == 300;
        },
        5000));
    QTemporaryDir folder;
    station->Collect(folder.path().toStdString());
    EXPECT_TRUE(ReadAll(folder.path() + "/a.lovremina") == source)
        << "the collected file differs from the trainee's";
    // Given the time a good connection took several times over.
    WaitFor([&] { return untrusting.Connected() || system.Connected() || plain.Connected(); }, 2000);
    EXPECT_FALSE(untrusting.Connected()) << "a client that does not trust the broker's authority connected";
    EXPECT_FALSE(system.Connected()) << "a client trusting only the system's authorities connected";
    EXPECT_FALSE(plain.Connected()) << "a client without TLS connected to the TLS listener";
    // By now it has tried several times, a second or two apart at most.
    EXPECT_FALSE(Finished(*untrustingTrainee)) << "a trainee that cannot connect gave up";
    untrustingTrainee->kill();
    untrustingTrainee->waitForFinished(5000);
    const QString said = QString::fromUtf8(untrustingTrainee->readAllStandardError());
    EXPECT_EQ(said.count("lovremina: "), 1) << said.toStdString();
    EXPECT_TRUE(said.contains("certificate verify failed") && said.contains("trying again"))
        << said.toStdString();
    EXPECT_EQ(Trainee(*station, "c"), nullptr);
    untrusting.Stop();
    system.Stop();
    plain.Stop();
}

// A school's broker bridged to a class's (class-broker --bridge): a trainee joined to its class's broker
// is seen, whole, by a station joined to the school's, under the same topics, and the station's plan
// reaches the class. A class broker that speaks TLS is bridged by its mqtts:// address, trusting the
// authority named after the password file.
namespace {

void ClassBroker::RunBridgedLesson(bool tls) {
    QTemporaryDir certificates;
    const TestCertificates ours = tls ? MakeCertificates(certificates.path(), "class") : TestCertificates{};
    TestBrokerOptions classOptions;
    classOptions.tls = tls;
    if (tls) {
        classOptions.brokerArguments = {"--tls", ours.certificate, ours.key};
    }
    Broker classBroker(classOptions);
    WriteAll(classBroker.Path("instructor.password"), "instructor-secret\n");
    TestBrokerOptions school;
    school.brokerArguments = {"--bridge", QString::fromStdString(kClass),
                              QString(tls ? "mqtts://" : "") +
                                  QStringLiteral("127.0.0.1:%1").arg(classBroker.Port()),
                              classBroker.Path("instructor.password")};
    if (tls) {
        school.brokerArguments << ours.ca;
    }
    Broker schoolBroker(school);
    auto station = Station(schoolBroker);
    // Once the bridge is up, what a trainee writes at its class crosses it: a first "joined" of a's.
    TMqttClient::Settings settings;
    settings.host = "127.0.0.1";
    settings.port = classBroker.Port();
    settings.clientId = "probe";
    settings.username = "a";
    settings.password = "a-secret";
    settings.tls = tls;
    settings.caFile = ours.ca.toStdString();
    settings.subscriptions = {PlanTopic(kClass)};
    TMqttClient probe(settings);
    std::optional<SurveyRules::SurveyPlan> planAtClass;
    probe.OnMessage = [&](const std::string& topic, const std::string& payload) {
        if (topic == PlanTopic(kClass)) {
            planAtClass = ReadPlanMessage(payload).message;
        }
    };
    probe.Start();
    ASSERT_TRUE(WaitFor(
        [&] {
            if (probe.Connected()) {
                probe.Publish(TraineeTopic(kClass, "a", TopicKind::Online), OnlineMessageText(true), 1, true);
            }
            return Trainee(*station, "a") != nullptr;
        },
        10000))
        << "nothing crossed the bridge";
    SurveyRules::PlanPattern pattern;
    pattern.start = {100, 300};
    pattern.end = {600, 300};
    pattern.count = 3;
    const SurveyRules::SurveyPlan plan = SurveyRules::GeneratePlan(pattern);
    ASSERT_TRUE(station->PushPlan(plan));
    EXPECT_TRUE(WaitFor([&] { return planAtClass == plan; }, 5000)) << "the plan did not reach the class";
    probe.Stop();
    const std::string source = ExerciseOf("a", 500, 17);
    WriteAll(classBroker.Path("a.lovremina"), source);
    if (tls) {
        qputenv("SSL_CERT_FILE", ours.ca.toUtf8());
    }
    const auto trainee = StartHeadless(classBroker, classBroker.Path("a.lovremina"), "a",
                                       classBroker.Path("a.password"), 1000);
    qunsetenv("SSL_CERT_FILE");
    ASSERT_TRUE(WaitFor([&] { return Finished(*trainee); }, 20000));
    EXPECT_EQ(trainee->exitCode(), 0);
    ASSERT_TRUE(WaitFor(
        [&] {
            const TraineeRecord* a = Trainee(*station, "a");
            return a && a->journal.Size() == 500 && !a->online;
        },
        10000))
        << Trainee(*station, "a")->journal.Size() << " events of 500 crossed the bridge";
    QTemporaryDir folder;
    station->Collect(folder.path().toStdString());
    EXPECT_TRUE(ReadAll(folder.path() + "/a.lovremina") == source)
        << "the collected file differs from the trainee's";
}

} // namespace

TEST_F(ClassBroker, AStationOnASchoolsBrokerSeesATraineeOnABridgedClassBroker) {
    RunBridgedLesson(false);
}

TEST_F(ClassBroker, ABridgeReachesAClassBrokerThatSpeaksTls) {
    RunBridgedLesson(true);
}

// A trainee killed leaves a closed socket, which the broker sees at once, and sends its last will. (One
// that falls silent, a machine that hangs, is found out from the keep-alive of 5 s; mosquitto 2.0 took
// some 11 s for that, too long a wait for this suite.)
TEST_F(ClassBroker, ATraineeKilledIsShownOfflineWithinItsKeepAlive) {
    Broker broker;
    auto station = Station(broker);
    WriteAll(broker.Path("a.lovremina"), ExerciseOf("a", 3000, 15));
    const auto trainee =
        StartHeadless(broker, broker.Path("a.lovremina"), "a", broker.Path("a.password"), 50);
    ASSERT_TRUE(WaitFor(
        [&] {
            const TraineeRecord* a = Trainee(*station, "a");
            return a && a->online && a->journal.Size() > 10;
        },
        10000));
    Signal(*trainee, SIGKILL);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(WaitFor([&] { return !Trainee(*station, "a")->online; }, 12000)) << "still shown online";
    EXPECT_LE(clock.elapsed(), 7500);
    std::printf("a trainee killed: shown offline after %lld ms\n", static_cast<long long>(clock.elapsed()));
}

TEST_F(ClassBroker, BadMessagesAreCountedAndDropped) {
    Broker broker;
    auto station = Station(broker);
    TMqttClient::Settings settings;
    settings.host = "127.0.0.1";
    settings.port = broker.Address().port;
    settings.clientId = "broken";
    settings.username = "a";
    settings.password = "a-secret";
    TMqttClient a(settings);
    a.Start();
    ASSERT_TRUE(WaitFor([&] { return a.Connected(); }, 5000));
    const std::string events = TraineeTopic(kClass, "a", TopicKind::Events);
    SurveyJournal tick;
    tick.Add(JournalEvent::Ticked(5));
    const std::string run = NewRunId();
    a.Publish(events, "not json", 1, false);
    a.Publish(events, std::string(300 << 10, '{'), 1, false);
    a.Publish(TraineeTopic(kClass, "a", TopicKind::State), "{\"online\":true}", 1, false);
    a.Publish(events, EventMessageText(run, 0, tick, tick[0]), 1, false); // a tick before the switch
    ASSERT_TRUE(WaitFor([&] { return station->Roster().DroppedTotal() == 4; }, 5000))
        << station->Roster().DroppedTotal() << " dropped";
    EXPECT_EQ(station->Roster().Dropped(Drop::Malformed), 2u);
    EXPECT_EQ(station->Roster().Dropped(Drop::Oversized), 1u);
    EXPECT_EQ(station->Roster().Dropped(Drop::Impossible), 1u);
    EXPECT_EQ(Trainee(*station, "a")->journal.Size(), 0u);
    a.Stop();
}

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
