/*
 * Filters, orders and pages the catalogue's items for both gateway item searches. searchItems
 * gathers candidate indexes, either from the given categories or from the whole catalogue, and
 * keeps those that passes accepts. When an order is asked for, it sorts them by one computed key,
 * and then it slices out one page. The parse functions turn the platform's order and credit names
 * into the enums and levels an ItemFilter holds. findKeyword is the keyword test that passes
 * applies to folded titles.
 */
#include "sandbox/item_search.h"

#include "sandbox/promotions.h"
#include "sandbox/text_format.h"

#include <algorithm>
#include <array>
#include <utility>

namespace quenbo::sandbox {

namespace {

// Listed in the order of ItemSort's first eleven enumerators, Default to CommissionVolumeAsc, so a
// name's position matches its enumerator's position.
constexpr std::array<std::string_view, 11> kSortNames{"default",
                                                      "price_desc",
                                                      "price_asc",
                                                      "credit_desc",
                                                      "credit_asc",
                                                      "commissionRate_desc",
                                                      "commissionRate_asc",
                                                      "commissionNum_desc",
                                                      "commissionNum_asc",
                                                      "commissionVolume_desc",
                                                      "commissionVolume_asc"};

// The material search's names end in _des, not _desc, and reach the volume and final-price orders
// that the old names lack.
constexpr std::array<std::pair<std::string_view, ItemSort>, 6> kMaterialSorts{{
    {"final_promotion_price_asc", ItemSort::FinalPriceAsc},
    {"final_promotion_price_des", ItemSort::FinalPriceDesc},
    {"tk_rate_asc", ItemSort::CommissionRateAsc},
    {"tk_rate_des", ItemSort::CommissionRateDesc},
    {"total_sales_asc", ItemSort::VolumeAsc},
    {"total_sales_des", ItemSort::VolumeDesc},
}};

// Each tier covers five consecutive levels, so the tier index times five is added to the leading
// digit.
constexpr std::array<std::string_view, 4> kCreditTiers{"heart", "diamond", "crown", "goldencrown"};

// True for a UTF-8 continuation byte, 10xxxxxx, which never begins a character.
bool isContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Returns the one number an order compares. Both directions of an order share a key, and
// descending picks the direction. Default gives 0, but searchItems never asks for it.
std::int64_t sortValue(const Catalogue &catalogue, const Item &item, const ItemFilter &filter)
{
    switch (filter.sort) {
    case ItemSort::PriceDesc:
    case ItemSort::PriceAsc:
        return item.priceFen;
    case ItemSort::CreditDesc:
    case ItemSort::CreditAsc:
        return catalogue.sellers()[item.seller].credit;
    case ItemSort::CommissionRateDesc:
    case ItemSort::CommissionRateAsc:
        return item.commissionRate;
    case ItemSort::CommissionNumDesc:
    case ItemSort::CommissionNumAsc:
        return item.commissionNum;
    case ItemSort::CommissionVolumeDesc:
    case ItemSort::CommissionVolumeAsc:
        return item.commissionVolumeFen;
    case ItemSort::VolumeDesc:
    case ItemSort::VolumeAsc:
        return item.volume;
    case ItemSort::FinalPriceDesc:
    case ItemSort::FinalPriceAsc:
        // The final price depends on the filter's day, as the promotions do.
        return promotionsOf(item, item.priceFen, filter.day).finalPriceFen;
    case ItemSort::Default:
        break;
    }
    return 0;
}

bool descending(ItemSort sort)
{
    return sort == ItemSort::PriceDesc || sort == ItemSort::CreditDesc ||
           sort == ItemSort::CommissionRateDesc || sort == ItemSort::CommissionNumDesc ||
           sort == ItemSort::CommissionVolumeDesc || sort == ItemSort::VolumeDesc ||
           sort == ItemSort::FinalPriceDesc;
}

// With no final-price bound and no coupon demand, the promotions are not worked out at all.
// Otherwise the item's promotions on the filter's day decide both the bounds and the coupon test.
bool passesPromotions(const Item &item, const ItemFilter &filter)
{
    if (filter.minFinalPriceFen <= 0 &&
        filter.maxFinalPriceFen == std::numeric_limits<std::int64_t>::max() &&
        !filter.activeCouponOnly)
        return true;
    const ItemPromotions promotions = promotionsOf(item, item.priceFen, filter.day);
    return promotions.finalPriceFen >= filter.minFinalPriceFen &&
           promotions.finalPriceFen <= filter.maxFinalPriceFen &&
           (!filter.activeCouponOnly || promotions.couponActiveOn(filter.day));
}

// The cheap numeric tests come first and && stops at the first failure, so the keyword scan and
// the promotions run only for items that pass the rest. Credit is the seller's level, shared by
// all of that seller's items.
bool passes(const Catalogue &catalogue, std::uint32_t index, const ItemFilter &filter)
{
    const Item &item = catalogue.items()[index];
    const Seller &seller = catalogue.sellers()[item.seller];
    const int credit = seller.credit;
    return item.priceFen >= filter.minPriceFen && item.priceFen <= filter.maxPriceFen &&
           (!filter.tmallOnly || isTmallShop(seller)) &&
           (!filter.freeShippingOnly || item.freeShipping) && credit >= filter.minCredit &&
           credit <= filter.maxCredit && item.commissionRate >= filter.minCommissionRate &&
           item.commissionRate <= filter.maxCommissionRate &&
           item.commissionNum >= filter.minCommissionNum &&
           item.commissionNum <= filter.maxCommissionNum &&
           (filter.foldedKeyword.empty() ||
            findKeyword(catalogue.foldedTitle(index), filter.foldedKeyword) !=
                std::string_view::npos) &&
           passesPromotions(item, filter);
}

}  // namespace

std::optional<ItemSort> parseItemSort(std::string_view name)
{
    return enumeratorNamed<ItemSort>(kSortNames, name);
}

std::optional<ItemSort> parseMaterialSort(std::string_view name)
{
    for (const auto &[text, sort] : kMaterialSorts) {
        if (text == name)
            return sort;
    }
    return std::nullopt;
}

std::optional<int> creditLevel(std::string_view name)
{
    // Expects a level digit from 1 to 5, then a tier name. "3diamond" is tier 1, giving 1 * 5 + 3
    // = 8, and "5goldencrown" gives 3 * 5 + 5 = 20. "0heart" and "6crown" are refused.
    if (name.size() < 2 || name[0] < '1' || name[0] > '5')
        return std::nullopt;
    for (std::size_t tier = 0; tier < kCreditTiers.size(); ++tier) {
        if (name.substr(1) == kCreditTiers[tier])
            return static_cast<int>(tier) * 5 + (name[0] - '0');
    }
    return std::nullopt;
}

std::size_t findKeyword(std::string_view foldedTitle, std::string_view foldedKeyword,
                        std::size_t from)
{
    if (foldedKeyword.empty())
        return std::string_view::npos;
    // A byte match that begins or ends inside a multi-byte character is skipped, and the search
    // resumes one byte later, so overlapping candidates are all tried.
    for (std::size_t at = foldedTitle.find(foldedKeyword, from); at != std::string_view::npos;
         at = foldedTitle.find(foldedKeyword, at + 1)) {
        const std::size_t end = at + foldedKeyword.size();
        // end equal to the title's size means the match reaches the end of the title, which is
        // always a character boundary.
        if (!isContinuation(foldedTitle[at]) &&
            (end == foldedTitle.size() || !isContinuation(foldedTitle[end])))
            return at;
    }
    return std::string_view::npos;
}

ItemPage searchItems(const Catalogue &catalogue, const ItemFilter &filter, int pageNo, int pageSize)
{
    std::vector<std::uint32_t> matches;
    const auto consider = [&](std::uint32_t index) {
        if (passes(catalogue, index, filter))
            matches.push_back(index);
    };
    // Given categories narrow the candidates to the items under them; otherwise every item is a
    // candidate, in catalogue order.
    if (!filter.cids.empty()) {
        std::vector<std::uint32_t> under;
        for (const std::uint64_t cid : filter.cids) {
            const auto items = catalogue.itemsUnder(cid);
            under.insert(under.end(), items.begin(), items.end());
        }
        // Categories can overlap, as when a parent and its child are both given, so the gathered
        // indexes are sorted and deduplicated. This also puts them back in catalogue order.
        std::sort(under.begin(), under.end());
        under.erase(std::unique(under.begin(), under.end()), under.end());
        for (const std::uint32_t index : under)
            consider(index);
    } else {
        for (std::uint32_t index = 0; index < catalogue.items().size(); ++index)
            consider(index);
    }

    if (filter.sort != ItemSort::Default) {
        // Each value once: the final price takes the item's promotions to work out.
        std::vector<std::pair<std::int64_t, std::uint32_t>> keyed;
        keyed.reserve(matches.size());
        for (const std::uint32_t index : matches)
            keyed.emplace_back(sortValue(catalogue, catalogue.items()[index], filter), index);
        const bool down = descending(filter.sort);
        // stable_sort keeps catalogue order among equal keys, which is the order the candidates
        // were gathered in.
        std::stable_sort(keyed.begin(), keyed.end(), [down](const auto &a, const auto &b) {
            return down ? a.first > b.first : a.first < b.first;
        });
        for (std::size_t i = 0; i < keyed.size(); ++i)
            matches[i] = keyed[i].second;
    }

    ItemPage page;
    page.total = matches.size();
    // pageNo 3 with pageSize 40 starts at match 80 and ends before min(total, 120). A start at or
    // past the total leaves the page empty, while total still counts every match.
    const std::size_t first = std::size_t(pageNo - 1) * std::size_t(pageSize);
    if (pageNo >= 1 && pageSize >= 1 && first < matches.size()) {
        const std::size_t last = std::min(matches.size(), first + std::size_t(pageSize));
        page.items.assign(matches.begin() + static_cast<std::ptrdiff_t>(first),
                          matches.begin() + static_cast<std::ptrdiff_t>(last));
    }
    return page;
}

}  // namespace quenbo::sandbox
