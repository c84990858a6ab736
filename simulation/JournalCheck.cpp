#include "JournalCheck.h"

namespace SurveyRules {

std::optional<JournalFault> FirstFault(const SurveyJournal& journal, const ExerciseStart& start) {
    // The switch's state as the events saw it: a dial event reads it as well, so after a reopened
    // exercise stopped its vessel the next dial event says so.
    bool running = false;
    bool sonar = false;
    std::int32_t n = 1;
    double u = 0;
    double rasst = 0;
    PointD anchor{0, 0};
    PointF marker = start.marker;
    const auto fault = [](std::size_t i, JournalFault::Kind kind) { return JournalFault{i, kind}; };
    for (std::size_t i = 0; i < journal.Size(); ++i) {
        const JournalEvent& event = journal[i];
        bool laysDepth = false;
        switch (event.kind) {
        case JournalKind::Switch:
            running = event.checked;
            u = CourseFromDial(event.Value(), u);
            break;
        case JournalKind::Dial:
            running = event.checked;
            if (event.checked) {
                u = CourseFromDial(event.Value(), u);
            }
            break;
        case JournalKind::Tick:
            if (!running) {
                return fault(i, JournalFault::Kind::TickWhileStopped);
            }
            marker = MotionStep(marker, u, static_cast<float>(event.Value()));
            if (n > 1) {
                rasst = SoundingDistance({marker.x, marker.y}, anchor) + rasst;
                if (SoundingDue(rasst, sonar)) {
                    laysDepth = true;
                    anchor = DepthPlace(marker, start.sheet);
                    rasst = 0;
                }
            }
            break;
        case JournalKind::Fix:
            laysDepth = true;
            sonar = true;
            anchor = DepthPlace(marker, start.sheet);
            n = WrappingIncrement(n);
            break;
        case JournalKind::EndLine:
            n = 1;
            break;
        }
        const bool hasDepth = event.depth != JournalEvent::kNoDepth;
        if (laysDepth && !hasDepth) {
            return fault(i, JournalFault::Kind::MissingDepth);
        }
        if (!laysDepth && hasDepth) {
            return fault(i, JournalFault::Kind::StrayDepth);
        }
    }
    return std::nullopt;
}

} // namespace SurveyRules
