// The item-information call: its batches, its request as the sandbox's own signature check takes
// it, and the walk of its answer.
#include "core/ucommon.h"
#include "gateway/gateway.h"
#include "gateway/item_info.h"
#include "gateway_test_support.h"
#include "platform/xml_document.h"
#include "program_folder.h"
#include "sandbox/addresses.h"
#include "sandbox/query_string.h"
#include "sandbox/sandbox_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <set>

namespace quenbo {
namespace {

TEST(ItemInfoBatches, SendTodaysIdsOnceInCallsOfTwentyAtMost)
{
    // 45 well-formed ids, plus six more inserted at index 3: a numeric id, a repeat of the first
    // id, an empty id, and ids holding a comma, a blank or non-ASCII bytes. All six are expected
    // to be dropped.
    std::vector<std::string> ids;
    for (int i = 0; i < 45; ++i)
        ids.push_back("Ab" + std::to_string(i) + "-x");
    // The old numeric form, a repeat, and ids no call can carry.
    ids.insert(ids.begin() + 3, {"123456789", "Ab0-x", "", "a,b", "a b", "商品"});
    const std::vector<std::vector<std::string>> batches = ItemInfoBatches(ids);
    // Only the 45 distinct well-formed ids remain, split 20 + 20 + 5.
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[0].size(), 20u);
    EXPECT_EQ(batches[1].size(), 20u);
    EXPECT_EQ(batches[2].size(), 5u);
    // "Ab3-x" at index 3 shows that the dropped ids left no gap and that order is kept.
    EXPECT_EQ(batches[0][3], "Ab3-x");
    EXPECT_EQ(batches[2].back(), "Ab44-x");
    // A list of only numeric ids gives no batch at all, not one empty batch.
    EXPECT_TRUE(ItemInfoBatches({"1", "22"}).empty());
}

// The sandbox's gateway behind a program that points at it.
class ItemInfoOnTheWire : public ::testing::Test {
protected:
    // The sandbox is started in the body before baseUrl() feeds the settings. m_gateway is built
    // from m_program's common data and, being declared after it, is destroyed before it.
    ItemInfoOnTheWire()
    {
        m_sandbox.start();
        m_program = std::make_unique<testsupport::ProgramCommon>(
            testsupport::sandboxSettings(m_sandbox.baseUrl()));
        m_gateway = std::make_unique<Gateway>(m_program->common());
    }

    // Builds the signed address for ids and sends it; found receives the readings, and the
    // returned value reports any failure.
    ExchangeFailure check(const std::vector<std::string> &ids, std::vector<PriceReading> &found)
    {
        return m_gateway->fetchItemInfo(m_gateway->itemInfoQueryAddress(ids), found);
    }

    sandbox::SandboxServer m_sandbox{sandbox::SandboxConfig{}};
    std::unique_ptr<testsupport::ProgramCommon> m_program;
    std::unique_ptr<Gateway> m_gateway;
};

TEST_F(ItemInfoOnTheWire, FortyFiveFavouritesAreAskedInThreeSignedCalls)
{
    std::vector<std::string> favourites;
    for (std::size_t i = 0; i < 45; ++i)
        favourites.push_back(m_sandbox.catalogue().items()[i].opaqueId);
    // A numeric id added last; it must be left out of every batch, and no reading for it is
    // expected.
    favourites.push_back("1001");
    const std::size_t before = m_sandbox.receivedCount();
    std::set<std::string> answered;
    for (const std::vector<std::string> &batch : ItemInfoBatches(favourites)) {
        std::vector<PriceReading> found;
        const ExchangeFailure failure = check(batch, found);
        ASSERT_FALSE(failure.failed()) << failure.code << ' ' << failure.subMessage;
        for (const PriceReading &reading : found) {
            EXPECT_FALSE(reading.price.empty());
            EXPECT_FALSE(reading.finalPrice.empty());
            answered.insert(reading.id);
        }
    }
    // end() - 1 leaves out the trailing "1001".
    EXPECT_EQ(answered, std::set<std::string>(favourites.begin(), favourites.end() - 1));

    // Only requests made after before count; three calls match the 20 + 20 + 5 split.
    const std::vector<std::string> calls = m_sandbox.receivedSince(before);
    ASSERT_EQ(calls.size(), 3u);
    for (const std::string &call : calls) {
        const sandbox::QueryParams params = sandbox::parseQuery(sandbox::queryOf(call));
        for (const auto &[name, value] : params) {
            if (name == "item_id") {
                EXPECT_EQ(value.find("1001"), std::string::npos) << call;
            }
        }
    }
}

TEST_F(ItemInfoOnTheWire, TheCallLimitSaysHowLongToWait)
{
    httplib::Client control(m_sandbox.baseUrl());
    // Arms the sandbox to refuse the next item-info call once, as a rate limit with a delay of
    // 2500 ms.
    const httplib::Result set =
        control.Post(std::string(sandbox::kFaultControlPath),
                     "path=/router/rest&method=taobao.tbk.item.info.upgrade.get&kind=rate_limit"
                     "&delay_ms=2500&times=1",
                     "application/x-www-form-urlencoded");
    ASSERT_TRUE(set && set->status == 200);
    std::vector<PriceReading> found;
    const ExchangeFailure failure = check({m_sandbox.catalogue().items()[0].opaqueId}, found);
    EXPECT_EQ(failure.kind, ExchangeFailure::Kind::Refused);
    EXPECT_EQ(failure.code, "7");
    // The 2500 ms delay is expected back as 3 whole seconds, rounded up.
    EXPECT_EQ(BanSeconds(failure), 3);
    EXPECT_TRUE(found.empty());
    // With times=1 the fault is used up, so the same call now succeeds and gives the one reading.
    EXPECT_FALSE(check({m_sandbox.catalogue().items()[0].opaqueId}, found).failed());
    EXPECT_EQ(found.size(), 1u);
}

std::vector<std::string> walk(const std::string &xml)
{
    XmlDocument document;
    document.loadFromText(xml);
    std::vector<std::string> read;
    // Each reading becomes "id|price|finalPrice|volume".
    for (const PriceReading &r : ReadItemInfoAnswer(document.documentElement()))
        read.push_back(r.id + "|" + r.price + "|" + r.finalPrice + "|" + std::to_string(r.volume));
    return read;
}

std::string answer(const std::string &details)
{
    return "<tbk_item_info_upgrade_get_response><results list=\"true\">" + details +
           "</results><request_id>r</request_id></tbk_item_info_upgrade_get_response>";
}

TEST(ReadItemInfoAnswer, ReadsEachItemsPriceFromItsGroups)
{
    // The id comes from input_item_iid when present, else from item_id, and is trimmed of blanks.
    // Price comes from zk_final_price and the final price from final_promotion_price, while
    // reserve_price is not used; volume comes from item_basic_info. A detail with no id gives no
    // reading, and prices that are not non-negative numbers read as empty. An answer without
    // results, or a refusal, gives nothing.
    const struct {
        const char *name;
        std::string xml;
        std::vector<std::string> read;
    } cases[] = {
        {"nested",
         answer("<tbk_item_detail><item_id>new-1</item_id><input_item_iid>Ab-1</input_item_iid>"
                "<item_basic_info><title>t</title><volume>321</volume></item_basic_info>"
                "<price_promotion_info><reserve_price>99.00</reserve_price>"
                "<zk_final_price>88.00</zk_final_price>"
                "<final_promotion_price>79.20</final_promotion_price></price_promotion_info>"
                "<publish_info><income_rate>5.50</income_rate></publish_info></tbk_item_detail>"),
         {"Ab-1|88.00|79.20|321"}},
        {"missing groups, the id it has",
         answer("<tbk_item_detail><item_id>Ab-2</item_id></tbk_item_detail>"
                "<tbk_item_detail><title>no id</title></tbk_item_detail>"),
         {"Ab-2|||0"}},
        {"prices that are no numbers",
         answer("<tbk_item_detail><input_item_iid>Ab-3</input_item_iid><price_promotion_info>"
                "<zk_final_price>面议</zk_final_price><final_promotion_price>-1"
                "</final_promotion_price></price_promotion_info></tbk_item_detail>"),
         {"Ab-3|||0"}},
        {"an id of bad bytes is kept as text",
         answer("<tbk_item_detail><input_item_iid> ../商品 1 "
                "</input_item_iid></tbk_item_detail>"),
         {"../商品 1|||0"}},
        {"no results",
         "<tbk_item_info_upgrade_get_response><request_id>r</request_id>"
         "</tbk_item_info_upgrade_get_response>",
         {}},
        {"the refusal",
         "<error_response><code>15</code><msg>Remote service error</msg><sub_code>-4003"
         "</sub_code><sub_msg>您输入的商品ID不合法，请使用升级后的新商品ID</sub_msg>"
         "</error_response>",
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(walk(c.xml), c.read);
    }
    std::string many;
    for (int i = 0; i < 30; ++i)
        many += "<tbk_item_detail><item_id>x" + std::to_string(i) + "</item_id></tbk_item_detail>";
    // Thirty details must be cut down to kMaxItemInfoIds readings.
    EXPECT_EQ(walk(answer(many)).size(), kMaxItemInfoIds);
}

}  // namespace
}  // namespace quenbo
