/*
 * Packs each input of an exercise into a small event and appends it to blocks that are read back
 * by index. Survey::Run adds an event before applying it, so a depth drawn meanwhile lands in that
 * event through SetLastDepth. Line texts are kept apart, and AddText must supply the index before
 * the event that carries it is built.
 */
#include "SurveyJournal.h"

namespace {

JournalEvent WithValue(JournalKind kind, bool checked, double value) {
    JournalEvent event;
    event.kind = kind;
    event.checked = checked;
    event.payload = std::bit_cast<std::array<std::uint32_t, 2>>(value);
    return event;
}

JournalEvent WithText(JournalKind kind, std::int32_t text) {
    JournalEvent event;
    event.kind = kind;
    event.payload = {static_cast<std::uint32_t>(text), 0};
    return event;
}

} // namespace

JournalEvent JournalEvent::Switched(bool checked, double dialValue) {
    return WithValue(JournalKind::Switch, checked, dialValue);
}

JournalEvent JournalEvent::DialTurned(bool checked, double dialValue) {
    return WithValue(JournalKind::Dial, checked, dialValue);
}

JournalEvent JournalEvent::Ticked(double speed) {
    return WithValue(JournalKind::Tick, false, speed);
}

JournalEvent JournalEvent::FixTaken(std::int32_t text) {
    return WithText(JournalKind::Fix, text);
}

JournalEvent JournalEvent::LineEnded(std::int32_t text) {
    return WithText(JournalKind::EndLine, text);
}

void SurveyJournal::Add(const JournalEvent& event) {
    // True at sizes 0, 4096 and 8192: the event with index 4096 opens block 1 at slot 0, where
    // operator[] looks for it.
    if (m_size % kBlock == 0) {
        m_blocks.emplace_back().reserve(kBlock);
    }
    m_blocks.back().push_back(event);
    ++m_size;
}

// Needs at least one event in the journal, since it writes straight into the last one.
void SurveyJournal::SetLastDepth(int depth) {
    m_blocks.back().back().depth = static_cast<std::uint8_t>(depth);
}

std::int32_t SurveyJournal::AddText(const std::string& text) {
    // Only the newest text is compared, so "7", "8", "7" get the indexes 0, 1 and 2.
    if (m_texts.empty() || m_texts.back() != text) {
        m_texts.push_back(text);
    }
    return static_cast<std::int32_t>(m_texts.size() - 1);
}

std::size_t SurveyJournal::MemoryBytes() const {
    std::size_t bytes = m_blocks.capacity() * sizeof(std::vector<JournalEvent>);
    for (const auto& block : m_blocks) {
        bytes += block.capacity() * sizeof(JournalEvent);
    }
    bytes += m_texts.capacity() * sizeof(std::string);
    for (const std::string& text : m_texts) {
        // Short texts live inside the string object itself.
        bytes += text.capacity() > std::string().capacity() ? text.capacity() + 1 : 0;
    }
    return bytes;
}
