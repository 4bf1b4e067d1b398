/*
 * Checks how gateway requests are built. Parameter elements sort without regard to case, and the
 * MD5 signature is taken over the sorted name-value pairs after the started common object's
 * secret. The URL keeps the caller's own order. It also covers the gateway address setting,
 * byte-by-byte URL encoding and the six-digit cash-back code that follows the item id.
 */
#include "core/ucommon.h"
#include "started_common.h"

#include <gtest/gtest.h>

#include <cctype>

namespace quenbo {
namespace {

using Elements = std::vector<std::string>;

class RequestTest : public ::testing::Test {
protected:
    testsupport::StartedCommon m_started;
    // Declared after m_started, so it is bound only once that object has been built.
    TCommon &m_common = m_started.common();
};

// Already in sorted order, with an empty sign element in sixth place that a later test fills in.
// Each element after the first carries its leading ampersand, so plain joining yields the query
// string.
const Elements kCategoryQuery = {
    "app_key=12345678",
    "&fields=cid,parent_cid,name,is_parent",
    "&format=xml",
    "&method=taobao.itemcats.get",
    "&parent_cid=0",
    "&sign=",
    "&timestamp=2024-01-02 03:04:05",
    "&v=2.0",
};

// The item query by category places its cid element right after format.
const Elements kItemQueryByCategory = {
    "app_key=12345678",
    "&format=xml",
    "&cid=50010",
    "&fields=num_iid,title",
    "&method=taobao.taobaoke.items.get",
    "&nick=tester",
    "&page_no=1",
    "&sign=",
    "&timestamp=2024-01-02 03:04:05",
    "&v=2.0",
};

// Plain concatenation works because each element carries its own separator.
std::string Joined(const Elements &elements)
{
    std::string text;
    for (const auto &e : elements)
        text += e;
    return text;
}

// Bare elements sort case-insensitively, so "Beta" lands between "alpha" and "CHI". A list already
// in query form, with a bare first element and the rest led by ampersands, comes back untouched
// even with names out of order, as kItemQueryByCategory shows. An empty list stays empty.
TEST(SortParams, OrdersWithoutRegardToCaseAndKeepsAParameterList)
{
    const struct {
        Elements in, out;
    } cases[] = {
        {{"b", "a", "c"}, {"a", "b", "c"}},
        {{"Beta", "alpha", "CHI", "delta"}, {"alpha", "Beta", "CHI", "delta"}},
        {{"v2.0", "app_key1", "timestampx", "cid5", "page_size40", "page_no1"},
         {"app_key1", "cid5", "page_no1", "page_size40", "timestampx", "v2.0"}},
        {kItemQueryByCategory, kItemQueryByCategory},
        {kCategoryQuery, kCategoryQuery},
        {{}, {}},
    };
    for (const auto &c : cases) {
        Elements sorted = c.in;
        RequestSigner::sortParams(sorted);
        EXPECT_EQ(sorted, c.out) << Joined(c.in);
    }
}

// Neither SignRequest nor BuildRequestUrl alters the list passed in, and the URL is the gateway
// address followed by the elements joined as given.
TEST_F(RequestTest, SignsTheCategoryQueryAndKeepsTheCallersList)
{
    Elements elements = kCategoryQuery;
    // MD5 of "test-secret" followed by the name-value pairs in order, from md5sum.
    EXPECT_EQ(m_common.SignRequest(elements), "D9BE9B113D5857E06334555EA066ED65");
    EXPECT_EQ(elements, kCategoryQuery);
    const std::string url = m_common.BuildRequestUrl(elements);
    EXPECT_EQ(elements, kCategoryQuery);
    EXPECT_EQ(url, "https://gw.api.taobao.com/router/rest?" + Joined(kCategoryQuery));
}

TEST_F(RequestTest, SignsTheCidPairAfterAppKeyButShowsItAfterFormat)
{
    // Signed text: app_key, cid, fields, format, method, nick, page_no, timestamp, v.
    EXPECT_EQ(m_common.SignRequest(kItemQueryByCategory), "4D538BB0AA2ADA1B3AF664C4D41EF264");
    // The URL follows the list's own order, so cid stays after format even though it is signed in
    // sorted position.
    const std::string url = m_common.BuildRequestUrl(kItemQueryByCategory);
    EXPECT_NE(url.find("app_key=12345678&format=xml&cid=50010&fields="), std::string::npos) << url;
}

// The keyword's value holds '=' and '&' and must be signed as it stands. The fixed digest pins
// that down.
TEST_F(RequestTest, SignsAKeywordWithItsSpecialCharactersInPlace)
{
    const Elements elements = {
        "app_key=12345678", "&fields=title", "&format=xml", "&keyword=a=b&sign",
        "&method=m",        "&sign=",        "&v=2.0"};
    EXPECT_EQ(m_common.SignRequest(elements), "C72046F8A9C0D0FF7B30378FD9293584");
}

// The sign element's value does not enter the signature, so filling it with the signature yields
// the same signature. The URL then carries the filled element between format's neighbours and
// timestamp.
TEST_F(RequestTest, SignatureIsThirtyTwoUpperCaseDigitsAndIgnoresAFilledSign)
{
    Elements elements = kCategoryQuery;
    const std::string sign = m_common.SignRequest(elements);
    ASSERT_EQ(sign.size(), 32u);
    for (const char c : sign)
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F')) << sign;
    // Index 5 is the empty sign element of kCategoryQuery.
    elements[5] = "&sign=" + sign;
    EXPECT_EQ(m_common.SignRequest(elements), sign);
    EXPECT_NE(m_common.BuildRequestUrl(elements).find("&sign=" + sign + "&timestamp="),
              std::string::npos);
}

// The setting replaces scheme, host and port while the router path stays. A trailing slash on the
// setting does not produce a doubled slash.
TEST_F(RequestTest, GatewaySettingReplacesTheProductionHost)
{
    EXPECT_EQ(m_common.Signer().gatewayUrl(), "https://gw.api.taobao.com/router/rest?");
    m_common.Settings.GatewayAddress = "http://127.0.0.1:8360";
    EXPECT_EQ(m_common.Signer().gatewayUrl(), "http://127.0.0.1:8360/router/rest?");
    m_common.Settings.GatewayAddress = "http://127.0.0.1:8360/";
    EXPECT_EQ(m_common.BuildRequestUrl({"app_key=1"}),
              "http://127.0.0.1:8360/router/rest?app_key=1");
}

// Every byte is percent-encoded in upper-case hex, plain letters included. A UTF-8 character is
// encoded byte by byte, and the NUL row survives because its string is built with an explicit
// length. The flag turns a space into '+' instead of %20.
TEST(UrlEncode, EncodesEveryByte)
{
    const struct {
        std::string text;
        bool plus;
        const char *encoded;
    } cases[] = {
        {"", false, ""},
        {"ab", false, "%61%62"},
        {"a b", true, "%61+%62"},
        {"a b", false, "%61%20%62"},
        {"中", false, "%E4%B8%AD"},
        {std::string("\0&=", 3), false, "%00%26%3D"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RequestSigner::urlEncode(c.text, c.plus), c.encoded);
}

// The amount is written as whole cents in six digits: "12.34" is 1234 cents, padded to 001234.
// More than two decimals, a bare trailing point, or 10000 and above give an empty code. An empty
// amount reads as zero and a leading point is accepted.
TEST(CashBackCode, GivesSixDigitsOrNothing)
{
    const struct {
        const char *amount, *code;
    } cases[] = {
        {"1.5", "000150"},  {"12.34", "001234"},  {"0.05", "000005"},    {"3", "000300"},
        {"0", "000000"},    {"", "000000"},       {"9999.99", "999999"}, {"10000", ""},
        {"10000.5", ""},    {"0.5", "000050"},    {"123.4", "012340"},   {"1.234", ""},
        {"9999", "999900"}, {"1234.5", "123450"}, {"12345.6", ""},       {"1.", ""},
        {".5", "000050"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CashBackCode(c.amount), c.code) << c.amount;
}

// The code follows the item id directly. CashBack(3.00) is 1.5, coded 000150, and CashBack(0.25)
// is 0.12, coded 000012. The address prefix comes from the started common object's settings.
TEST_F(RequestTest, CashBackAddressJoinsPrefixIdAndCode)
{
    TTaoBaoData item;
    item.NumIid = "123456";
    item.CashBack = CashBack(3.00);
    EXPECT_EQ(m_common.CashBackUrl(item), "http://127.0.0.1:1/fanxian?id=123456000150");
    item.CashBack = CashBack(0.25);
    EXPECT_EQ(m_common.CashBackUrl(item), "http://127.0.0.1:1/fanxian?id=123456000012");
}

}  // namespace
}  // namespace quenbo
