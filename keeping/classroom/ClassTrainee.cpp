/*
 * Sends a growing journal to the broker through a window of unacknowledged events. Follow, on a
 * timer, notices a new run, counts the new events and calls Send, which publishes while the window
 * has room; acknowledgements then move m_acked on. The counters keep m_acked <= m_sent <=
 * m_events, and a lost connection or a resend request only moves m_sent back, because the journal
 * itself still holds every event. State goes out on a second timer, apart from the events.
 */
#include "ClassTrainee.h"

#include "ClassRoster.h"
#include "CommandBinding.h"
#include "MqttClient.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// How often the journal is looked at: well within what an instructor notices, and nothing beside a
// tick's work.
constexpr int kFollowEveryMs = 50;
constexpr int kStateEveryMs = 1000;
// Events on their way at once; the rest wait in the journal, not in a queue of their own.
constexpr std::size_t kInFlight = 100;

} // namespace

using namespace Classroom;

// Destroyed before the other members, being held by the last one, so no timer can call into a
// trainee whose client is already gone.
struct TClassTrainee::Clocks {
    QObject context;
    QTimer follow;
    QTimer state;
};

TClassTrainee::TClassTrainee(const ClassAddress& address, std::string name, std::string password,
                             Exercise exercise)
    : m_address(address), m_name(std::move(name)), m_exercise(std::move(exercise)),
      m_clocks(std::make_unique<Clocks>()) {
    TMqttClient::Settings settings;
    settings.host = m_address.host;
    settings.port = m_address.port;
    settings.tls = m_address.tls;
    settings.clientId = "lovremina-" + m_address.className + "-" + m_name;
    settings.username = m_name;
    settings.password = std::move(password);
    settings.willTopic = TraineeTopic(m_address.className, m_name, TopicKind::Online);
    settings.willPayload = OnlineMessageText(false);
    settings.subscriptions = {TraineeTopic(m_address.className, m_name, TopicKind::Resend),
                              PlanTopic(m_address.className)};
    m_client = std::make_unique<TMqttClient>(std::move(settings));
    m_client->OnConnected = [this] { Joined(); };
    // With 40 acknowledged and 90 sent, events 40 to 89 go again. Some may have arrived before the
    // loss; the station drops those as duplicates.
    m_client->OnLost = [this] {
        // Whatever was on its way goes again from the first event not acknowledged.
        m_inFlight.clear();
        m_ackedAhead.clear();
        m_sent = m_acked;
        SetLink(Link::Reconnecting);
    };
    m_client->OnRefused = [this](const std::string& why) {
        // Set before the link changes, because a listener told of Refused may read Refusal() at
        // once.
        m_refusal = why;
        SetLink(Link::Refused);
    };
    m_client->OnUnreachable = [this](const std::string& why) {
        if (OnUnreachable) {
            OnUnreachable(why);
        }
    };
    m_client->OnAcknowledged = [this](int id) {
        const auto found = m_inFlight.find(id);
        // The header and the online message are acknowledged too, but their ids were never put in
        // the map, so they do not count as events.
        if (found == m_inFlight.end()) {
            return;
        }
        const std::uint64_t event = found->second;
        m_inFlight.erase(found);
        // Acknowledgements may come out of order. With m_acked at 5, those for 6 and 7 are set
        // aside; when 5 comes, m_acked goes to 6 and the loop carries it on to 8.
        if (event == m_acked) {
            ++m_acked;
            while (m_ackedAhead.erase(m_acked) > 0) {
                ++m_acked;
            }
        } else if (event > m_acked) {
            m_ackedAhead[event] = true;
        }
    };
    m_client->OnMessage = [this](const std::string& topic, const std::string& payload) {
        Received(topic, payload);
    };
    ConnectCommand(&m_clocks->follow, &QTimer::timeout, &m_clocks->context, [this] { Follow(); });
    ConnectCommand(&m_clocks->state, &QTimer::timeout, &m_clocks->context, [this] { SendState(); });
    // Looked at before the client starts, so that the run has its id and its events are counted by
    // the time Joined sends the header and the state.
    Follow();
    m_client->Start();
    m_clocks->follow.start(kFollowEveryMs);
    m_clocks->state.start(kStateEveryMs);
}

TClassTrainee::~TClassTrainee() = default;

void TClassTrainee::SetLink(Link link) {
    // Losses repeated while reconnecting are told to the listener once.
    if (m_link == link) {
        return;
    }
    m_link = link;
    if (OnLinkChanged) {
        OnLinkChanged(link);
    }
}

// The address alone is not enough, as another exercise may use the same journal object; the
// generation tells that. A journal shorter than at the last look has been begun again.
bool TClassTrainee::IsNewRun(const SurveyJournal& journal) const {
    return &journal != m_journal || m_exercise.generation() != m_generation || journal.Size() < m_events;
}

// Forgetting the ids in flight keeps a late acknowledgement of the old run from counting for the
// new one. Without a connection the header waits for Joined.
void TClassTrainee::NewRun(const SurveyJournal& journal) {
    m_journal = &journal;
    m_generation = m_exercise.generation();
    m_run = NewRunId();
    m_events = m_sent = m_acked = m_fixes = m_counted = 0;
    m_speed = 0;
    m_inFlight.clear();
    m_ackedAhead.clear();
    if (m_client && m_client->Connected()) {
        PublishHeader();
    }
}

void TClassTrainee::PublishHeader() {
    m_client->Publish(TraineeTopic(m_address.className, m_name, TopicKind::Header),
                      HeaderMessageText(m_run, m_exercise.header()), 1, true);
    // Read from the journal and not from m_events, which NewRun has just set to zero even when the
    // journal already holds events.
    m_headerBeforeEvents = m_exercise.journal().Empty();
}

void TClassTrainee::Follow() {
    const SurveyJournal& journal = m_exercise.journal();
    if (IsNewRun(journal)) {
        NewRun(journal);
    }
    m_events = journal.Size();
    // Goes on from where the last look ended, so each event of a run is counted once, however long
    // the journal grows.
    for (; m_counted < m_events; ++m_counted) {
        const JournalEvent& event = journal[m_counted];
        if (event.kind == JournalKind::Fix) {
            ++m_fixes;
        } else if (event.kind == JournalKind::Tick) {
            m_speed = event.Value();
        }
    }
    // A sea bed, its tide and the window's plan are chosen before the first event and told in the
    // header, so a header sent before then is sent again as the exercise begins.
    if (m_headerBeforeEvents && m_events > 0 && m_client && m_client->Connected()) {
        PublishHeader();
    }
    Send();
}

// Runs at every connection, also after a loss. The header goes ahead of the events, and Send then
// starts from the first one not acknowledged.
void TClassTrainee::Joined() {
    const std::string& cls = m_address.className;
    m_client->Publish(TraineeTopic(cls, m_name, TopicKind::Online), OnlineMessageText(true), 1, true);
    PublishHeader();
    SetLink(Link::Joined);
    SendState();
    Send();
}

void TClassTrainee::Send() {
    // The journal is asked for anew: the window may have taken another exercise since.
    const SurveyJournal& journal = m_exercise.journal();
    // Follow takes up the new run and calls Send again, which then finds nothing new and goes on,
    // so the two do not call each other without end.
    if (IsNewRun(journal)) {
        Follow();
        return;
    }
    if (!m_client->Connected()) {
        return;
    }
    const std::string topic = TraineeTopic(m_address.className, m_name, TopicKind::Events);
    // With 250 events waiting, 100 go now. An acknowledgement frees a place but sends nothing
    // itself; the next Follow fills it, so the clock alone carries at most about 2000 events a
    // second.
    while (m_sent < m_events && m_inFlight.size() < kInFlight) {
        const std::optional<int> id = m_client->Publish(
            topic, EventMessageText(m_run, m_sent, *m_journal, (*m_journal)[m_sent]), 1, false);
        // m_sent has not moved, so the same event is tried again at the next call.
        if (!id) {
            return;
        }
        m_inFlight[*id] = m_sent;
        ++m_sent;
    }
}

void TClassTrainee::SendState() {
    if (!m_client->Connected()) {
        return;
    }
    const SurveyRules::ExerciseModel& model = m_exercise.model();
    TraineeState state;
    state.run = m_run;
    // The station compares this count with its copy to find events missing from the end.
    state.events = m_events;
    const SurveyRules::PointD centre = VesselCentre(model, SurveyRules::ExerciseStart());
    state.x = centre.x;
    state.y = centre.y;
    // fmod keeps the sign of the rotation: 450 gives 90, while -90 stays -90 and becomes 270 by
    // adding a turn.
    double course = std::fmod(double(model.markerRotation), 360.0);
    state.course = course < 0 ? course + 360 : course;
    state.speed = m_speed;
    state.line = model.line;
    state.fixes = m_fixes;
    state.running = model.running;
    // Sent at QoS 0, since a state that is lost is replaced by the next one a second later.
    m_client->Publish(TraineeTopic(m_address.className, m_name, TopicKind::State), StateMessageText(state), 0,
                      true);
}

void TClassTrainee::Received(const std::string& topic, const std::string& payload) {
    const std::optional<TopicReading> place = ReadTopic(topic, m_address.className);
    if (!place) {
        return;
    }
    if (place->kind == TopicKind::Resend && place->trainee == m_name) {
        const Reading<ResendMessage> resend = ReadResendMessage(payload);
        // A request about an earlier run would move this run back to a place that means nothing in
        // it.
        if (resend.message && resend.message->run == m_run) {
            // Acknowledged by the broker does not mean kept by the station, so m_acked may go
            // back: from 80 to 30 when 30 is asked for. A request for 95 leaves it at 80, so no
            // event is skipped.
            m_acked = std::min(m_acked, resend.message->from);
            m_sent = m_acked;
            m_inFlight.clear();
            m_ackedAhead.clear();
            Send();
        }
    } else if (place->kind == TopicKind::Plan && OnPlan) {
        const Reading<SurveyRules::SurveyPlan> plan = ReadPlanMessage(payload);
        if (plan.message) {
            OnPlan(*plan.message);
        }
    }
}

void TClassTrainee::Leave() {
    if (m_client->Connected()) {
        // An orderly MQTT disconnect makes the broker discard the last will, so leaving has to be
        // said before the connection is stopped.
        m_client->Publish(TraineeTopic(m_address.className, m_name, TopicKind::Online),
                          OnlineMessageText(false), 1, true);
    }
    m_clocks->follow.stop();
    m_clocks->state.stop();
    m_client->Stop();
}
