/*
 * Tests how Gateway turns an ItemQuery into a request address, and how ItemQuery compares lists.
 * Each case starts from a factory query (keywordSearch, categorySearch or listAt), applies a
 * Change through changed, and asks the gateway for itemQueryAddress. It then parses the address
 * back with the sandbox helpers and reads single parameters through value. Under settings with
 * ItemMethod and AdzoneId, the order and filters appear as request parameters. Under settings with
 * only App_Key, the address stays the same whatever they are, and a listAt query yields its own
 * address under either settings. The last two tests pin down atPage, sameList and ==.
 */
#include "core/ucommon.h"
#include "gateway/gateway.h"
#include "gateway/search_query.h"
#include "gateway_test_support.h"
#include "sandbox/query_string.h"
#include "sandbox/signature.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quenbo {
namespace {

// The value of the first parameter with this name; none when there is none.
std::optional<std::string> value(const sandbox::QueryParams &params, std::string_view name)
{
    // Walks the pairs in their parsed order, so a name that appears twice yields its earliest
    // value.
    for (const auto &[key, text] : params)
        if (key == name)
            return text;
    return std::nullopt;
}

// Settings under which the first test expects the order and the filters to become request
// parameters.
const std::map<std::string, std::string> kTodaysMethod = {
    {"App_Key", "10000001"},
    {"ItemMethod", "taobao.tbk.dg.material.optional.upgrade"},
    {"AdzoneId", "10001"}};
// Settings without ItemMethod or AdzoneId, under which the second test expects sort, filters and
// row sort to leave the address unchanged.
const std::map<std::string, std::string> kItemMethod = {{"App_Key", "10000001"}};

using Change = std::function<void(ItemQuery &)>;

// Takes the query by value, so every case edits its own copy and the base query stays as built.
ItemQuery changed(ItemQuery query, const Change &change)
{
    change(query);
    return query;
}

TEST(ItemQueryAddress, TodaysMethodAsksTheOrderAndTheFilters)
{
    // The program object owns the settings-built TCommon that common refers to, and it stays in
    // scope for the whole test.
    const testsupport::ProgramCommon program(kTodaysMethod);
    const TCommon &common = program.common();
    const Gateway gateway(common);
    // What the request asks besides the search, as "name=value" in the request's order; a
    // parameter it leaves out is not listed.
    const auto asked = [](const sandbox::QueryParams &params) {
        std::string text;
        // Example: params holding start_price=1 and end_price=500000 give "end_price=500000
        // start_price=1"; the space is added only once text already holds a pair.
        for (const char *name :
             {"end_price", "has_coupon", "is_tmall", "need_free_shipment", "sort", "start_price"})
            if (const std::optional<std::string> found = value(params, name))
                text += (text.empty() ? "" : " ") + std::string(name) + "=" + *found;
        return text;
    };
    // Each case names itself, edits the query, and gives the extra parameters expected; with no
    // edits the request still carries end_price=500000 and start_price=1.
    const struct {
        const char *name;
        Change change;
        std::string asked;
    } cases[] = {
        {"the platform's own order", [](ItemQuery &) {}, "end_price=500000 start_price=1"},
        {"price rising", [](ItemQuery &q) { q.sort = MaterialSort::PriceAscending; },
         "end_price=500000 sort=final_promotion_price_asc start_price=1"},
        {"price falling", [](ItemQuery &q) { q.sort = MaterialSort::PriceDescending; },
         "end_price=500000 sort=final_promotion_price_des start_price=1"},
        // The search has no seller credit to order by.
        {"seller credit", [](ItemQuery &q) { q.sort = MaterialSort::CreditDescending; },
         "end_price=500000 start_price=1"},
        {"sales", [](ItemQuery &q) { q.sort = MaterialSort::SalesDescending; },
         "end_price=500000 sort=total_sales_des start_price=1"},
        {"rows sorted on screen only",
         [](ItemQuery &q) {
             // A row sort only reorders rows on screen, so the expected string equals the unedited
             // case.
             q.rowSort = RowSort{ItemSortKey::Price, false};
         },
         "end_price=500000 start_price=1"},
        {"a lowest price", [](ItemQuery &q) { q.filters.minPrice = 20; },
         "end_price=500000 start_price=20"},
        {"a highest price", [](ItemQuery &q) { q.filters.maxPrice = 300; },
         "end_price=300 start_price=1"},
        {"Tmall only", [](ItemQuery &q) { q.filters.tmallOnly = true; },
         "end_price=500000 is_tmall=true start_price=1"},
        {"with a coupon", [](ItemQuery &q) { q.filters.withCoupon = true; },
         "end_price=500000 has_coupon=true start_price=1"},
        {"free shipping", [](ItemQuery &q) { q.filters.freeShipping = true; },
         "end_price=500000 need_free_shipment=true start_price=1"},
        {"an order and every filter",
         [](ItemQuery &q) {
             q.sort = MaterialSort::SalesDescending;
             // The two numbers are the lowest and highest price, as start_price=5 and end_price=50
             // in the expected string show; all three flags are set.
             q.filters = {5, 50, true, true, true};
         },
         "end_price=50 has_coupon=true is_tmall=true need_free_shipment=true "
         "sort=total_sales_des start_price=5"},
    };
    for (const auto &c : cases) {
        // Labels any failure inside this iteration with the case name.
        SCOPED_TRACE(c.name);
        const std::string address =
            gateway.itemQueryAddress(changed(ItemQuery::keywordSearch("连衣裙"), c.change));
        // queryOf takes the query part of the address and parseQuery splits it into name and value
        // pairs, decoded.
        const sandbox::QueryParams params = sandbox::parseQuery(sandbox::queryOf(address));
        EXPECT_EQ(asked(params), c.asked);
        // The keyword comes back under "q" as the same text, after encoding and parsing.
        EXPECT_EQ(value(params, "q"), "连衣裙");
        // Signed with every element it sends.
        EXPECT_TRUE(sandbox::signatureMatches(params, common.Settings.AppSecret,
                                              value(params, "sign").value_or("")))
            << address;
    }
}

TEST(ItemQueryAddress, TheItemMethodAsksTheSameWhateverTheOrderAndTheFilters)
{
    const testsupport::ProgramCommon program(kItemMethod);
    const Gateway gateway(program.common());
    // Sets an order, every filter and a row sort at once, so any of them leaking into the address
    // would make it differ from the plain query's.
    const Change dress = [](ItemQuery &q) {
        q.sort = MaterialSort::PriceAscending;
        q.filters = {5, 50, true, true, true};
        q.rowSort = RowSort{ItemSortKey::Sales, true};
    };
    for (const ItemQuery &plain :
         {ItemQuery::keywordSearch("鞋").atPage(4), ItemQuery::categorySearch("16")}) {
        // Cast to int so the trace can print the mode.
        SCOPED_TRACE(int(plain.mode));
        const ItemQuery dressed = changed(plain, dress);
        bool compared = false;
        // Both addresses carry the second they were signed in.
        for (int attempt = 0; attempt < 5 && !compared; ++attempt) {
            // Both addresses are built back to back to raise the chance they share a timestamp.
            const std::string first = gateway.itemQueryAddress(plain);
            const std::string second = gateway.itemQueryAddress(dressed);
            const auto timestamp = [](const std::string &address) {
                return value(sandbox::parseQuery(sandbox::queryOf(address)), "timestamp");
            };
            // Only addresses from the same second are compared whole. If the clock ticks between
            // the two calls, the pair is built again, up to five tries.
            if (timestamp(first) == timestamp(second)) {
                EXPECT_EQ(first, second);
                compared = true;
            }
        }
        // Fails only if all five tries straddled a second boundary.
        EXPECT_TRUE(compared) << "the clock moved on at every attempt";
    }
}

TEST(ItemQueryAddress, TheListAtAnAddressIsThatAddressForEitherMethod)
{
    // Sort and filter are set so the test shows they are ignored for a list at an address.
    ItemQuery list = ItemQuery::listAt("http://host/index.xml");
    list.sort = MaterialSort::SalesDescending;
    list.filters.tmallOnly = true;
    // Uses both settings maps, so the result does not depend on ItemMethod or AdzoneId.
    for (const auto &settings : {kTodaysMethod, kItemMethod}) {
        const testsupport::ProgramCommon program(settings);
        EXPECT_EQ(Gateway(program.common()).itemQueryAddress(list), "http://host/index.xml");
    }
}

// A search in an order with filters and rows sorted on screen, at page 3.
ItemQuery dressedSearch()
{
    ItemQuery query = ItemQuery::keywordSearch("连衣裙").atPage(3);
    query.sort = MaterialSort::PriceAscending;
    // The flags are tmallOnly, withCoupon and freeShipping, in that order. That is why the
    // sameList cases below turn tmallOnly off and the other two on to make a difference.
    query.filters = {10, 200, true, false, false};
    // A row sort is set so that the tests can show it is left out of sameList.
    query.rowSort = RowSort{ItemSortKey::Price, true};
    return query;
}

TEST(ItemQuery, AtPageIsTheSameSearchAtThatPage)
{
    const ItemQuery query = dressedSearch();
    // atPage returns a copy; query itself keeps page 3.
    const ItemQuery later = query.atPage(7);
    EXPECT_EQ(later.pageNo, 7);
    EXPECT_TRUE(later.sameList(query));
    // Returning to page 3 gives back an equal query, so atPage changes nothing but pageNo.
    EXPECT_EQ(later.atPage(3), query);
}

TEST(ItemQuery, TheSameListIsEverythingButThePageAndTheRowsOrder)
{
    // Each case below edits one field of the same dressed search and states whether it still names
    // the same list and whether it is still equal.
    const ItemQuery base = dressedSearch();
    const struct {
        const char *name;
        Change change;
        bool sameList;
        bool equal;
    } cases[] = {
        {"nothing", [](ItemQuery &) {}, true, true},
        {"the page", [](ItemQuery &q) { q.pageNo = 4; }, true, false},
        {"the rows' order",
         [](ItemQuery &q) {
             // Changes the sort key and direction of the on-screen sort, which sameList ignores
             // but == does not.
             q.rowSort = RowSort{ItemSortKey::Sales, false};
         },
         true, false},
        {"no rows' order", [](ItemQuery &q) { q.rowSort.reset(); }, true, false},
        {"the mode", [](ItemQuery &q) { q.mode = SearchMode::Category; }, false, false},
        {"the keyword", [](ItemQuery &q) { q.keyword = "T恤"; }, false, false},
        {"the category", [](ItemQuery &q) { q.categoryId = "16"; }, false, false},
        {"the order", [](ItemQuery &q) { q.sort = MaterialSort::PriceDescending; }, false, false},
        {"the lowest price", [](ItemQuery &q) { q.filters.minPrice = 11; }, false, false},
        {"no lowest price", [](ItemQuery &q) { q.filters.minPrice.reset(); }, false, false},
        {"the highest price", [](ItemQuery &q) { q.filters.maxPrice = 199; }, false, false},
        {"Tmall only", [](ItemQuery &q) { q.filters.tmallOnly = false; }, false, false},
        {"with a coupon", [](ItemQuery &q) { q.filters.withCoupon = true; }, false, false},
        {"free shipping", [](ItemQuery &q) { q.filters.freeShipping = true; }, false, false},
        {"the address", [](ItemQuery &q) { q.address = "http://host/index.xml"; }, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ItemQuery other = changed(base, c.change);
        // Checked in both directions, so sameList must be symmetric for every case.
        EXPECT_EQ(base.sameList(other), c.sameList);
        EXPECT_EQ(other.sameList(base), c.sameList);
        // Equality holds only for the unedited case; page and row sort count for == though not for
        // sameList.
        EXPECT_EQ(base == other, c.equal);
    }
    // Two lists at different addresses are different lists, even though neither carries a keyword,
    // category, order or filter.
    EXPECT_FALSE(
        ItemQuery::listAt("http://host/a.xml").sameList(ItemQuery::listAt("http://host/b.xml")));
}

}  // namespace
}  // namespace quenbo
