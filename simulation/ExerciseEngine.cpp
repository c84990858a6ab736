/*
 * Applies journal events one at a time to the plain exercise model and reports what each changed.
 * ApplyEvent dispatches on the event's kind to helpers that steer, move the marker, lay a fix or
 * end a line, all mutating the same model, so events must come in journal order. Depths come from
 * the caller's DepthSource and number texts from its TextRules, so the same steps serve different
 * sources and formats. A fix arms the soundings that later ticks lay, and an end of line puts the
 * fix count and lists back to their start.
 */
#include "ExerciseEngine.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace SurveyRules {

namespace {

// Components ignore a turn of 0.0001 degrees or less, and the model keeps what they keep.
float Turned(float current, float angle) {
    return std::fabs(static_cast<double>(angle) - static_cast<double>(current)) <= 0.0001 ? current : angle;
}

// Items hold floats, while the model's own X, Y, x0 and y0 are filled from the unrounded doubles.
PointF Stored(PointD place) {
    return {static_cast<float>(place.x), static_cast<float>(place.y)};
}

// The exact comparison marks even a tiny course change as a turn, though Turned may leave the
// marker's rotation alone. Once set, turnedSinceFix stays set until the next fix clears it, even
// if the course comes back.
void Steer(ExerciseModel& m, double dialValue, const char* readout, const TextRules& texts,
           ExerciseChange& change) {
    const double before = m.u;
    m.u = CourseFromDial(dialValue, m.u);
    m.turnedSinceFix = m.turnedSinceFix || m.u != before;
    m.markerRotation = Turned(m.markerRotation, static_cast<float>(m.u));
    m.course = readout + texts.courseText(m.u);
    change.steered = true;
}

// Asks the source for exactly one depth per label, which KeptDepth relies on. The place is passed
// on unrounded, only the label being narrowed.
void LayDepth(ExerciseModel& m, PointD place, DepthSource& depths, const TextRules& texts) {
    m.tracing.push_back(
        {ModelItem::Kind::Label, Stored(place), 0, 0, 0, texts.floatText(depths.NextDepth(place, m.ticks))});
}

void Tick(ExerciseModel& m, float speed, DepthSource& depths, const TextRules& texts,
          const ExerciseStart& start, ExerciseChange& change) {
    // Time advances first, so a sounding laid on the exercise's first counted tick is dated 1, not
    // 0.
    ++m.ticks;
    m.marker = MotionStep(m.marker, m.u, speed);
    change.moved = true;
    // n is the number the next fix will get, so 1 means the line has no fix yet: the vessel moves
    // but lays nothing.
    if (m.n <= 1) {
        return;
    }
    // The anchor is in tracing coordinates and the marker in chart coordinates, so every distance
    // carries the sheet's offset; with the sheet at its place that makes a sounding come on every
    // third tick.
    m.rasst = SoundingDistance({m.marker.x, m.marker.y}, {m.x0, m.y0}) + m.rasst;
    // rasst sums the distance to the anchor at each tick, not the step since the last tick:
    // distances of 1, 2 and 3 would bring it from 0 to 6.
    if (SoundingDue(m.rasst, m.sonar)) {
        const PointD place = DepthPlace(m.marker, start.sheet);
        LayDepth(m, place, depths, texts);
        // The sounding becomes the new anchor and the sum restarts, so the next one is measured
        // from here.
        m.x0 = place.x;
        m.y0 = place.y;
        m.rasst = 0;
        change.sounded = true;
    }
}

void Fix(ExerciseModel& m, DepthSource& depths, const TextRules& texts, const ExerciseStart& start,
         ExerciseChange& change) {
    m.sonar = true;
    const PointD anchor = DepthPlace(m.marker, start.sheet);
    m.x0 = anchor.x;
    m.y0 = anchor.y;
    // The mark's corner goes on the marker's centre, so the fix centre lies half a mark further on.
    const PointD corner = MarkerCentre(m.marker, start.markerWidth, start.markerHeight);
    m.chart.push_back({ModelItem::Kind::Mark, Stored(corner), kFixMarkSize, kFixMarkSize, 0, {}});
    const PointD centre = MarkCentre(corner, kFixMarkSize);
    m.X = centre.x;
    m.Y = centre.y;
    m.fixesX.push_back(texts.floatText(m.X));
    m.fixesY.push_back(texts.floatText(m.Y));
    m.chart.push_back(
        {ModelItem::Kind::Label, Stored({m.X + kNumberOffset, m.Y}), 0, 0, 0, texts.intText(m.n)});
    // This depth belongs to the fix, so sounded stays false; that flag is kept for soundings laid
    // by a tick.
    LayDepth(m, anchor, depths, texts);
    change.fixNumber = m.n;
    if (m.n == 1) {
        m.chart.push_back(
            {ModelItem::Kind::Label, Stored({m.X, m.Y + kCaptionOffset}), 0, 0, 0, "г= " + m.line});
        change.captioned = true;
    } else {
        // The previous fix comes back from its text, as the lists keep it.
        const std::size_t count = m.fixesX.size();
        // The current fix is already in the lists, so the previous one is at count - 2: index 0 at
        // the second fix. The entry exists because EndLine clears the lists whenever it sets n
        // back to 1.
        m.x1 = texts.readFloat(m.fixesX[count - 2]);
        m.y1 = texts.readFloat(m.fixesY[count - 2]);
        // The track joins the two fixes even when the course changed between them.
        const float rotation =
            Turned(0, TrackRotation({m.X, m.Y}, {m.x1, m.y1}, m.markerRotation, m.turnedSinceFix));
        m.chart.push_back({ModelItem::Kind::Track,
                           Stored({m.X, m.Y}),
                           1,
                           TrackLength({m.X, m.Y}, {m.x1, m.y1}),
                           rotation,
                           {}});
    }
    // Stepped only now, since the label, the change and the first-fix test above need this fix's
    // own number. The turn flag likewise is cleared after the track's rotation has read it.
    m.n = WrappingIncrement(m.n);
    m.turnedSinceFix = false;
    change.fixAdded = true;
}

void EndLine(ExerciseModel& m, const TextRules& texts, ExerciseChange& change) {
    m.n = 1;
    m.fixesX.clear();
    m.fixesY.clear();
    change.listsCleared = true;
    // With PlainTexts "12" becomes "13" and "007" becomes "8", since the number is written anew;
    // "A7" stays as it is.
    if (const std::optional<std::int32_t> number = texts.readInt(m.line)) {
        m.line = texts.intText(WrappingIncrement(*number));
        change.lineRewritten = true;
    } else {
        change.lineUnread = true;
    }
}

} // namespace

int KeptDepth::NextDepth(PointD /*at*/, std::int64_t /*ticks*/) {
    // One object serves one event, and an event lays at most one sounding, so a second request is
    // refused just like a missing depth.
    if (m_asked || m_depth == JournalEvent::kNoDepth) {
        throw std::logic_error("the journal holds no depth for a sounding its replay lays");
    }
    m_asked = true;
    return m_depth;
}

ExerciseChange ApplyEvent(ExerciseModel& m, const JournalEvent& event, const std::string& line,
                          DepthSource& depths, const TextRules& texts, const ExerciseStart& start) {
    ExerciseChange change;
    // Taken before anything is laid; an event that lays nothing leaves these equal to the sizes,
    // an empty range.
    change.chartFrom = m.chart.size();
    change.tracingFrom = m.tracing.size();
    switch (event.kind) {
    case JournalKind::Switch:
        m.running = event.checked;
        change.runningSet = true;
        Steer(m, event.Value(), "Курс=", texts, change);
        break;
    case JournalKind::Dial:
        // The switch as the dial event read it: the same as before, unless a reopened exercise was
        // stopped without an event of its own.
        change.runningSet = m.running != event.checked;
        m.running = event.checked;
        // With the switch off the dial leaves course and readout alone, whereas a switch event
        // steers in either position.
        if (event.checked) {
            Steer(m, event.Value(), "Курс= ", texts, change);
        }
        break;
    case JournalKind::Tick:
        Tick(m, static_cast<float>(event.Value()), depths, texts, start, change);
        break;
    case JournalKind::Fix:
        // Set before Fix runs, because the caption of a line's first fix is built from it.
        m.line = line;
        Fix(m, depths, texts, start, change);
        break;
    case JournalKind::EndLine:
        m.line = line;
        EndLine(m, texts, change);
        break;
    }
    return change;
}

const std::string& LineText(const SurveyJournal& journal, const JournalEvent& event) {
    // Static, so the returned reference stays valid after the call.
    static const std::string none;
    const bool carriesLine = event.kind == JournalKind::Fix || event.kind == JournalKind::EndLine;
    return carriesLine ? journal.Text(event.Text()) : none;
}

TextRules PlainTexts() {
    TextRules texts;
    texts.floatText = [](double v) {
        char text[64];
        // Fifteen digits do not carry every double back unchanged: 0.1 + 0.2 is written as 0.3, so
        // a fix read from its text can differ slightly from the one computed.
        std::snprintf(text, sizeof text, "%.15g", v);
        return std::string(text);
    };
    texts.readFloat = [](const std::string& s) { return std::strtod(s.c_str(), nullptr); };
    texts.intText = [](std::int32_t v) { return std::to_string(v); };
    texts.readInt = [](const std::string& s) -> std::optional<std::int32_t> {
        char* end = nullptr;
        // strtol sets errno only on failure, so an old value must be cleared first.
        errno = 0;
        const long v = std::strtol(s.c_str(), &end, 10);
        // The whole text must be used up: "5 " is refused, though strtol skips leading spaces. The
        // limits matter where long is wider than 32 bits.
        if (s.empty() || *end != '\0' || errno != 0 || v < std::numeric_limits<std::int32_t>::min() ||
            v > std::numeric_limits<std::int32_t>::max()) {
            return std::nullopt;
        }
        return static_cast<std::int32_t>(v);
    };
    texts.courseText = [](double v) {
        // The largest double takes 309 digits in this format, plus a sign and the terminator.
        char text[400];
        const double rounded = std::round(v);
        // Rounding first takes halves away from zero, so 2.5 gives "3". The test against 0 also
        // catches negative zero, so -0.4 gives "0" rather than "-0".
        std::snprintf(text, sizeof text, "%.0f", rounded == 0 ? 0.0 : rounded);
        return std::string(text);
    };
    return texts;
}

// The model is built from m_start, not the moved-from parameter, so m_start must stay declared
// before m_model.
ExerciseEngine::ExerciseEngine(TextRules texts, ExerciseStart start)
    : m_texts(std::move(texts)), m_start(std::move(start)), m_model(StartModel(m_start)) {}

} // namespace SurveyRules
