#include "ExerciseModel.h"

#include <cmath>

namespace SurveyRules {

namespace {

// Components ignore a turn of 0.0001 degrees or less, and the model keeps what they keep.
float Turned(float current, float angle) {
    return std::fabs(static_cast<double>(angle) - static_cast<double>(current)) <= 0.0001 ? current : angle;
}

PointF Stored(PointD place) {
    return {static_cast<float>(place.x), static_cast<float>(place.y)};
}

class Replayer {
public:
    Replayer(ExerciseModel& model, const SurveyJournal& journal, const TextRules& texts,
             const ExerciseStart& start)
        : m(model), m_journal(journal), m_texts(texts), m_start(start) {}

    void Run(const JournalEvent& event) {
        switch (event.kind) {
        case JournalKind::Switch:
            m.running = event.checked;
            Steer(event.Value());
            break;
        case JournalKind::Dial:
            if (event.checked) {
                Steer(event.Value());
            }
            break;
        case JournalKind::Tick:
            Tick(static_cast<float>(event.Value()), event.depth);
            break;
        case JournalKind::Fix:
            m.line = m_journal.Text(event.Text());
            Fix(event.depth);
            break;
        case JournalKind::EndLine:
            m.line = m_journal.Text(event.Text());
            EndLine();
            break;
        }
    }

    ExerciseModel& m;

private:
    void Steer(double dialValue) {
        const double before = m.u;
        m.u = CourseFromDial(dialValue, m.u);
        m.turnedSinceFix = m.turnedSinceFix || m.u != before;
        m.markerRotation = Turned(m.markerRotation, static_cast<float>(m.u));
    }

    void LayDepth(PointD place, int depth) {
        m.tracing.push_back({ModelItem::Kind::Label, Stored(place), 0, 0, 0, m_texts.floatText(depth)});
    }

    void Tick(float speed, int depth) {
        m.marker = MotionStep(m.marker, m.u, speed);
        if (m.n <= 1) {
            return;
        }
        m.rasst = SoundingDistance({m.marker.x, m.marker.y}, {m.x0, m.y0}) + m.rasst;
        if (SoundingDue(m.rasst, m.sonar)) {
            const PointD place = DepthPlace(m.marker, m_start.sheet);
            LayDepth(place, depth);
            m.x0 = place.x;
            m.y0 = place.y;
            m.rasst = 0;
        }
    }

    void Fix(int depth) {
        m.sonar = true;
        const PointD anchor = DepthPlace(m.marker, m_start.sheet);
        m.x0 = anchor.x;
        m.y0 = anchor.y;
        const PointD corner = MarkerCentre(m.marker, m_start.markerWidth, m_start.markerHeight);
        m.chart.push_back({ModelItem::Kind::Mark, Stored(corner), kFixMarkSize, kFixMarkSize, 0, {}});
        const PointD centre = MarkCentre(corner, kFixMarkSize);
        m.X = centre.x;
        m.Y = centre.y;
        m.fixesX.push_back(m_texts.floatText(m.X));
        m.fixesY.push_back(m_texts.floatText(m.Y));
        m.chart.push_back(
            {ModelItem::Kind::Label, Stored({m.X + kNumberOffset, m.Y}), 0, 0, 0, m_texts.intText(m.n)});
        LayDepth(anchor, depth);
        if (m.n == 1) {
            m.chart.push_back(
                {ModelItem::Kind::Label, Stored({m.X, m.Y + kCaptionOffset}), 0, 0, 0, "г= " + m.line});
        } else {
            const std::size_t count = m.fixesX.size();
            m.x1 = m_texts.readFloat(m.fixesX[count - 2]);
            m.y1 = m_texts.readFloat(m.fixesY[count - 2]);
            const float rotation =
                Turned(0, TrackRotation({m.X, m.Y}, {m.x1, m.y1}, m.markerRotation, m.turnedSinceFix));
            m.chart.push_back({ModelItem::Kind::Track,
                               Stored({m.X, m.Y}),
                               1,
                               TrackLength({m.X, m.Y}, {m.x1, m.y1}),
                               rotation,
                               {}});
        }
        m.n = WrappingIncrement(m.n);
        m.turnedSinceFix = false;
    }

    void EndLine() {
        m.n = 1;
        m.fixesX.clear();
        m.fixesY.clear();
        if (const std::optional<std::int32_t> number = m_texts.readInt(m.line)) {
            m.line = m_texts.intText(WrappingIncrement(*number));
        }
    }

    const SurveyJournal& m_journal;
    const TextRules& m_texts;
    const ExerciseStart& m_start;
};

} // namespace

ExerciseModel StartModel(const ExerciseStart& start) {
    ExerciseModel model;
    model.marker = start.marker;
    model.line = start.line;
    return model;
}

void ReplayRulesFrom(ExerciseModel& model, const SurveyJournal& journal, std::size_t from, std::size_t to,
                     const TextRules& texts, const ExerciseStart& start) {
    Replayer replayer(model, journal, texts, start);
    const std::size_t end = to < journal.Size() ? to : journal.Size();
    for (std::size_t i = from; i < end; ++i) {
        replayer.Run(journal[i]);
    }
}

ExerciseModel ReplayRules(const SurveyJournal& journal, std::size_t count, const TextRules& texts,
                          const ExerciseStart& start) {
    ExerciseModel model = StartModel(start);
    ReplayRulesFrom(model, journal, 0, count, texts, start);
    return model;
}

} // namespace SurveyRules
