// Keeping the exercise in a recovery file as it runs, and offering back one left by a program that
// ended without a normal quit: the keeper's part, between the exercise and RecoveryFile.

#include "SurveyKeeping.h"

#include "CommandBinding.h"
#include "Dispatch.h"
#include "Exception.h"
#include "NativeWidget.h"
#include "RecoveryKeeping.h"
#include "SaveFiles.h"
#include "ScreenFit.h"
#include "SeabedRecord.h"
#include "Survey.h"
#include "TForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

#include <QTimer>

#ifndef LOVREMINA_VERSION
#error "the build sets LOVREMINA_VERSION"
#endif

namespace {

// The longest an event waits in memory before it is written and synced, when no fix or end of line
// makes it durable sooner.
constexpr int kSyncEveryMs = 1000;

std::string Count(std::size_t n, const char* one, const char* few, const char* many) {
    const std::size_t tens = n % 100;
    const std::size_t units = n % 10;
    const char* word = tens >= 11 && tens <= 14   ? many
                       : units == 1               ? one
                       : units >= 2 && units <= 4 ? few
                                                  : many;
    return std::to_string(n) + " " + word;
}

} // namespace

void SurveyKeeping::KeepRecovery(const std::string& folder) {
    m_recoveryFolder = folder;
    m_recovery = std::make_unique<Recovery>(folder);
    Recovery& r = *m_recovery;
    r.timer.setSingleShot(true);
    const auto reportOnce = [this] {
        Recovery& recovery = *m_recovery;
        if (!recovery.writer.Problem().empty() && !recovery.reported) {
            recovery.reported = true;
            ReportError(Exception(recovery.writer.Problem() + ". Упражнение идёт дальше без него."));
        }
    };
    QObject::connect(&r.timer, &QTimer::timeout, NativeWidget(&m_form), [this, reportOnce] {
        DispatchCommand([this, reportOnce] {
            m_recovery->writer.Sync();
            reportOnce();
        });
    });
    m_survey.OnJournaled = [this, reportOnce](const JournalEvent& event) {
        Recovery& recovery = *m_recovery;
        // A fix and an end of line are what a trainee would most miss; an opened exercise is synced
        // once, when the whole of it has replayed.
        const bool durable =
            !m_adopting && (event.kind == JournalKind::Fix || event.kind == JournalKind::EndLine);
        // The file is made at its first event, after the sea bed was chosen, and names it.
        if (recovery.writer.Path().empty()) {
            recovery.writer.SetSeabed(m_seabed ? SeabedText(*m_seabed) : std::string());
        }
        recovery.writer.Follow(m_survey.Journal(), durable);
        if (!recovery.writer.Durable() && !recovery.timer.isActive()) {
            recovery.timer.start(kSyncEveryMs);
        }
        reportOnce();
    };
}

void SurveyKeeping::SyncRecovery() {
    if (m_recovery) {
        m_recovery->writer.Follow(m_survey.Journal(), true);
    }
}

void SurveyKeeping::RecoverySaved() {
    if (m_recovery) {
        m_recovery->writer.Follow(m_survey.Journal(), false);
        m_recovery->writer.Saved();
    }
}

bool SurveyKeeping::RecoveryDurable() const {
    return m_recovery && m_recovery->writer.Durable();
}

std::string SurveyKeeping::RecoveryPath() const {
    return m_recovery ? m_recovery->writer.Path() : std::string();
}

void SurveyKeeping::KeepRecoveryForNextStart() {
    if (m_recovery) {
        m_recovery->writer.Follow(m_survey.Journal(), false);
        m_recovery->writer.Keep();
    }
}

void SurveyKeeping::OfferRecoveryAtStart() {
    if (!m_recovery) {
        return;
    }
    QTimer& soon = m_recovery->offerSoon;
    soon.setSingleShot(true);
    ConnectCommand(&soon, &QTimer::timeout, &soon, [this] { OfferRecovery(); });
    soon.start(0);
}

// The offer is a window beside the trainer's, shown without taking the focus and without blocking it:
// whoever starts the trainer finds it as it always starts, and restores with a click when they wish.
void SurveyKeeping::OfferRecovery() {
    if (!m_recovery || m_recovery->offer) {
        return;
    }
    Recovery& r = *m_recovery;
    for (TOrphanedRecovery& orphan : TOrphanedRecovery::Find(m_recoveryFolder)) {
        TRecoveryReading reading = orphan.Read();
        if (!reading.Problem.empty()) {
            const std::string aside = orphan.SetAside();
            ReportError(Exception("Файл восстановления «" + orphan.Path() +
                                  "» повреждён: " + reading.Problem + ". Он " +
                                  (aside.empty() ? "оставлен на месте" : "отложен в «" + aside + "»") +
                                  ", упражнение из него не восстановлено."));
            continue;
        }
        // Nothing was done, or nothing since the exercise was saved whole: nothing is lost.
        if (!reading.Journal || reading.Journal->Empty() || reading.Saved) {
            orphan.Remove();
            continue;
        }
        r.offered.emplace(std::move(orphan));
        r.offeredJournal = std::move(reading.Journal);
        r.offeredSeabed = std::move(reading.Seabed);
        ShowRecoveryOffer(reading.Started);
        return;
    }
}

void SurveyKeeping::ShowRecoveryOffer(const std::string& started) {
    Recovery& r = *m_recovery;
    const SurveyJournal& journal = *r.offeredJournal;
    std::size_t fixes = 0;
    for (std::size_t i = 0; i < journal.Size(); ++i) {
        fixes += journal[i].kind == JournalKind::Fix ? 1 : 0;
    }
    QWidget* main = NativeWidget(&m_form);
    auto* offer = new QWidget(main, Qt::Window);
    offer->setObjectName(QStringLiteral("RecoveryOffer"));
    offer->setWindowTitle(QStringLiteral("Восстановить упражнение"));
    offer->setAttribute(Qt::WA_ShowWithoutActivating);
    auto* text = new QLabel(
        QString::fromStdString("Программа завершилась, не сохранив упражнение, начатое " + started + " (" +
                               Count(journal.Size(), "действие", "действия", "действий") +
                               ", ОМС: " + std::to_string(fixes) + ").\n\n«Отложить» оставит его в папке «" +
                               m_recoveryFolder + "/kept»."),
        offer);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* restore = new QPushButton(QStringLiteral("Восстановить"), offer);
    restore->setObjectName(QStringLiteral("Restore"));
    auto* aside = new QPushButton(QStringLiteral("Отложить"), offer);
    aside->setObjectName(QStringLiteral("SetAside"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(restore);
    buttons->addWidget(aside);
    auto* layout = new QVBoxLayout(offer);
    layout->addWidget(text);
    layout->addLayout(buttons);
    offer->setMinimumWidth(360);
    r.offer.reset(offer);
    ConnectCommand(restore, &QPushButton::clicked, offer, [this] { RestoreOffered(); });
    ConnectCommand(aside, &QPushButton::clicked, offer, [this] {
        Recovery& recovery = *m_recovery;
        recovery.offered->SetAside();
        CloseRecoveryOffer();
    });
    // Beside the window, on the side with room, rather than over it.
    offer->adjustSize();
    const QRect frame = main->frameGeometry();
    const QRect screen = main->screen() ? main->screen()->availableGeometry() : QRect();
    QPoint at(frame.right() + 12, frame.top());
    if (screen.isValid() && at.x() + offer->width() > screen.right()) {
        at.setX(std::max(screen.left(), frame.left() - offer->width() - 12));
    }
    offer->move(at);
    FitOnScreen(offer);
    offer->show();
    FitOnScreen(offer);
}

void SurveyKeeping::RestoreOffered() {
    Recovery& r = *m_recovery;
    if (!m_survey.Journal().Empty() && m_survey.Journal().Size() != m_savedEvents &&
        !m_dialogs->ConfirmYesNo(NativeWidget(&m_form), "Восстановить упражнение",
                                 "В этом упражнении есть несохранённые действия. Восстановить прежнее и "
                                 "оставить их несохранёнными?")) {
        return;
    }
    // Taken out first: opening another exercise into this window starts a recovery of its own.
    TOrphanedRecovery orphan = std::move(*r.offered);
    const SurveyJournal journal = std::move(*r.offeredJournal);
    // It goes on sounding the bed it was sounding.
    std::optional<SurveyRules::SeabedChoice> seabed = std::move(r.offeredSeabed);
    CloseRecoveryOffer();
    if (m_survey.Journal().Empty()) {
        SoundSeabed(std::move(seabed));
        Adopt(journal);
    } else if (OnOpened) {
        OnOpened({journal, std::nullopt, std::nullopt, std::nullopt, std::move(seabed)});
    }
    // The exercise lives on in this program's own recovery file, already synced, so the old one goes.
    orphan.Remove();
}

void SurveyKeeping::CloseRecoveryOffer() {
    Recovery& r = *m_recovery;
    if (r.offer) {
        r.offer->hide();
        r.offer.release()->deleteLater();
    }
    r.offered.reset();
    r.offeredJournal.reset();
    r.offeredSeabed.reset();
}

QWidget* SurveyKeeping::RecoveryOffer() const {
    return m_recovery ? m_recovery->offer.get() : nullptr;
}
