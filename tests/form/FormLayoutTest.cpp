// The z-order that a form gives its controls from their tab order, without windows.
#include "form/FormLayout.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace
{

struct ZOrderRow
{
    const char* name;
    std::vector<int> tabOrders;        // in definition order; -1 for no tab stop
    std::vector<std::size_t> expected; // definition indices, top of the z-order first
};

TEST(FormLayout, ZOrderFollowsTheTabOrderWithEachLabelBeforeItsBox)
{
    const ZOrderRow rows[] = {
        {"no controls", {}, {}},
        {"one tab stop", {0}, {0}},
        {"tab stops in definition order", {0, 1, 2}, {0, 1, 2}},
        {"tab stops in reverse order", {2, 1, 0}, {2, 1, 0}},
        {"equal tab orders keep definition order", {1, 0, 1, 0}, {1, 3, 0, 2}},
        {"a label goes with the box after it", {-1, 1, -1, 0}, {2, 3, 0, 1}},
        {"labels in a row go with the next box", {-1, -1, 0}, {0, 1, 2}},
        {"a label after the last box goes to the end", {1, -1, 0, -1}, {1, 2, 0, 3}},
        {"only labels keep definition order", {-1, -1, -1}, {0, 1, 2}},
        {"the posting dialog", {-1, 0, -1, 1, 2, 3}, {0, 1, 2, 3, 4, 5}},
    };
    for (const ZOrderRow& row : rows)
    {
        EXPECT_EQ(pellwick::zOrderFromTabOrder(row.tabOrders), row.expected) << row.name;
    }
}

} // namespace
