#pragma once

#include <optional>
#include <string>
#include <string_view>

// How an item's price moved since it was stored, in the words the favourites view and the
// drop announcement use.

namespace quenbo {

// The change from the stored price to today's: how much lower today's price is, as a share of
// the stored one (0.2 for a fifth lower, negative for a rise); nothing when either price is
// not a number of 0 or more or the stored one is 0.
std::optional<double> PriceDrop(std::string_view stored, std::string_view today);

// Which way the price went: nothing known (as PriceDrop), down, up, or the same to the fen.
enum class PriceMove { Unknown, Down, Up, Same };
PriceMove MoveOf(std::string_view stored, std::string_view today);

// The change said in Chinese: "降 20.00 元（-20%）", "涨 5.00 元（+5%）" or "价格未变",
// the percentage whole, with one decimal when it is below 1 %; empty when PriceDrop has
// nothing.
std::string PriceChangeText(std::string_view stored, std::string_view today);

// A price as the view shows it: two decimals ("88.00"); the text as it is when it is not a
// number.
std::string PriceText(std::string_view price);

}  // namespace quenbo
