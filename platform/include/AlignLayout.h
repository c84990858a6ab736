#pragma once

#include "Geometry.h"

#include <cstddef>
#include <vector>

enum class TAlignLayout : unsigned char { None, MostTop, Top, Left, Right, Bottom, Client };

// One child as the alignment layout sees it: how it is aligned, its margins, and its box as it stands
// (its design place before the first layout).
struct TAlignedChild {
    TAlignLayout Align = TAlignLayout::None;
    TBounds Margins;
    TPointF Position;
    float Width = 0;
    float Height = 0;
};

struct TPlacement {
    std::size_t Child = 0; // index into the children given
    float X = 0;
    float Y = 0;
    float Width = 0;
    float Height = 0;
    friend bool operator==(const TPlacement&, const TPlacement&) = default;
};

// Where the alignment layout puts the aligned children of a parent of the given size, in the order it
// places them: top-aligned ones stack down from the top in the order of their y, bottom-aligned ones up
// from the bottom, then left-aligned ones line up from the left in the order of their x, right-aligned
// ones from the right, and a client-aligned one takes what is left. Each keeps its margins; a child
// aligned to a side keeps its extent across that side and takes the free extent along it.
std::vector<TPlacement> AlignLayout(float width, float height, const std::vector<TAlignedChild>& children);
