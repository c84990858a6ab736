/*
 * Keeps drawable items as parallel arrays of kind, position and ref instead of one object each.
 * The kind decides which table the ref points into: sizes for circles, tracks for lines, texts for
 * labels. Equal circle sizes and equal texts share one entry, while each line gets its own. The
 * adders store the shape data first and then append the item through Add; the getters follow the
 * ref back, without checking the index they are given.
 */
#include "TItemStore.h"

#include "TShape.h"

#include <algorithm>
#include <cmath>

float TItemStore::Width(std::size_t i) const {
    switch (m_kinds[i]) {
    case TItemKind::Circle:
        return m_sizes[m_refs[i]].width;
    case TItemKind::Line:
        return m_tracks[m_refs[i]].width;
    case TItemKind::Label:
        break;
    }
    return LabelWidth;
}

float TItemStore::Height(std::size_t i) const {
    switch (m_kinds[i]) {
    case TItemKind::Circle:
        return m_sizes[m_refs[i]].height;
    case TItemKind::Line:
        return m_tracks[m_refs[i]].height;
    case TItemKind::Label:
        break;
    }
    return LabelHeight;
}

float TItemStore::RotationAngle(std::size_t i) const {
    return m_kinds[i] == TItemKind::Line ? m_tracks[m_refs[i]].rotation : 0.0f;
}

// The result is a reference, so kinds without a text share one static empty string that outlives
// the call.
const std::string& TItemStore::Text(std::size_t i) const {
    static const std::string none;
    return m_kinds[i] == TItemKind::Label ? m_texts[m_refs[i]] : none;
}

TItem TItemStore::At(std::size_t i) const {
    return {Kind(i), Position(i), Width(i), Height(i), RotationAngle(i), Text(i)};
}

// The three arrays must grow together, as one index names the same item in all of them.
std::size_t TItemStore::Add(TItemKind kind, TPointF position, std::uint32_t ref) {
    m_kinds.push_back(kind);
    m_positions.push_back(position);
    m_refs.push_back(ref);
    ++m_counts[std::size_t(kind)];
    return m_kinds.size() - 1;
}

std::size_t TItemStore::AddCircle(TPointF position, float width, float height) {
    // Clamped before the search, so widths of -3 and 0 find the same entry.
    const Size2 size{std::max(width, 0.0f), std::max(height, 0.0f)};
    auto it = std::find(m_sizes.begin(), m_sizes.end(), size);
    if (it == m_sizes.end()) {
        m_sizes.push_back(size);
        it = m_sizes.end() - 1;
    }
    return Add(TItemKind::Circle, position, std::uint32_t(it - m_sizes.begin()));
}

std::size_t TItemStore::AddLabel(TPointF position, const std::string& text) {
    // The size is taken before the push, so it is the slot the new text will get: with two texts
    // stored, a third gets 2, and repeating the first returns 0 and stores nothing.
    const auto [it, added] = m_textIndex.try_emplace(text, std::uint32_t(m_texts.size()));
    if (added) {
        m_texts.push_back(text);
    }
    return Add(TItemKind::Label, position, it->second);
}

std::size_t TItemStore::AddLine(TPointF position, float rotationAngle, float width, float height) {
    // An angle this small becomes exactly 0, so LocalTransform, which compares with 0, leaves out
    // the rotation.
    if (std::fabs(double(rotationAngle)) <= 0.0001) {
        rotationAngle = 0;
    }
    m_tracks.push_back({rotationAngle, std::max(width, 0.0f), std::max(height, 0.0f)});
    return Add(TItemKind::Line, position, std::uint32_t(m_tracks.size() - 1));
}

TRectF TItemStore::PaintRect(std::size_t i) const {
    const TRectF box{0, 0, Width(i), Height(i)};
    // A line's stroke reaches its thickness beyond the box; the others paint within a unit of it.
    return m_kinds[i] == TItemKind::Line ? box.Inflated(TShape::StrokeThickness() + 1) : box.Inflated(1);
}

// Composed step by step as a control's own transform is, with the rotation centre at the top left
// corner where lines turn, so that an item lands on the very pixels its control would have.
TTransform TItemStore::LocalTransform(std::size_t i) const {
    const TPointF p = m_positions[i];
    TTransform t = TTransform::Translation(p.X, p.Y);
    const float angle = RotationAngle(i);
    if (angle != 0) {
        t = t * TTransform::Translation(0, 0) * TTransform::Rotation(angle) *
            TTransform::Translation(-0.0, -0.0);
    }
    return t;
}
