/*
 * Checks CompareItems, which orders two items by one ItemSortKey after rounding each value to a
 * whole number, half away from zero. Item sets only the four fields the keys read, and Priced adds
 * a final price. Every case is also run with the items swapped to confirm the order turns round.
 */
#include "core/item_sort.h"

#include <gtest/gtest.h>

#include <string>

namespace quenbo {
namespace {

TTaoBaoData Item(std::int32_t credit, const std::string &price, std::int32_t volume,
                 double cashBack)
{
    TTaoBaoData item;
    item.CreditScore = credit;
    item.Price = price;
    item.Volume = volume;
    item.CashBack = cashBack;
    return item;
}

// An item of this price whose final price is finalPrice.
TTaoBaoData Priced(const std::string &price, const std::string &finalPrice)
{
    // Every key other than price is zero.
    TTaoBaoData item = Item(0, price, 0, 0);
    item.FinalPrice = finalPrice;
    return item;
}

TEST(CompareItems, ComparesTheKeysValueRoundedToWholeNumbers)
{
    const struct {
        const char *name;
        TTaoBaoData a, b;
        ItemSortKey key;
        int order;  // the sign of a against b
    } cases[] = {
        {"lower credit", Item(3, "9", 9, 9), Item(5, "1", 1, 1), ItemSortKey::Credit, -1},
        {"equal sales", Item(1, "1", 7, 1), Item(9, "9", 7, 9), ItemSortKey::Sales, 0},
        {"higher sales", Item(1, "1", 8, 1), Item(9, "9", 7, 9), ItemSortKey::Sales, 1},
        {"prices that round alike", Item(0, "12.4", 0, 0), Item(0, "11.5", 0, 0),
         ItemSortKey::Price, 0},
        {"a half rounds up", Item(0, "12.5", 0, 0), Item(0, "12.4", 0, 0), ItemSortKey::Price, 1},
        {"a price that is no number counts as 0", Item(0, "面议", 0, 0), Item(0, "0.4", 0, 0),
         ItemSortKey::Price, 0},
        {"below a price of 1", Item(0, "面议", 0, 0), Item(0, "1", 0, 0), ItemSortKey::Price, -1},
        {"a lower final price is the one compared", Priced("129", "89"), Priced("100", ""),
         ItemSortKey::Price, -1},
        {"a final price above the price is not", Priced("50", "90"), Priced("60", ""),
         ItemSortKey::Price, -1},
        {"final prices that round alike", Priced("200", "89.4"), Priced("95", "88.6"),
         ItemSortKey::Price, 0},
        {"a final price that is no number", Priced("129", "面议"), Priced("130", "20"),
         ItemSortKey::Price, 1},
        {"cash-back rounded", Item(0, "0", 0, 2.4), Item(0, "0", 0, 2.6), ItemSortKey::CashBack,
         -1},
        {"cash-back that rounds alike", Item(0, "0", 0, 2.6), Item(0, "0", 0, 3.4),
         ItemSortKey::CashBack, 0},
        {"no such key", Item(1, "1", 1, 1), Item(9, "9", 9, 9), ItemSortKey(7), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CompareItems(c.a, c.b, c.key), c.order);
        // Swapping the items must flip the sign.
        EXPECT_EQ(CompareItems(c.b, c.a, c.key), -c.order);
    }
}

}  // namespace
}  // namespace quenbo
