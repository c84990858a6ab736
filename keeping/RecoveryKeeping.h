#pragma once

// The keeper's recovery state, private to the keeping layer.

#include "RecoveryFile.h"
#include "SurveyKeeping.h"

#include <QDateTime>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

#ifndef LOVREMINA_VERSION
#error "the build sets LOVREMINA_VERSION"
#endif

struct SurveyKeeping::Recovery {
    explicit Recovery(const std::string& folder)
        : writer(folder, "lovremina " LOVREMINA_VERSION, Started()) {}

    static std::string Started() {
        const QDateTime now = QDateTime::currentDateTime();
        return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate).toStdString();
    }

    TRecoveryWriter writer;
    QTimer timer;
    QTimer offerSoon;      // the offer waits for the event loop, so the window shows first
    bool reported = false; // a failure is told once: the exercise goes on without the file
    // A file left behind that the offer window offers back, locked while it is offered.
    std::optional<TOrphanedRecovery> offered;
    std::optional<SurveyJournal> offeredJournal;
    std::optional<SurveyRules::SeabedChoice> offeredSeabed;
    std::unique_ptr<QWidget> offer;
};
