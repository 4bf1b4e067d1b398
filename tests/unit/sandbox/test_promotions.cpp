// Today's item search's coupons and discounts: the promotions on the way to the final price and
// the others, campaigns that follow the day counter, and the filters on the final price, the
// shop, the coupon and the shipping.
#include "sandbox/addresses.h"
#include "sandbox/gateway.h"
#include "sandbox_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <regex>
#include <set>

namespace quenbo::sandbox::test {
namespace {

// An amount in yuan as the answers write it, in fen.
std::int64_t fen(const std::string &yuan)
{
    // Multiplying by 100 and rounding to the nearest whole number turns "12.30" into 1230.
    // Truncating would give 1229, because 12.3 is not exact in binary.
    return std::llround(std::stod(yuan) * 100);
}

std::int64_t millisecondsNow()
{
    // Whole seconds times 1000 give the 13-digit millisecond form of the promotion times, at most
    // 999 ms behind the true time.
    return std::int64_t(std::time(nullptr)) * 1000;
}

void setDay(RunningSandbox &sandbox, int day)
{
    const httplib::Result set =
        sandbox.client().Post(std::string(kDayControlPath), "day=" + std::to_string(day),
                              "application/x-www-form-urlencoded");
    // A failing ASSERT here returns only from this helper; the calling test goes on.
    ASSERT_TRUE(set && set->status == 200);
}

// The categories' items, all on one page.
std::string categoriesTarget(const Catalogue &catalogue, std::size_t count,
                             const Params &changes = {})
{
    // Joins the cids of the first count children of category 0, as "cidA,cidB", and asks for 100
    // items per page. changes goes along with these through with().
    std::string cats;
    for (std::size_t i = 0; i < count; ++i)
        cats +=
            (i ? "," : "") + std::to_string(catalogue.categories()[catalogue.children(0)[i]].cid);
    return signedTarget(materialQuery(with({{"cat", cats}, {"page_size", "100"}}, changes)));
}

std::string itemInfoTarget(const Catalogue &catalogue, std::size_t count)
{
    // Joins the opaque ids of the first count catalogue items with commas for the item information
    // method.
    std::string ids;
    for (std::size_t i = 0; i < count; ++i)
        ids += (i ? "," : "") + catalogue.items()[i].opaqueId;
    Params params = commonParams(std::string(kItemInfoMethod));
    params.emplace_back("item_id", ids);
    return signedTarget(params);
}

// What an answer's items showed of their promotions.
struct Seen {
    int coupons = 0;
    // Coupons whose end time is before now.
    int endedCoupons = 0;
    // Items with no final_promotion_path_list.
    int withoutPromotions = 0;
    // Entries of the path list that lack a promotion_fee.
    int withoutFee = 0;
    // Items with a more_promotion_list.
    int withOthers = 0;

    void add(const Seen &other)
    {
        coupons += other.coupons;
        endedCoupons += other.endedCoupons;
        withoutPromotions += other.withoutPromotions;
        withoutFee += other.withoutFee;
        withOthers += other.withOthers;
    }
};

// Checks an item's promotions (of a map_data or a tbk_item_detail) and its final price, and
// counts what it has.
void checkPromotions(pugi::xml_node item, const std::string &base, std::int64_t now, Seen &seen)
{
    const std::string id = at(item, {"item_id"});
    SCOPED_TRACE(id);
    static const std::set<std::string> kTitles{"商品券", "跨店满减", "单品直降", "多件优惠"};
    static const std::regex kMilliseconds("[1-9][0-9]{12}");
    static const std::regex kPromotionId("[0-9a-f]{32}");
    const pugi::xml_node prices = item.child("price_promotion_info");
    std::int64_t fees = 0;
    // Both lists are checked the same way, but only entries of the path list may carry a fee, and
    // only those fees lower the final price.
    const struct {
        const char *list;
        const char *entry;
        bool withFees;
    } lists[] = {{"final_promotion_path_list", "final_promotion_path_map_data", true},
                 {"more_promotion_list", "more_promotion_map_data", false}};
    for (const auto &list : lists) {
        for (const pugi::xml_node promotion : prices.child(list.list).children()) {
            EXPECT_STREQ(promotion.name(), list.entry);
            const bool hasFee = promotion.child("promotion_fee");
            std::vector<std::string> fields{"promotion_title",    "promotion_desc",
                                            "promotion_fee",      "promotion_start_time",
                                            "promotion_end_time", "promotion_id"};
            // Without a fee, the third name is dropped, so the order of the remaining five is
            // still checked exactly.
            if (!hasFee)
                fields.erase(fields.begin() + 2);
            EXPECT_EQ(childNames(promotion), fields);
            // A fee in more_promotion_list fails here.
            EXPECT_TRUE(list.withFees || !hasFee);
            if (hasFee)
                fees += fen(promotion.child_value("promotion_fee"));
            else if (list.withFees)
                ++seen.withoutFee;
            EXPECT_TRUE(kTitles.contains(promotion.child_value("promotion_title")));
            EXPECT_FALSE(std::string(promotion.child_value("promotion_desc")).empty());
            const std::string start = promotion.child_value("promotion_start_time");
            const std::string end = promotion.child_value("promotion_end_time");
            // The times must be 13 digits with no leading zero, and the start must come before the
            // end.
            ASSERT_TRUE(std::regex_match(start, kMilliseconds) &&
                        std::regex_match(end, kMilliseconds))
                << start << " " << end;
            EXPECT_LT(std::stoll(start), std::stoll(end));
            EXPECT_TRUE(
                std::regex_match(std::string(promotion.child_value("promotion_id")), kPromotionId));
        }
    }
    seen.withOthers += bool(prices.child("more_promotion_list"));
    seen.withoutPromotions += !prices.child("final_promotion_path_list");
    // The final price is the discounted price less the path fees, but never below 1 fen. For
    // example, zk_final_price "100.00" with fees "5.00" and "20.00" gives 10000 - 2500 = 7500,
    // that is "75.00". Fees above the price give 1.
    EXPECT_EQ(fen(prices.child_value("final_promotion_price")),
              std::max<std::int64_t>(1, fen(prices.child_value("zk_final_price")) - fees));

    // A coupon holds now, or ended before now.
    const pugi::xml_node coupon = pathCoupon(item);
    // A coupon either ended before now or had started by now; one that has not yet started fails.
    if (coupon) {
        ++seen.coupons;
        if (std::stoll(coupon.child_value("promotion_end_time")) < now)
            ++seen.endedCoupons;
        else
            EXPECT_LE(std::stoll(coupon.child_value("promotion_start_time")), now);
    }
    // The material search gives the coupon's address beside a coupon, and only there.
    if (std::string_view(item.name()) == "map_data") {
        // For map_data items, coupon_share_url must be base + "/coupon?id=" + id + "&activity_id="
        // + the coupon's promotion_id, or empty when there is no coupon.
        EXPECT_EQ(at(item, {"publish_info", "coupon_share_url"}),
                  coupon ? base + "/coupon?id=" + id +
                               "&activity_id=" + coupon.child_value("promotion_id")
                         : "");
    }
}

// Reads four answers, each after setting the day counter. Every answer needs at least one coupon,
// and only the two searches must show each counted kind. The coupons of days 0 and 9 are then
// compared item by item.
TEST(Promotions, LeadToTheFinalPriceAndCouponsHoldOrHaveEnded)
{
    SandboxConfig config;
    config.materialIndex = true;
    RunningSandbox sandbox(config);
    const Catalogue &catalogue = sandbox.server().catalogue();
    const std::string search = categoriesTarget(catalogue, 1);
    const struct {
        const char *what;
        int day;
        std::string target;
        const char *results;  // the element that lists the items
        bool every;           // whether the items show every kind counted
    } answers[] = {
        {"search, day 0", 0, search, "result_list", true},
        {"search, day 9", 9, search, "result_list", true},
        {"start-up list, day 7", 7, std::string(kIndexPath), "result_list", false},
        {"item information, day 5", 5, itemInfoTarget(catalogue, kMaxItemInfoIds), "results",
         false},
    };
    Seen all;
    std::map<int, std::map<std::string, std::string>> couponIds;  // by day, by item
    for (const auto &answer : answers) {
        SCOPED_TRACE(answer.what);
        setDay(sandbox, answer.day);
        const pugi::xml_document doc = parseXml(sandbox.get(answer.target).body);
        const pugi::xml_node results = doc.document_element().child(answer.results);
        ASSERT_TRUE(results);
        Seen seen;
        for (const pugi::xml_node item : results.children()) {
            checkPromotions(item, sandbox.server().baseUrl(), millisecondsNow(), seen);
            // Items without a coupon store "", since pugixml's child_value of a null node is
            // empty. The start-up list's day 7 is recorded too, but only days 0 and 9 are
            // compared.
            if (answer.results == std::string_view("result_list"))
                couponIds[answer.day][at(item, {"item_id"})] =
                    pathCoupon(item).child_value("promotion_id");
        }
        EXPECT_GT(seen.coupons, 0);
        if (answer.every) {
            EXPECT_GT(seen.endedCoupons, 0);
            // Fewer than half the coupons may have ended: with 40 coupons, at most 19 (40 / 2 =
            // 20, strictly less).
            EXPECT_LT(seen.endedCoupons, seen.coupons / 2);
            EXPECT_GT(seen.withoutPromotions, 0);
            EXPECT_GT(seen.withoutFee, 0);
            EXPECT_GT(seen.withOthers, 0);
        }
        all.add(seen);
    }
    EXPECT_GT(all.withoutFee, 0);

    // The campaigns move on with the day counter: nine days on, many a coupon is another.
    int changed = 0;
    // An item that had a coupon on day 0 counts when its day-9 coupon id differs. Reading
    // couponIds[9] with operator[] yields "" for an item missing on day 9, and that also counts as
    // changed.
    for (const auto &[id, coupon] : couponIds[0])
        changed += !coupon.empty() && couponIds[9][id] != coupon;
    EXPECT_GT(changed, 5);
}

// Lists every item of three categories unfiltered, in pages of 100. For each filter, the expected
// ids are that list with the filter's own test applied, order kept. The filtered pages 1 and 2,
// with 5 items each, must match the matching slices and report the full filtered count as their
// total.
TEST(Promotions, EachFilterNarrowsTheResultsAndTheTotalOnEveryPage)
{
    RunningSandbox sandbox;
    const Catalogue &catalogue = sandbox.server().catalogue();
    constexpr std::size_t kCategories = 3;
    constexpr int kPageSize = 5;

    // Every item of the categories, unfiltered, in the search's order.
    struct Listed {
        std::string id;
        bool tmall = false;
        std::int64_t finalFen = 0;
        // Inclusive at both ends: start <= now <= end.
        bool couponHolds = false;
    };
    std::vector<Listed> plain;
    const std::int64_t now = millisecondsNow();
    for (int page = 1;; ++page) {
        const pugi::xml_document doc = parseXml(
            sandbox
                .get(categoriesTarget(catalogue, kCategories, {{"page_no", std::to_string(page)}}))
                .body);
        const auto items = mapData(doc);
        for (const pugi::xml_node item : items) {
            const pugi::xml_node coupon = pathCoupon(item);
            plain.push_back(
                {at(item, {"item_id"}), at(item, {"item_basic_info", "user_type"}) == "1",
                 fen(at(item, {"price_promotion_info", "final_promotion_price"})),
                 coupon && std::stoll(coupon.child_value("promotion_start_time")) <= now &&
                     now <= std::stoll(coupon.child_value("promotion_end_time"))});
        }
        // A page with fewer than 100 items is the last. When the count is an exact multiple of
        // 100, one more empty page is fetched.
        if (items.size() < 100)
            break;
    }
    ASSERT_GT(plain.size(), 300u);

    const struct {
        const char *what;
        Params filter;
        std::function<bool(const Listed &)> keeps;
    } filters[] = {
        {"has_coupon", {{"has_coupon", "true"}}, [](const Listed &i) { return i.couponHolds; }},
        {"is_tmall", {{"is_tmall", "true"}}, [](const Listed &i) { return i.tmall; }},
        {"need_free_shipment",
         {{"need_free_shipment", "true"}},
         [&](const Listed &i) { return catalogue.findOpaqueItem(i.id)->freeShipping; }},
        {"start_price and end_price",
         {{"start_price", "50"}, {"end_price", "150"}},
         [](const Listed &i) { return i.finalFen >= 5000 && i.finalFen <= 15000; }},
        {"has_coupon under 100 yuan",
         {{"has_coupon", "true"}, {"end_price", "100"}},
         [](const Listed &i) { return i.couponHolds && i.finalFen <= 10000; }},
    };
    for (const auto &filter : filters) {
        SCOPED_TRACE(filter.what);
        std::vector<std::string> expected;
        for (const Listed &item : plain) {
            if (filter.keeps(item))
                expected.push_back(item.id);
        }
        // More than one page of 5 keeps page 2 non-empty, and fewer than all items proves the
        // filter narrows the list.
        ASSERT_GT(expected.size(), std::size_t(kPageSize));
        EXPECT_LT(expected.size(), plain.size());
        for (const int page : {1, 2}) {
            const pugi::xml_document doc =
                parseXml(sandbox
                             .get(categoriesTarget(catalogue, kCategories,
                                                   with({{"page_no", std::to_string(page)},
                                                         {"page_size", std::to_string(kPageSize)}},
                                                        filter.filter)))
                             .body);
            EXPECT_EQ(totalOf(doc), int(expected.size())) << "page " << page;
            std::vector<std::string> found;
            for (const pugi::xml_node item : mapData(doc))
                found.push_back(at(item, {"item_id"}));
            // Page p starts at (p - 1) * 5 and holds at most 5 items. With 7 expected ids, page 2
            // holds the last 2.
            const auto first = expected.begin() + (page - 1) * kPageSize;
            EXPECT_EQ(found, std::vector<std::string>(
                                 first, first + std::min<std::ptrdiff_t>(kPageSize,
                                                                         expected.end() - first)))
                << "page " << page;
        }
    }
}

}  // namespace
}  // namespace quenbo::sandbox::test
