#pragma once

#include "Geometry.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// What a plotted item is drawn as: the circle, the label and the line of the controls of those names,
// with their default look.
enum class TItemKind : std::uint8_t { Circle, Label, Line };

// One plotted item as a value: what a control of its kind would hold. A label keeps the size every
// label is made with; a circle and a line keep theirs.
struct TItem {
    TItemKind Kind = TItemKind::Label;
    TPointF Position;
    float Width = 0;
    float Height = 0;
    float RotationAngle = 0; // a line's only, about its top left corner
    std::string Text;        // a label's only
    friend bool operator==(const TItem&, const TItem&) = default;
};

// The items a panel has plotted, in the order they were plotted, kept as arrays rather than as one
// control each: a long exercise plots millions, and they never change or leave once plotted. Each
// item takes its kind, its position and an index into the table of its kind (the shared texts, the
// few sizes of circles, a line's own rotation and length), so an item costs about 13 bytes.
class TItemStore {
public:
    static constexpr float LabelWidth = 120; // the size a label is made with
    static constexpr float LabelHeight = 17;

    std::size_t Size() const { return m_kinds.size(); }
    bool Empty() const { return m_kinds.empty(); }
    std::size_t Count(TItemKind kind) const { return m_counts[std::size_t(kind)]; }

    TItemKind Kind(std::size_t i) const { return m_kinds[i]; }
    TPointF Position(std::size_t i) const { return m_positions[i]; }
    float Width(std::size_t i) const;
    float Height(std::size_t i) const;
    float RotationAngle(std::size_t i) const;
    // A label's text; empty for the other kinds.
    const std::string& Text(std::size_t i) const;
    TItem At(std::size_t i) const;

    // Each returns the new item's index. Sizes below zero count as zero, and a line turned by 0.0001
    // degrees or less is not turned, as the controls' setters have it.
    std::size_t AddCircle(TPointF position, float width, float height);
    std::size_t AddLabel(TPointF position, const std::string& text);
    std::size_t AddLine(TPointF position, float rotationAngle, float width, float height);

    // Where an item may paint in its own coordinates, and how its own coordinates map to the panel's.
    TRectF PaintRect(std::size_t i) const;
    TTransform LocalTransform(std::size_t i) const;

private:
    struct Size2 {
        float width, height;
        friend bool operator==(Size2, Size2) = default;
    };
    struct Track {
        float rotation, width, height;
    };
    std::size_t Add(TItemKind kind, TPointF position, std::uint32_t ref);

    std::vector<TItemKind> m_kinds;
    std::vector<TPointF> m_positions;
    std::vector<std::uint32_t> m_refs; // a label's text, a circle's size, a line's track
    std::vector<std::string> m_texts;
    std::unordered_map<std::string, std::uint32_t> m_textIndex;
    std::vector<Size2> m_sizes; // few: a search is cheaper than a map
    std::vector<Track> m_tracks;
    std::size_t m_counts[3] = {0, 0, 0};
};
