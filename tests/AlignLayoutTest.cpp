// The alignment layout as a pure function: where each aligned child goes in its parent.

#include "AlignLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One case: a parent of the given size, its children in the order of their creation, and the
// result expected. The text is printed when the case fails.
struct Row {
    std::string what;
    float width, height;
    std::vector<TAlignedChild> children;
    std::vector<TPlacement> placed; // in the order the layout places them
};

// Puts the margins last so that most rows can leave them out; TAlignedChild itself takes them
// second.
TAlignedChild Child(TAlignLayout align, float x, float y, float w, float h, TBounds margins = {}) {
    return {align, margins, {x, y}, w, h};
}

} // namespace

TEST(AlignLayout, PlacesEachAlignedChild) {
    using A = TAlignLayout;
    // Each placement is the child's index in its row, then x, y, width and height. In the first
    // row the client gets 530 - 41 - 48 = 441 of height; the sheet's margins leave 525 - 200 = 325
    // by 415 - 200 = 215; the right column starts at 200 - 30 - 5 = 165. A child with no alignment
    // gets no placement at all.
    const std::vector<Row> rows = {
        {"the window: two bars stack from the top in the order of their y, the tabs fill the rest",
         525,
         530,
         {Child(A::Client, 0, 89, 525, 441), Child(A::Top, 0, 41, 525, 48), Child(A::MostTop, 0, 0, 525, 41)},
         {{2, 0, 0, 525, 41}, {1, 0, 41, 525, 48}, {0, 0, 89, 525, 441}}},
        {"a bar: left-aligned controls line up in the order of their x, not of their creation",
         525,
         48,
         {Child(A::Left, 0, 0, 78, 48), Child(A::Left, 277, 0, 48, 48), Child(A::Left, 78, 0, 100, 48),
          Child(A::Left, 242, 0, 35, 48), Child(A::Left, 178, 0, 64, 48)},
         {{0, 0, 0, 78, 48},
          {2, 78, 0, 100, 48},
          {4, 178, 0, 64, 48},
          {3, 242, 0, 35, 48},
          {1, 277, 0, 48, 48}}},
        {"the sheet keeps its margins on every side",
         525,
         415,
         {Child(A::Client, 0, 0, 120, 100, {100, 100, 100, 100})},
         {{0, 100, 100, 325, 215}}},
        {"a bottom bar takes the full width before a right column takes what is left of the height",
         200,
         100,
         {Child(A::Right, 0, 0, 30, 10, {0, 0, 5, 0}), Child(A::Bottom, 0, 0, 10, 20)},
         {{1, 0, 80, 200, 20}, {0, 165, 0, 30, 80}}},
        {"controls that are not aligned stay where they are",
         300,
         300,
         {Child(A::None, 96, 360, 25, 65), Child(A::Client, 0, 0, 10, 10)},
         {{1, 0, 0, 300, 300}}},
        {"a parent too small for its bars leaves the client a negative height, which SetBounds makes 0",
         100,
         50,
         {Child(A::Top, 0, 0, 100, 41), Child(A::Top, 0, 41, 100, 48), Child(A::Client, 0, 0, 10, 10)},
         {{0, 0, 0, 100, 41}, {1, 0, 41, 100, 48}, {2, 0, 89, 100, -39}}},
    };
    for (const Row& row : rows) {
        // The vectors are compared whole, so a right place in the wrong order fails too. EXPECT
        // lets the remaining rows run after a failure.
        EXPECT_EQ(AlignLayout(row.width, row.height, row.children), row.placed) << row.what;
    }
}
