#pragma once

// The exercise as data: every input that shaped it, in order, with the values the operations read,
// and every depth the generator gave. Running the same operations over a journal gives the same
// exercise, bit for bit, so saving, reopening, replay and assessment can all start from it.
//
// Depths are kept as drawn rather than as a seed. The generator is the process's: it is seeded once,
// other windows and tests draw from it too, and an exercise starts wherever its sequence happens to
// be, so a seed alone would not say which numbers an exercise got. A depth is one digit, and it rides
// in the event that drew it at no cost.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class JournalKind : std::uint8_t {
    Switch,  // the switch turned: its new state and the dial's value, which the course is taken from
    Dial,    // the dial turned: the switch's state and the dial's new value
    Tick,    // a timer tick: the speed box's value as the tick read it, and a depth if one was laid
    Fix,     // "ОМС": the depth laid at the fix, and the line field's text
    EndLine, // "Конец галса": the line field's text as the end of line read it
};

// One event in 12 bytes: the double (the dial's value or the speed) is kept as its two 32-bit halves
// so the event needs no 8-byte alignment.
struct JournalEvent {
    static constexpr std::uint8_t kNoDepth = 0xFF;

    JournalKind kind = JournalKind::Tick;
    bool checked = false;                   // Switch, Dial: the switch's state
    std::uint8_t depth = kNoDepth;          // Tick, Fix: the depth laid, 0 to 9
    std::uint8_t spare = 0;                 // always 0, so equal events are equal bytes
    std::array<std::uint32_t, 2> payload{}; // Switch, Dial, Tick: a double; Fix, EndLine: a text index

    static JournalEvent Switched(bool checked, double dialValue);
    static JournalEvent DialTurned(bool checked, double dialValue);
    static JournalEvent Ticked(double speed);
    static JournalEvent FixTaken(std::int32_t text);
    static JournalEvent LineEnded(std::int32_t text);

    double Value() const { return std::bit_cast<double>(payload); }
    std::int32_t Text() const { return static_cast<std::int32_t>(payload[0]); }

    friend bool operator==(const JournalEvent&, const JournalEvent&) = default;
};
static_assert(sizeof(JournalEvent) == 12);

class SurveyJournal {
public:
    void Add(const JournalEvent& event);
    // The depth that the newest event laid.
    void SetLastDepth(int depth);
    // Keeps a line field's text and returns its index. A text equal to the newest one kept is kept
    // once: a line's first fix and its end read the same text unless the trainee edits it between.
    std::int32_t AddText(const std::string& text);

    std::size_t Size() const { return m_size; }
    bool Empty() const { return m_size == 0; }
    const JournalEvent& operator[](std::size_t index) const {
        return m_blocks[index / kBlock][index % kBlock];
    }
    const std::string& Text(std::int32_t index) const { return m_texts[static_cast<std::size_t>(index)]; }
    std::size_t TextCount() const { return m_texts.size(); }

    // The heap memory the journal holds now, all of it: the blocks, their index and the texts.
    std::size_t MemoryBytes() const;

    friend bool operator==(const SurveyJournal&, const SurveyJournal&) = default;

private:
    // Events go into blocks of fixed capacity, so a long exercise never holds the up to twice of a
    // vector that doubles, and never copies what it has.
    static constexpr std::size_t kBlock = 4096;

    std::vector<std::vector<JournalEvent>> m_blocks;
    std::size_t m_size = 0;
    std::vector<std::string> m_texts;
};
