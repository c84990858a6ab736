/*
 * Lays out aligned children by cutting strips off the edges of a shrinking free rectangle. The
 * passes run in a fixed order, MostTop, Top, Bottom, Left, Right, so bars span the full width and
 * columns share the height left between them; Client takes what remains. Children with no
 * alignment get no placement, and the results come in placing order, each carrying its child's
 * index.
 */
#include "AlignLayout.h"

#include <algorithm>

std::vector<TPlacement> AlignLayout(float width, float height, const std::vector<TAlignedChild>& children) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (children[i].Align != TAlignLayout::None) {
            order.push_back(i);
        }
    }
    // Bars and columns keep their design order: top-aligned controls stack by their y, left-aligned
    // ones line up by their x.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return children[a].Position.Y < children[b].Position.Y;
    });

    std::vector<TPlacement> placed;
    TRectF free{0, 0, width, height};
    const auto place = [&](TAlignLayout kind) {
        for (const std::size_t i : order) {
            const TAlignedChild& c = children[i];
            if (c.Align != kind) {
                continue;
            }
            const TBounds m = c.Margins;
            const float w = c.Width;
            const float h = c.Height;
            TPlacement p{i, 0, 0, w, h};
            switch (kind) {
            case TAlignLayout::MostTop:
            case TAlignLayout::Top:
                p = {i, free.Left + m.Left, free.Top + m.Top, free.Width() - m.Left - m.Right, h};
                // In a free area starting at 0, a height of 20 with margins 2 above and 3 below
                // puts the child at 2 and moves the edge to 25.
                free.Top += h + m.Top + m.Bottom;
                break;
            case TAlignLayout::Bottom:
                // Stacks upwards: from an edge at 80, a height of 10 with margins of 1 gives 69,
                // and the edge moves to 68.
                p = {i, free.Left + m.Left, free.Bottom - m.Bottom - h, free.Width() - m.Left - m.Right, h};
                free.Bottom -= h + m.Top + m.Bottom;
                break;
            case TAlignLayout::Left:
                p = {i, free.Left + m.Left, free.Top + m.Top, w, free.Height() - m.Top - m.Bottom};
                free.Left += w + m.Left + m.Right;
                break;
            case TAlignLayout::Right:
                p = {i, free.Right - m.Right - w, free.Top + m.Top, w, free.Height() - m.Top - m.Bottom};
                free.Right -= w + m.Left + m.Right;
                break;
            case TAlignLayout::Client:
                // The free area isn't reduced here, so several Client children share the same
                // space.
                p = {i, free.Left + m.Left, free.Top + m.Top, free.Width() - m.Left - m.Right,
                     free.Height() - m.Top - m.Bottom};
                break;
            case TAlignLayout::None:
                break;
            }
            placed.push_back(p);
        }
    };
    place(TAlignLayout::MostTop);
    place(TAlignLayout::Top);
    place(TAlignLayout::Bottom);
    // Must wait until the bars are placed, as they need the order by y. Being stable, it keeps
    // that order among columns with equal x.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return children[a].Position.X < children[b].Position.X;
    });
    place(TAlignLayout::Left);
    place(TAlignLayout::Right);
    place(TAlignLayout::Client);
    return placed;
}
