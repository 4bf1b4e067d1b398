// The item information (taobao.tbk.item.info.upgrade.get): at most 20 opaque ids a call, the
// refusal of the old numeric ids, items no longer promoted left out, prices that follow the day
// counter, and the call-limit fault.
#include "sandbox/addresses.h"
#include "sandbox/gateway.h"
#include "sandbox/text_format.h"
#include "sandbox_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quenbo::sandbox::test {
namespace {

const char *const kRoot = "tbk_item_info_upgrade_get_response";

// Joins the ids with commas and no trailing separator, so {"a", ""} gives "a,", which is how the
// empty-id case reaches the server.
std::string infoTarget(const std::vector<std::string> &ids)
{
    std::string list;
    for (const std::string &id : ids)
        list += (list.empty() ? "" : ",") + id;
    Params params = commonParams(std::string(kItemInfoMethod));
    params.emplace_back("item_id", list);
    return signedTarget(params);
}

// One answered item: item_id as answered, input_item_iid as echoed from the request, and the two
// prices from price_promotion_info.
struct Detail {
    std::string id;
    std::string inputId;
    std::string price;
    std::string finalPrice;
};

// Takes every child of results in document order; a missing child yields an empty string through
// pugixml's child_value rather than failing.
std::vector<Detail> details(const pugi::xml_document &doc)
{
    std::vector<Detail> found;
    for (const pugi::xml_node detail : doc.child(kRoot).child("results").children())
        found.push_back(
            {detail.child_value("item_id"), detail.child_value("input_item_iid"),
             detail.child("price_promotion_info").child_value("zk_final_price"),
             detail.child("price_promotion_info").child_value("final_promotion_price")});
    return found;
}

// The first count items in catalogue order; count must not exceed the catalogue's size.
std::vector<std::string> opaqueIds(const Catalogue &catalogue, std::size_t count)
{
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < count; ++i)
        ids.push_back(catalogue.items()[i].opaqueId);
    return ids;
}

TEST(SandboxItemInfo, AnswersEachItemAskedForInItsGroups)
{
    RunningSandbox sandbox;
    const Catalogue &catalogue = sandbox.server().catalogue();
    // Asks for the most ids one call allows and expects them back in the order asked.
    const std::vector<std::string> ids = opaqueIds(catalogue, kMaxItemInfoIds);
    const pugi::xml_document doc = parseXml(sandbox.get(infoTarget(ids)).body);
    const std::vector<Detail> found = details(doc);
    ASSERT_EQ(found.size(), ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(found[i].id, ids[i]);
        EXPECT_EQ(found[i].inputId, ids[i]);
        // Day 0 has the catalogue's price.
        EXPECT_EQ(found[i].price, yuanText(catalogue.items()[i].priceFen));
    }
    const pugi::xml_node first = doc.child(kRoot).child("results").first_child();
    // The results element carries list="true", as the platform marks its lists.
    EXPECT_STREQ(doc.child(kRoot).child("results").attribute("list").value(), "true");
    EXPECT_FALSE(std::string(first.child("item_basic_info").child_value("title")).empty());
    EXPECT_FALSE(std::string(first.child("publish_info").child_value("income_rate")).empty());
    EXPECT_FALSE(std::string(doc.child(kRoot).child_value("request_id")).empty());
}

TEST(SandboxItemInfo, RefusesWhatThePlatformRefuses)
{
    RunningSandbox sandbox;
    const Catalogue &catalogue = sandbox.server().catalogue();
    const struct {
        const char *what;
        std::vector<std::string> ids;
        const char *code;
        const char *subCode;
    } cases[] = {
        {"21 ids", opaqueIds(catalogue, kMaxItemInfoIds + 1), "41",
         "isv.invalid-parameter:item_id"},
        {"an old numeric id among new ones",
         {catalogue.items()[0].opaqueId, catalogue.items()[1].numIid},
         "15",
         "-4003"},
        {"an empty id", {catalogue.items()[0].opaqueId, ""}, "41", "isv.invalid-parameter:item_id"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const pugi::xml_document doc = parseXml(sandbox.get(infoTarget(c.ids)).body);
        EXPECT_STREQ(doc.child("error_response").child_value("code"), c.code);
        EXPECT_STREQ(doc.child("error_response").child_value("sub_code"), c.subCode);
    }
    // No item_id parameter at all is a missing argument, code 40, rather than an invalid one.
    Params params = commonParams(std::string(kItemInfoMethod));
    const pugi::xml_document missing = parseXml(sandbox.get(signedTarget(params)).body);
    EXPECT_STREQ(missing.child("error_response").child_value("code"), "40");
}

TEST(SandboxItemInfo, PricesAndPromotionFollowTheDayCounter)
{
    RunningSandbox sandbox;
    const std::vector<std::string> ids = opaqueIds(sandbox.server().catalogue(), kMaxItemInfoIds);
    const std::vector<Detail> dayZero = details(parseXml(sandbox.get(infoTarget(ids)).body));
    ASSERT_EQ(dayZero.size(), ids.size());

    // The day control takes a form field day; setting it to 3 changes prices and drops some items
    // from promotion.
    const httplib::Result set = sandbox.client().Post(std::string(kDayControlPath), "day=3",
                                                      "application/x-www-form-urlencoded");
    ASSERT_TRUE(set && set->status == 200);
    const std::vector<Detail> dayThree = details(parseXml(sandbox.get(infoTarget(ids)).body));
    // Some items are no longer promoted and left out; the others have moved, some down.
    EXPECT_LT(dayThree.size(), ids.size());
    EXPECT_GT(dayThree.size(), ids.size() / 2);
    // Days are matched by id, not position, because dropped items shift the day-three list; at
    // least one item must be cheaper than on day 0.
    int lower = 0;
    for (const Detail &now : dayThree)
        for (const Detail &before : dayZero)
            if (now.id == before.id && std::stod(now.price) < std::stod(before.price))
                ++lower;
    EXPECT_GT(lower, 0);
    // The same day gives the same answer.
    EXPECT_EQ(details(parseXml(sandbox.get(infoTarget(ids)).body)).size(), dayThree.size());

    // A negative day is refused with 400 and does not reach the counter.
    const httplib::Result bad = sandbox.client().Post(std::string(kDayControlPath), "day=-1",
                                                      "application/x-www-form-urlencoded");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400);
    // A clear puts the counter back to the day the sandbox was started at.
    const httplib::Result cleared = sandbox.client().Post(std::string(kFaultClearPath), "",
                                                          "application/x-www-form-urlencoded");
    ASSERT_TRUE(cleared && cleared->status == 200);
    // The default configuration starts at day 0, so the clear must bring the counter back there.
    EXPECT_EQ(sandbox.server().day(), 0);
}

TEST(SandboxItemInfo, TheCallLimitFaultSaysHowLongTheBanLasts)
{
    RunningSandbox sandbox;
    // A one-time rate-limit fault on this method with a 4500 ms delay: the refusal reports 5
    // seconds, so 4500 ms is rounded up to whole seconds.
    ASSERT_TRUE(sandbox.setFault("path=/router/rest&method=" + std::string(kItemInfoMethod) +
                                 "&kind=rate_limit&delay_ms=4500&times=1"));
    const std::vector<std::string> ids = opaqueIds(sandbox.server().catalogue(), 2);
    const pugi::xml_document refused = parseXml(sandbox.get(infoTarget(ids)).body);
    EXPECT_STREQ(refused.child("error_response").child_value("code"), "7");
    EXPECT_STREQ(refused.child("error_response").child_value("sub_msg"),
                 "This ban will last for 5 more seconds");
    // Only once.
    EXPECT_EQ(details(parseXml(sandbox.get(infoTarget(ids)).body)).size(), 2u);
}

TEST(SandboxItemInfo, TheDayCounterStartsAtTheConfiguredDay)
{
    SandboxConfig config;
    config.day = 7;
    // The configured start day is readable from a server that was never started on a port.
    EXPECT_EQ(SandboxServer(config).day(), 7);
}

}  // namespace
}  // namespace quenbo::sandbox::test
