/*
 * Joins the broker connection to the class's roster. A message from the client goes through
 * Received into the roster, stamped with the steady clock, and the resend requests it gives rise
 * to are published at once. Two timers run beside this: one asks for events lost from the end of a
 * journal, where no later event shows the gap, and the other gathers many changes into one
 * OnChanged. Collect writes files from the same roster.
 */
#include "ClassStation.h"

#include "CommandBinding.h"
#include "MqttClient.h"
#include "PlanFile.h"
#include "WholeFile.h"

#include <QIODevice>
#include <QTimer>

#include <chrono>

using namespace Classroom;

namespace {

// A trainee whose state says it has events the copy lacks, and that sent none for this long, is asked
// for them: they were lost with a broker that went down after acknowledging them.
constexpr std::int64_t kTailQuietMs = 1000;

} // namespace

std::int64_t StationClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Held by the class's last member, so it is destroyed first: the timers are gone before the client
// and the roster that their callbacks use.
struct TClassStation::Clocks {
    QObject context;
    QTimer tails;
    QTimer changed;
    bool dirty = false;
};

TClassStation::TClassStation(const ClassAddress& address, std::string user, std::string password)
    : m_address(address), m_roster(address.className), m_clocks(std::make_unique<Clocks>()) {
    TMqttClient::Settings settings;
    settings.host = address.host;
    settings.port = address.port;
    settings.tls = address.tls;
    settings.clientId = "lovremina-station-" + address.className;
    settings.username = std::move(user);
    settings.password = std::move(password);
    // The broker finds a kept session by its client id, so the id is made of the class name alone
    // and stays the same from one start to the next.
    settings.persistentSession = true;
    settings.subscriptions = StationFilters(address.className);
    m_client = std::make_unique<TMqttClient>(std::move(settings));
    m_client->OnMessage = [this](const std::string& topic, const std::string& payload) {
        Received(topic, payload);
    };
    m_client->OnRefused = [this](const std::string& why) { m_refusal = why; };
    ConnectCommand(&m_clocks->tails, &QTimer::timeout, &m_clocks->context, [this] { AskForTails(); });
    ConnectCommand(&m_clocks->changed, &QTimer::timeout, &m_clocks->context, [this] {
        // The flag is cleared before the call, so a change made during it is told at the next
        // turn. While nobody listens the flag stays set, and a view attached later is still told.
        if (m_clocks->dirty && OnChanged) {
            m_clocks->dirty = false;
            OnChanged();
        }
    });
    m_client->Start();
    m_clocks->tails.start(500);
    m_clocks->changed.start(200);
}

TClassStation::~TClassStation() = default;

bool TClassStation::Connected() const {
    return m_client->Connected();
}

void TClassStation::Received(const std::string& topic, const std::string& payload) {
    // What Receive returns is not needed here, since the roster counts its drops. A dropped
    // message marks the copy changed too, as those counts are part of it.
    m_roster.Receive(topic, payload, StationClockMs());
    for (const auto& [trainee, resend] : m_roster.TakeResendRequests()) {
        m_client->Publish(TraineeTopic(m_address.className, trainee, TopicKind::Resend),
                          ResendMessageText(resend), 1, false);
    }
    m_clocks->dirty = true;
}

bool TClassStation::PushPlan(const SurveyRules::SurveyPlan& plan) {
    return m_client->Publish(PlanTopic(m_address.className), PlanFileText(plan), 1, true).has_value();
}

void TClassStation::AskForTails() {
    const std::int64_t now = StationClockMs();
    for (const auto& [name, trainee] : m_roster.Trainees()) {
        // Asked only of a trainee that is there to answer, and not again before an answer could come.
        std::int64_t& asked = m_tailAskedAt[name];
        // The runs must be the same, or the two counts would belong to different journals. Events
        // are numbered from zero: with 120 told in the state and 117 kept, the request is for 117
        // onwards.
        if (trainee->online && trainee->state && trainee->state->run == trainee->run &&
            trainee->state->events > trainee->Expected() && now - trainee->lastEventMs >= kTailQuietMs &&
            now - asked >= kTailQuietMs) {
            asked = now;
            m_client->Publish(TraineeTopic(m_address.className, name, TopicKind::Resend),
                              ResendMessageText({trainee->run, trainee->Expected()}), 1, false);
        }
    }
}

TClassStation::Collected TClassStation::Collect(const std::string& folder) const {
    Collected collected;
    for (const auto& [name, trainee] : m_roster.Trainees()) {
        const std::optional<std::string> text = m_roster.ExerciseText(*trainee);
        if (!text) {
            collected.problems.push_back(name + ": упражнение ещё не начато");
            continue;
        }
        std::string path = folder;
        path += '/';
        path += name;
        path += ".lovremina";
        const TWriteOutcome outcome = WriteWhole(path, [&](QIODevice& device) {
            // A short write counts as a failure, so a cut exercise is reported among the problems
            // and not among the files.
            return device.write(text->data(), qint64(text->size())) == qint64(text->size());
        });
        if (outcome.Written) {
            collected.files.push_back(path);
        } else {
            collected.problems.push_back(path + ": " +
                                         (outcome.Reason.empty() ? "не записан" : outcome.Reason));
        }
    }
    return collected;
}
