#pragma once

// A trainee joined to a class: sends every event of its exercise's journal in order, each with its
// sequence number (QoS 1), its state about once a second (retained), its exercise's header (retained)
// and that it is joined, with a last will that says it is not. It only reads the journal, on a short
// clock of its own, so the exercise runs exactly as it does alone, and a broker that is slow or gone
// costs it nothing. After a lost connection it sends again from the first event the broker had not
// acknowledged, and from wherever the station asks when the station found events missing.

#include "ClassMessages.h"
#include "ExerciseModel.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class TMqttClient;

class TClassTrainee {
public:
    enum class Link : std::uint8_t { Joining, Joined, Reconnecting, Refused };

    // What the trainee reads of its exercise, whenever it looks: the journal and which exercise it is
    // (a number that changes when the journal becomes another exercise's: a new run), the model that
    // the journal's events made, and the header a collected file starts with.
    struct Exercise {
        std::function<const SurveyJournal&()> journal;
        std::function<std::uint64_t()> generation;
        std::function<const SurveyRules::ExerciseModel&()> model;
        std::function<ExerciseHeader()> header;
    };

    TClassTrainee(const Classroom::ClassAddress& address, std::string name, std::string password,
                  Exercise exercise);
    ~TClassTrainee();
    TClassTrainee(const TClassTrainee&) = delete;
    TClassTrainee& operator=(const TClassTrainee&) = delete;

    // Looks at the journal now rather than at the next tick of its clock.
    void Follow();
    // Leaves the class: says it is no longer joined and closes the connection.
    void Leave();

    Link State() const { return m_link; }
    // The events of the run the broker has acknowledged, from the first on without a gap.
    std::uint64_t Acknowledged() const { return m_acked; }
    std::uint64_t Events() const { return m_events; }
    // Why the broker refused, once it has.
    const std::string& Refusal() const { return m_refusal; }

    std::function<void(Link)> OnLinkChanged;
    // A try at joining that ended before the broker answered, and why; it is tried again.
    std::function<void(const std::string&)> OnUnreachable;
    // A plan the instructor pushed to the class.
    std::function<void(const SurveyRules::SurveyPlan&)> OnPlan;

private:
    void SetLink(Link link);
    void Joined();
    void Send();
    void SendState();
    void Received(const std::string& topic, const std::string& payload);
    void NewRun(const SurveyJournal& journal);
    void PublishHeader();
    bool IsNewRun(const SurveyJournal& journal) const;

    Classroom::ClassAddress m_address;
    std::string m_name;
    Exercise m_exercise;
    std::unique_ptr<TMqttClient> m_client;
    Link m_link = Link::Joining;
    std::string m_refusal;

    const SurveyJournal* m_journal = nullptr;
    std::uint64_t m_generation = 0;
    std::string m_run;
    std::uint64_t m_events = 0;                 // of the run, as last looked at
    std::uint64_t m_sent = 0;                   // events handed to the connection
    std::uint64_t m_acked = 0;                  // events acknowledged, without a gap
    std::map<int, std::uint64_t> m_inFlight;    // message id to event
    std::map<std::uint64_t, bool> m_ackedAhead; // acknowledged past a gap
    std::uint64_t m_fixes = 0;                  // of the run, counted as the events went by
    double m_speed = 0;
    std::uint64_t m_counted = 0;       // events counted for those
    bool m_headerBeforeEvents = false; // the run's header was last sent while it had no event
    struct Clocks;
    std::unique_ptr<Clocks> m_clocks;
};
