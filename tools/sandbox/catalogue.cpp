/*
 * Builds the seeded sample catalogue in a fixed order: categories first, because items are placed
 * under their leaves, then sellers, items, the items' offers, and last the lookup indexes over the
 * finished vectors. Each table draws from its own generator, seeded from the catalogue seed mixed
 * with a per-table constant, so the whole catalogue follows from the seed. The indexes hold
 * positions and string views into the item records, so nothing is appended once buildIndexes has
 * run. The free functions at the end derive an item's price, sales and promotion on a later day
 * from a hash of its opaque id and the day, and never change the catalogue.
 */
#include "sandbox/catalogue.h"

#include "sandbox/prng.h"
#include "sandbox/word_tables.h"

#include <algorithm>
#include <numeric>
#include <unordered_set>

namespace quenbo::sandbox {

namespace {

constexpr std::uint32_t kSellerCount = 400;
constexpr std::uint32_t kItemCount = 3200;
constexpr std::size_t kFeaturedCount = 40;
constexpr std::uint64_t kTopCidBase = 50000000;
constexpr std::uint64_t kItemIdBase = 8000000000ULL;

// Separate streams per table, so that growing one table leaves the others unchanged.
constexpr std::uint64_t kCategoryStream = 0x43415445ULL;
constexpr std::uint64_t kSellerStream = 0x53454c4cULL;
constexpr std::uint64_t kItemStream = 0x4954454dULL;
constexpr std::uint64_t kOfferStream = 0x4f464652ULL;

// One draw from rng over the table's size picks the entry. The table must not be empty, and every
// call uses up a draw, so the order of calls shapes everything drawn after it.
template <typename T> const T &pick(Prng &rng, std::span<const T> table)
{
    return table[rng.below(static_cast<std::uint32_t>(table.size()))];
}

// The record whose position the index keeps under key, or nullptr.
template <typename Record, typename Index, typename Key>
const Record *indexedRecord(const std::vector<Record> &records, const Index &index, const Key &key)
{
    // The index stores positions rather than pointers, so the returned pointer points into records
    // and stays valid only while that vector is left unchanged.
    const auto found = index.find(key);
    return found == index.end() ? nullptr : &records[found->second];
}

// The list kept under key, or an empty one.
template <typename Lists, typename Key>
std::span<const std::uint32_t> listUnder(const Lists &lists, const Key &key)
{
    const auto found = lists.find(key);
    // The span views the vector kept in lists, so it lasts as long as the catalogue. An unknown
    // key gives an empty span, not an error.
    return found == lists.end() ? std::span<const std::uint32_t>() : found->second;
}

}  // namespace

// Hashes the numeric id byte by byte into a generator seed, then draws 43 characters from the
// letters and digits, with '-' at position 25. The result depends on numIid alone and not on the
// catalogue seed.
std::string opaqueItemId(std::string_view numIid)
{
    static constexpr std::string_view kSymbols =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    constexpr std::size_t kHead = 25;
    constexpr std::size_t kTail = 17;
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (const char c : numIid)
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
    Prng rng(hash);
    std::string id;
    for (std::size_t i = 0; i < kHead + 1 + kTail; ++i)
        id += i == kHead ? '-' : kSymbols[rng.below(static_cast<std::uint32_t>(kSymbols.size()))];
    return id;
}

std::string foldAscii(std::string_view text)
{
    // Only 'A' to 'Z' change. Every byte of a multi-byte UTF-8 character is 0x80 or above, so such
    // characters pass through intact.
    std::string folded(text);
    for (char &c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

Catalogue::Catalogue(std::uint64_t seed)
    : m_seed(seed)
{
    // buildItems reads m_leaves and m_leafTop, buildOffers walks the finished items, and
    // buildIndexes stores views into item strings, so this order must be kept.
    buildCategories(seed);
    buildSellers(seed);
    buildItems(seed);
    buildOffers(seed);
    buildIndexes();
}

void Catalogue::buildCategories(std::uint64_t seed)
{
    Prng rng(seed ^ kCategoryStream);
    const auto tops = wordTables().topCategories;
    for (std::size_t t = 0; t < tops.size(); ++t) {
        const TopCategoryWords &words = tops[t];
        // Ids come from positions: top t gets kTopCidBase + (t+1)*10000, product p adds (p+1)*100,
        // and leaf l adds l+1. For t=0, p=1, l=2 that gives 50010000, 50010200 and 50010203. The
        // ids stay distinct while a top category has fewer than 100 products.
        const std::uint64_t topCid = kTopCidBase + (t + 1) * 10000;
        m_categories.push_back({topCid, 0, std::string(words.name), true});
        for (std::size_t p = 0; p < words.products.size(); ++p) {
            const std::uint64_t midCid = topCid + (p + 1) * 100;
            m_categories.push_back({midCid, topCid, std::string(words.products[p]), true});

            // Three or four distinct modifiers, chosen by the seed, name the third level.
            std::vector<std::size_t> order(words.modifiers.size());
            std::iota(order.begin(), order.end(), 0);
            // A Fisher–Yates shuffle of the modifier positions, so the first leafCount entries
            // name distinct modifiers.
            for (std::size_t i = order.size() - 1; i > 0; --i)
                std::swap(order[i], order[rng.below(static_cast<std::uint32_t>(i + 1))]);
            // With four leaves, order[3] is read, so each top category needs at least four
            // modifiers.
            const std::size_t leafCount = 3 + rng.below(2);
            for (std::size_t l = 0; l < leafCount; ++l) {
                std::string name = std::string(words.modifiers[order[l]]);
                name += words.products[p];
                // The leaf's position is taken before the push_back that stores it. Its top's word
                // index is pushed alongside, so m_leaves and m_leafTop stay parallel.
                m_leaves.push_back(static_cast<std::uint32_t>(m_categories.size()));
                m_leafTop.push_back(static_cast<std::uint32_t>(t));
                m_categories.push_back({midCid + l + 1, midCid, std::move(name), false});
            }
        }
    }
}

void Catalogue::buildSellers(std::uint64_t seed)
{
    Prng rng(seed ^ kSellerStream);
    const WordTables &words = wordTables();
    std::unordered_set<std::string> taken;
    for (std::uint32_t s = 0; s < kSellerCount; ++s) {
        std::string nick;
        // One seller in eight gets a "tb_" nick with five digits. The rest are put together from
        // three word tables.
        if (rng.oneIn(8)) {
            nick = "tb_" + std::to_string(rng.between(10000, 99999));
        } else {
            nick = std::string(pick(rng, words.nickHeads));
            nick += pick(rng, words.nickCores);
            nick += pick(rng, words.nickTails);
        }
        // A nick that is already taken gets random digits appended until it is new, so every nick
        // is distinct.
        while (!taken.insert(nick).second)
            nick += std::to_string(rng.below(10));
        // Low levels are commoner than crowns, as on the platform.
        const int credit = 1 + static_cast<int>(rng.below(rng.below(20) + 1));
        m_sellers.push_back({std::move(nick), credit, std::string(pick(rng, words.locations))});
    }
}

void Catalogue::buildItems(std::uint64_t seed)
{
    Prng rng(seed ^ kItemStream);
    const auto tops = wordTables().topCategories;
    m_items.reserve(kItemCount);
    for (std::uint32_t i = 0; i < kItemCount; ++i) {
        // leafSlot indexes both m_leaves and m_leafTop. This gives the leaf and also its top
        // category's words, which supply the modifiers and the price range.
        const std::uint32_t leafSlot = rng.below(static_cast<std::uint32_t>(m_leaves.size()));
        const Category &leaf = m_categories[m_leaves[leafSlot]];
        const TopCategoryWords &words = tops[m_leafTop[leafSlot]];

        Item item;
        // Item i owns the block of 1000 ids that starts at kItemIdBase + i*1000, so the ids are
        // unique and rise with i. Item 5 gets one of 8000005000 to 8000005999.
        item.numIid = std::to_string(kItemIdBase + std::uint64_t(i) * 1000 + rng.below(1000));
        item.opaqueId = opaqueItemId(item.numIid);
        item.title = std::string(pick(rng, wordTables().titlePrefixes));
        if (rng.oneIn(3))
            item.title += "2011";
        // The modifier pick and the coin flip run for every item, whatever the outcome, so the
        // draw sequence stays fixed. The modifier is left out when the leaf name, itself modifier
        // plus product, already starts with it.
        if (const auto modifier = pick(rng, words.modifiers);
            rng.oneIn(2) && !leaf.name.starts_with(modifier))
            item.title += modifier;
        item.title += leaf.name;
        item.title += ' ';
        item.title += pick(rng, wordTables().titleSuffixes);
        item.seller = rng.below(kSellerCount);
        item.cid = leaf.cid;

        static constexpr int kCentEndings[] = {0, 0, 90, 50, 80, 99};
        // Whole yuan from the top's range, times 100, plus one fixed cent ending. For example, 139
        // yuan with ending 90 gives 13990 fen.
        item.priceFen = std::int64_t(rng.between(words.minPrice, words.maxPrice)) * 100 +
                        kCentEndings[rng.below(6)];
        item.commissionRate = rng.between(2, 30) * 100;
        // Nested draws push the counts low. volume adds to commissionNum, so it is never below it.
        item.commissionNum = static_cast<int>(rng.below(rng.below(3000) + 1));
        item.volume = item.commissionNum + static_cast<int>(rng.below(rng.below(20000) + 1));
        // Rounds price × rate / 10000 half up. For example, 13990 fen at 1500 gives (20985000 +
        // 5000) / 10000 = 2099 fen.
        item.commissionFen = (item.priceFen * item.commissionRate + 5000) / 10000;
        item.commissionVolumeFen = item.commissionFen * item.commissionNum;
        m_items.push_back(std::move(item));
    }
}

void Catalogue::buildOffers(std::uint64_t seed)
{
    static constexpr int kCouponYuan[] = {1, 2, 3, 5, 10, 15, 20, 30, 50, 80, 100, 150, 200, 300};
    static constexpr std::pair<int, int> kCrossStoreSteps[] = {{200, 20}, {300, 40}, {400, 50}};
    static constexpr int kMultiBuyRates[] = {95, 90, 88, 85};
    Prng rng(seed ^ kOfferStream);
    for (Item &item : m_items) {
        // Appends an offer and draws its campaign: a period of 3 to 15 days, a phase within it,
        // and whether its fee is written, which MultiBuy always is. Each returned reference is
        // used up before the next emplace_back can move the vector.
        const auto offer = [&](OfferKind kind) -> Offer & {
            Offer &made = item.offers.emplace_back();
            made.kind = kind;
            made.periodDays = rng.between(3, 15);
            made.phase = static_cast<int>(rng.below(static_cast<std::uint32_t>(made.periodDays)));
            made.feeWritten = kind == OfferKind::MultiBuy || !rng.oneIn(10);
            return made;
        };
        const int priceYuan = static_cast<int>(item.priceFen / 100);
        // The kinds are tried in the order coupon, cross-store, direct cut, multi-buy, drawing in
        // the same order for every item, so item.offers comes out in that order.
        if (rng.below(20) < 9) {
            // One of the three largest amounts up to 30 % of the price; the threshold a
            // round figure below the price ("满129减30" on 139.90), or none.
            const int largest = std::max(1, priceYuan * 3 / 10);
            // For 139.90, priceYuan is 139 and largest is 41. upper_bound stops at 50, so fits is
            // 8 and the cut is one of 30, 20 or 15. A 2-yuan item gives largest 1, fits 1 and a
            // cut of 1.
            const auto fits = static_cast<std::uint32_t>(
                std::upper_bound(std::begin(kCouponYuan), std::end(kCouponYuan), largest) -
                std::begin(kCouponYuan));
            const int cut = kCouponYuan[fits - 1 - rng.below(std::min(3U, fits))];
            // The price rounded down to tens, minus one: 129 for 139. It is dropped to 0 below
            // unless it exceeds the cut; at 2 yuan it comes to -1.
            const int threshold = rng.oneIn(4) ? 0 : priceYuan / 10 * 10 - 1;
            Offer &coupon = offer(OfferKind::Coupon);
            coupon.cutFen = std::int64_t(cut) * 100;
            coupon.thresholdYuan = threshold > cut ? threshold : 0;
        }
        if (rng.below(20) < 7) {
            const auto [step, cut] = kCrossStoreSteps[rng.below(3)];
            Offer &crossStore = offer(OfferKind::CrossStore);
            crossStore.thresholdYuan = step;
            crossStore.cutFen = std::int64_t(cut) * 100;
        }
        if (rng.oneIn(7)) {
            const int percent = rng.between(5, 15);
            // 5 % to 15 % of the price, with a floor of 1 fen so that a cheap item still gets some
            // cut.
            offer(OfferKind::DirectCut).cutFen =
                std::max<std::int64_t>(1, item.priceFen * percent / 100);
        }
        if (rng.oneIn(8)) {
            Offer &multiBuy = offer(OfferKind::MultiBuy);
            multiBuy.pieces = rng.between(2, 3);
            multiBuy.rate = kMultiBuyRates[rng.below(4)];
        }
        item.freeShipping = !rng.oneIn(3);
    }
}

void Catalogue::buildIndexes()
{
    for (std::uint32_t c = 0; c < m_categories.size(); ++c) {
        m_categoryIndex.emplace(m_categories[c].cid, c);
        // Top-level categories have parentCid 0, so children(0) lists them.
        m_children[m_categories[c].parentCid].push_back(c);
    }

    m_sellerItems.resize(m_sellers.size());
    m_foldedTitles.reserve(m_items.size());
    for (std::uint32_t i = 0; i < m_items.size(); ++i) {
        const Item &item = m_items[i];
        // The keys are views into the item's own strings. They stay valid because m_items is never
        // changed after this point.
        m_itemIndex.emplace(item.numIid, i);
        m_opaqueIndex.emplace(item.opaqueId, i);
        m_foldedTitles.push_back(foldAscii(item.title));
        m_sellerItems[item.seller].push_back(i);
        // Walks from the leaf up through its parents. No category has cid 0, so category(0) ends
        // the walk after the top level. Items are visited in index order, so every list is
        // ascending.
        for (const Category *c = category(item.cid); c; c = category(c->parentCid))
            m_itemsUnder[c->cid].push_back(i);
    }

    m_featured.resize(m_items.size());
    std::iota(m_featured.begin(), m_featured.end(), 0);
    // Sorts every position by volume, highest first. The stable sort keeps ties in item order, so
    // the selection is the same for the same seed.
    std::stable_sort(m_featured.begin(), m_featured.end(),
                     [this](auto a, auto b) { return m_items[a].volume > m_items[b].volume; });
    m_featured.resize(std::min(kFeaturedCount, m_featured.size()));
}

const Category *Catalogue::category(std::uint64_t cid) const
{
    return indexedRecord(m_categories, m_categoryIndex, cid);
}

std::span<const std::uint32_t> Catalogue::children(std::uint64_t parentCid) const
{
    return listUnder(m_children, parentCid);
}

const Item *Catalogue::findItem(std::string_view numIid) const
{
    return indexedRecord(m_items, m_itemIndex, numIid);
}

const Item *Catalogue::findOpaqueItem(std::string_view opaqueId) const
{
    return indexedRecord(m_items, m_opaqueIndex, opaqueId);
}

const Item *Catalogue::findAnyItem(std::string_view id) const
{
    // A matching numeric id is returned first. The opaque index is consulted only when no numeric
    // id matches.
    const Item *item = findItem(id);
    return item ? item : findOpaqueItem(id);
}

std::span<const std::uint32_t> Catalogue::itemsUnder(std::uint64_t cid) const
{
    return listUnder(m_itemsUnder, cid);
}

std::span<const std::uint32_t> Catalogue::itemsOfSeller(std::uint32_t seller) const
{
    // A seller number out of range gives an empty span instead of indexing past the vector.
    return seller < m_sellerItems.size() ? std::span<const std::uint32_t>(m_sellerItems[seller])
                                         : std::span<const std::uint32_t>();
}

namespace {

// A number from the item's opaque id and the day, the same for the same pair.
std::uint64_t dayHash(const Item &item, int day)
{
    // Hashes the opaque id, '#' and the decimal day, so each day gets its own number. The
    // functions below also use days 0 and -1 as fixed per-item keys.
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (const char c : item.opaqueId + '#' + std::to_string(day))
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
    return hash;
}

}  // namespace

std::int64_t priceFenOnDay(const Item &item, int day)
{
    if (day <= 0)
        return item.priceFen;
    // -25 % to +10 %, in whole percent.
    const std::int64_t percent = 75 + std::int64_t(dayHash(item, day) % 36);
    // For example, hash % 36 = 20 gives 95 %, so 13990 fen becomes 13290 after truncation. The
    // floor of 1 fen keeps every price positive.
    return std::max<std::int64_t>(1, item.priceFen * percent / 100);
}

int volumeOnDay(const Item &item, int day)
{
    if (day <= 0)
        return item.volume;
    // The daily growth comes from the day-0 hash, which is fixed per item, so volume rises in a
    // straight line by 0 to 39 a day. At 12 a day, day 3 adds 36.
    return item.volume + day * int(dayHash(item, 0) % 40);
}

bool promotedOnDay(const Item &item, int day)
{
    // The day -1 hash does not change with the day, so the same items, those whose hash is
    // divisible by 10, go unpromoted on every day from 1 on.
    return day <= 0 || dayHash(item, -1) % 10 != 0;
}

}  // namespace quenbo::sandbox
