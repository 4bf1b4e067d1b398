/*
 * Checks how the item query for taobao.taobaoke.items.get is built and signed. ItemQueryElements
 * gives the request's name=value elements in a fixed order sorted by name, and the gateway joins
 * them after its base address. The tests rebuild the elements by hand to confirm which form of the
 * keyword is signed and which is sent. They also check that two addresses built within the same
 * second match.
 */
#include "core/ucommon.h"
#include "gateway/gateway.h"
#include "gateway/item_query.h"
#include "gateway_test_support.h"

#include <gtest/gtest.h>

#include <optional>

namespace quenbo {
namespace {

// The keyword-or-category element among the item query's elements.
constexpr std::size_t kSearchedElement = 6;

// The value of name in the address's query, or nothing.
std::optional<std::string> parameter(const std::string &address, const std::string &name)
{
    // Tries "&name=" first, then falls back to "?name=" for the first parameter after the query
    // mark. The value runs to the next '&' or to the end, and is returned still encoded.
    const std::string key = "&" + name + "=";
    std::size_t at = address.find(key);
    std::size_t start = at + key.size();
    if (at == std::string::npos) {
        at = address.find("?" + name + "=");
        if (at == std::string::npos)
            return std::nullopt;
        // The + 2 skips the '?' and the '='.
        start = at + name.size() + 2;
    }
    const std::size_t end = address.find('&', start);
    return address.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(ItemQueryElements, AreInTheirOrder)
{
    ItemQueryInput input{"K", "nick", SearchMode::Keyword, "ab", "77", 3, "2010-05-04 09:03:07"};
    // Only the first element lacks the leading '&', and "&sign=" stays an empty placeholder.
    const std::vector<std::string> expected = {
        "app_key=K",
        "&end_commissionRate=9500",
        "&end_credit=5goldencrown",
        "&end_price=500000",
        "&fields=num_iid,title,nick,pic_url,price,click_url,commission,commission_rate,"
        "commission_num,commission_volume,shop_click_url,seller_credit_score,item_location,volume",
        "&format=xml",
        "&keyword=ab",
        "&method=taobao.taobaoke.items.get",
        "&nick=nick",
        "&page_no=3",
        "&page_size=40",
        "&sign=",
        "&sort=credit_desc",
        "&start_commissionNum=5",
        "&start_commissionRate=1000",
        "&start_credit=1heart",
        "&start_price=1",
        "&timestamp=2010-05-04 09:03:07",
        "&v=2.0"};
    EXPECT_EQ(ItemQueryElements(input), expected);
    input.mode = SearchMode::Category;
    EXPECT_EQ(ItemQueryElements(input).at(kSearchedElement), "&cid=77");
    input.mode = SearchMode::None;
    // With no search the slot remains as an empty string, so later elements keep their positions.
    EXPECT_EQ(ItemQueryElements(input).at(kSearchedElement), "");
    // Only spaces are removed; the tab survives.
    EXPECT_EQ(RemoveBlanks(" a b\t c "), "ab\tc");
}

// The gateway of a program whose application key is the sandbox's.
class ItemQueryAddressTest : public ::testing::Test {
protected:
    testsupport::ProgramCommon m_program{{{"App_Key", "10000001"}}};
    Gateway m_gateway{m_program.common()};
};

TEST_F(ItemQueryAddressTest, KeywordIsSignedRawAndSentEncoded)
{
    const struct {
        const char *name;
        SearchMode mode;
        std::string keyword;
        std::string cid;
        int page;
        std::string sent;      // the keyword or cid element as sent
        std::string signedAs;  // the same element as signed
    } cases[] = {
        {"blanks removed, every byte encoded", SearchMode::Keyword, "a b", "9", 1,
         "&keyword=%61%62", "&keyword=ab"},
        {"only blanks", SearchMode::Keyword, "   ", "", 1, "&keyword=", "&keyword="},
        {"chinese bytes", SearchMode::Keyword, "连衣 裙", "", 2,
         "&keyword=%E8%BF%9E%E8%A1%A3%E8%A3%99", "&keyword=连衣裙"},
        {"category unencoded", SearchMode::Category, "x", "50010", 12, "&cid=50010", "&cid=50010"},
    };
    const TCommon &common = m_program.common();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ItemQuery query;
        query.mode = c.mode;
        query.keyword = c.keyword;
        query.categoryId = c.cid;
        query.pageNo = c.page;
        const std::string address = m_gateway.itemQueryAddress(query);
        // The elements are joined directly after the gateway's base address, starting with the app
        // key.
        EXPECT_TRUE(address.starts_with(common.Signer().gatewayUrl() +
                                        "app_key=10000001&end_commissionRate="))
            << address;
        EXPECT_EQ(parameter(address, "page_no"), std::to_string(c.page));
        EXPECT_EQ(parameter(address, "keyword").has_value(), c.mode == SearchMode::Keyword);
        EXPECT_EQ(parameter(address, "cid").has_value(), c.mode == SearchMode::Category);
        // Every keyword byte is sent percent-encoded ("ab" as "%61%62") and directly followed by
        // the method element; a category id goes out unencoded.
        EXPECT_NE(address.find(c.sent + "&method="), std::string::npos) << address;

        // The signature covers the raw element and the bare placeholder.
        const std::optional<std::string> timestamp = parameter(address, "timestamp");
        ASSERT_TRUE(timestamp) << address;
        // Rebuilding with an empty keyword and cid, then putting the raw element into slot 6,
        // gives the list that the address's sign must equal the signature of.
        const ItemQueryInput input{
            common.Settings.AppKey, common.Settings.NickName, c.mode, "", "", c.page, *timestamp};
        std::vector<std::string> elements = ItemQueryElements(input);
        elements.at(kSearchedElement) = c.signedAs;
        EXPECT_EQ(parameter(address, "sign"), common.SignRequest(elements));
    }
}

TEST_F(ItemQueryAddressTest, SameInputsInOneSecondGiveOneAddress)
{
    const ItemQuery query = ItemQuery::keywordSearch("鞋").atPage(4);
    // Timestamps have one-second resolution, so a tick between the two calls can make them differ;
    // up to five attempts allow for that.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::string first = m_gateway.itemQueryAddress(query);
        const std::string second = m_gateway.itemQueryAddress(query);
        if (parameter(first, "timestamp") == parameter(second, "timestamp")) {
            EXPECT_EQ(first, second);
            return;
        }
    }
    FAIL() << "the clock moved on at every attempt";
}

}  // namespace
}  // namespace quenbo
