#pragma once

// The instructor's station's connection to its class: a persistent session at the broker (so that
// what trainees send while the station is closed waits for it), every message into the class's copy,
// requests to send again where events are missing, and collecting every trainee's exercise as files.

#include "ClassMessages.h"
#include "ClassRoster.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TMqttClient;

class TClassStation {
public:
    TClassStation(const Classroom::ClassAddress& address, std::string user, std::string password);
    ~TClassStation();
    TClassStation(const TClassStation&) = delete;
    TClassStation& operator=(const TClassStation&) = delete;

    const Classroom::ClassRoster& Roster() const { return m_roster; }
    bool Connected() const;
    // Why the broker refused the station, once it has.
    const std::string& Refusal() const { return m_refusal; }

    // Gives the class a plan, retained at the broker, so that every trainee takes it as its plan,
    // also one who joins later. Nothing when the broker is away.
    bool PushPlan(const SurveyRules::SurveyPlan& plan);

    // Writes each trainee's exercise into folder as <name>.lovremina, whole or not at all; the files
    // written, and for each that could not be, a line saying why.
    struct Collected {
        std::vector<std::string> files;
        std::vector<std::string> problems;
    };
    Collected Collect(const std::string& folder) const;

    // Something in the copy changed: at most this often, for a view to redraw.
    std::function<void()> OnChanged;

private:
    void Received(const std::string& topic, const std::string& payload);
    void AskForTails();

    Classroom::ClassAddress m_address;
    Classroom::ClassRoster m_roster;
    std::unique_ptr<TMqttClient> m_client;
    std::string m_refusal;
    std::map<std::string, std::int64_t> m_tailAskedAt; // when each trainee was last asked for its tail
    struct Clocks;
    std::unique_ptr<Clocks> m_clocks;
};

// The milliseconds of a steady clock, which the copy's times are read on.
std::int64_t StationClockMs();
