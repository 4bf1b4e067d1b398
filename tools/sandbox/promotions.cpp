/*
 * Works out which of an item's offers lower its price on a day of the counter and which are only
 * listed, then writes those promotions in the platform's words and times. promotionsOf places each
 * offer in its current campaign with listed and measures its cut with cutAt. An offer that cuts
 * goes on the path; one that does not goes into more. The title, description, fee, id and time
 * functions each format one Promotion. A Promotion's offer pointer refers into the Item, so the
 * Item must outlive the promotions made from it.
 */
#include "sandbox/promotions.h"

#include "sandbox/text_format.h"

#include <algorithm>

namespace quenbo::sandbox {

namespace {

// One coupon campaign in this many is listed after it has ended.
constexpr int kStaleCouponEvery = 5;

Promotion listed(const Offer &offer, int day)
{
    // Example: phase 2, periodDays 7 and day 10 give campaign 12 / 7 = 1, running days 5 to 11. A
    // stale coupon drops to campaign 0, days -2 to 4, which is already over on day 10.
    const int campaign = (day + offer.phase) / offer.periodDays;
    const bool stale =
        offer.kind == OfferKind::Coupon && (campaign + offer.phase) % kStaleCouponEvery == 0;
    Promotion promotion;
    promotion.offer = &offer;
    promotion.campaign = stale ? campaign - 1 : campaign;
    promotion.firstDay = promotion.campaign * offer.periodDays - offer.phase;
    promotion.lastDay = promotion.firstDay + offer.periodDays - 1;
    return promotion;
}

// What the offer takes off the price, or 0 when the price does not reach it.
std::int64_t cutAt(const Offer &offer, std::int64_t priceFen)
{
    const std::int64_t thresholdFen = std::int64_t(offer.thresholdYuan) * 100;
    // Coupon: a threshold of 129 yuan is 12900 fen, so a price of 12900 takes the cut and 12899
    // takes none. CrossStore: the cut repeats for each whole threshold, so 35000 fen over a
    // 200-yuan threshold gives one cut, and a zero threshold gives none rather than dividing by
    // zero. MultiBuy never cuts, so it always lands in more.
    switch (offer.kind) {
    case OfferKind::Coupon:
        return priceFen >= thresholdFen && offer.cutFen < priceFen ? offer.cutFen : 0;
    case OfferKind::CrossStore:
        return thresholdFen > 0 ? priceFen / thresholdFen * offer.cutFen : 0;
    case OfferKind::DirectCut:
        return offer.cutFen < priceFen ? offer.cutFen : 0;
    case OfferKind::MultiBuy:
        break;
    }
    return 0;
}

// Yuan without the cents when there are none: 3000 gives "30", 1245 gives "12.45".
std::string compactYuan(std::int64_t fen)
{
    return fen % 100 == 0 ? std::to_string(fen / 100) : yuanText(fen);
}

// Folds each byte in with xor and then multiply, wrapping modulo 2^64. A different starting hash
// gives a second, different value from the same text.
std::uint64_t fnv(std::string_view text, std::uint64_t hash = 0xCBF29CE484222325ULL)
{
    for (const char c : text)
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
    return hash;
}

}  // namespace

const Promotion *ItemPromotions::coupon() const
{
    const auto found = std::find_if(path.begin(), path.end(), [](const Promotion &p) {
        return p.offer->kind == OfferKind::Coupon;
    });
    return found == path.end() ? nullptr : &*found;
}

bool ItemPromotions::couponActiveOn(int day) const
{
    const Promotion *found = coupon();
    return found && found->firstDay <= day && day <= found->lastDay;
}

ItemPromotions promotionsOf(const Item &item, std::int64_t priceFen, int day)
{
    ItemPromotions promotions;
    std::int64_t fees = 0;
    for (const Offer &offer : item.offers) {
        Promotion promotion = listed(offer, day);
        const std::int64_t cut = cutAt(offer, priceFen);
        // A zero cut means the price does not reach the offer, or the offer is a MultiBuy, so it
        // is listed in more with no fee.
        if (cut == 0) {
            promotions.more.push_back(promotion);
            continue;
        }
        // An offer without a written fee sits on the path but lowers nothing. Every cut is
        // measured against the same priceFen, not against what earlier offers left.
        promotion.feeFen = offer.feeWritten ? cut : 0;
        fees += promotion.feeFen;
        promotions.path.push_back(promotion);
    }
    // Example: 10000 fen with a coupon cut of 1000 and a direct cut of 500 ends at 8500. Fees that
    // reach or pass the price end at 1 fen.
    promotions.finalPriceFen = std::max<std::int64_t>(1, priceFen - fees);
    return promotions;
}

std::string promotionTitle(const Promotion &promotion)
{
    switch (promotion.offer->kind) {
    case OfferKind::Coupon:
        return "商品券";
    case OfferKind::CrossStore:
        return "跨店满减";
    case OfferKind::DirectCut:
        return "单品直降";
    case OfferKind::MultiBuy:
        break;
    }
    return "多件优惠";
}

std::string promotionDesc(const Promotion &promotion)
{
    const Offer &offer = *promotion.offer;
    const std::string cut = compactYuan(offer.cutFen);
    switch (offer.kind) {
    case OfferKind::Coupon:
        return offer.thresholdYuan > 0 ? "满" + std::to_string(offer.thresholdYuan) + "减" + cut
                                       : "无门槛减" + cut;
    case OfferKind::CrossStore:
        return "每满" + std::to_string(offer.thresholdYuan) + "减" + cut;
    case OfferKind::DirectCut:
        return "立减" + cut + "元";
    case OfferKind::MultiBuy:
        break;
    }
    // A rate of 95 is "9.5折", of 90 "9折".
    std::string rate = std::to_string(offer.rate / 10);
    if (offer.rate % 10 != 0)
        rate += "." + std::to_string(offer.rate % 10);
    return std::to_string(offer.pieces) + "件" + rate + "折";
}

std::string promotionFeeText(const Promotion &promotion)
{
    return compactYuan(promotion.feeFen);
}

std::string promotionId(const Item &item, const Promotion &promotion)
{
    const std::string key = item.opaqueId + '#' +
                            std::to_string(static_cast<int>(promotion.offer->kind)) + '#' +
                            std::to_string(promotion.campaign);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    // Each of the two hashes gives 16 hex digits, lowest nibble first, so the id has 32. It
    // changes with the campaign and stays the same within one campaign.
    for (std::uint64_t half : {fnv(key), fnv(key, 0x84222325CBF29CE4ULL)}) {
        for (int i = 0; i < 16; ++i, half >>= 4)
            id += kHex[half & 15];
    }
    return id;
}

std::int64_t dayStartMs(const AnswerDay &when, int day)
{
    std::tm parts{};
    localtime_r(&when.now, &parts);
    // mktime normalises an out-of-range day of the month, so moving 3 days from the 30th lands in
    // the next month. tm_isdst -1 lets mktime choose daylight saving for that date.
    parts.tm_mday += day - when.day;
    parts.tm_hour = 0;
    parts.tm_min = 0;
    parts.tm_sec = 0;
    parts.tm_isdst = -1;
    return std::int64_t(std::mktime(&parts)) * 1000;
}

std::int64_t promotionStartMs(const AnswerDay &when, const Promotion &promotion)
{
    return dayStartMs(when, promotion.firstDay);
}

std::int64_t promotionEndMs(const AnswerDay &when, const Promotion &promotion)
{
    // Takes the start of the day after the last day and subtracts one second.
    return dayStartMs(when, promotion.lastDay + 1) - 1000;
}

}  // namespace quenbo::sandbox
