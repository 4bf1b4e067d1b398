#pragma once

#include "core/uTypeData.h"

#include <cstdint>

namespace quenbo {

// What the item list's rows are sorted by on screen: seller credit, price, 30-day sales or
// cash-back. The values are the keys the sort buttons pass.
enum class ItemSortKey : std::uint8_t { Credit = 0, Price = 1, Sales = 2, CashBack = 3 };

// An order of the rows on screen: a key and a direction.
struct RowSort {
    ItemSortKey key = ItemSortKey::Credit;
    bool ascending = true;

    bool operator==(const RowSort &) const = default;
};

// Negative when a comes before b under key, zero when they are equal, positive otherwise. A
// value outside the four keys makes every pair equal.
int CompareItems(const TTaoBaoData &a, const TTaoBaoData &b, ItemSortKey key);

}  // namespace quenbo
