#pragma once

#include "sandbox/catalogue.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace quenbo::sandbox {

// When an answer is written: the day counter's day and the clock. The counter's day falls on
// the clock's date, so day d of the counter is the date d - day days from today.
struct AnswerDay {
    int day = 0;
    std::time_t now = 0;
};

// One of an item's offers in the campaign an answer lists: the one running on the day, except
// for one coupon campaign in five, whose answers still list the campaign before, already over.
struct Promotion {
    const Offer *offer = nullptr;
    std::int64_t feeFen = 0;  // what it takes off the price; 0 when no fee is written
    int campaign = 0;         // counts up from the one running on day 0
    int firstDay = 0;         // days of the counter, both whole
    int lastDay = 0;
};

// The item's promotions at a price on a day of the counter: those that lower that price, in
// order (final_promotion_path_list), and those it does not reach or that need more pieces
// (more_promotion_list, never with a fee).
struct ItemPromotions {
    std::vector<Promotion> path;
    std::vector<Promotion> more;
    std::int64_t finalPriceFen = 0;  // the price less the path's fees, at least 1 fen

    // The coupon on the path, or null.
    const Promotion *coupon() const;
    // Whether there is a coupon on the path and the day is within its campaign.
    bool couponActiveOn(int day) const;
};

ItemPromotions promotionsOf(const Item &item, std::int64_t priceFen, int day);

// The platform's words for a promotion: its title ("商品券"), its description ("满129减30"),
// its fee in yuan ("30", "12.45") and its id (32 lower-case hexadecimal digits, the same for
// the same item, offer and campaign).
std::string promotionTitle(const Promotion &promotion);
std::string promotionDesc(const Promotion &promotion);
std::string promotionFeeText(const Promotion &promotion);
std::string promotionId(const Item &item, const Promotion &promotion);

// Milliseconds since the epoch at the first moment of the counter's day, local time.
std::int64_t dayStartMs(const AnswerDay &when, int day);
// The campaign's first and last moments in milliseconds: 00:00:00 of its first day and
// 23:59:59 of its last.
std::int64_t promotionStartMs(const AnswerDay &when, const Promotion &promotion);
std::int64_t promotionEndMs(const AnswerDay &when, const Promotion &promotion);

}  // namespace quenbo::sandbox
