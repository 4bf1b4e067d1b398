/*
 * Builds signed gateway addresses for item, category and item-information queries, and fetches and
 * reads their answers over one HttpClient and one XmlDocument that the object owns. Each fetch
 * turns a thrown error into an ExchangeFailure through DescribeFailure, then checks the parsed
 * root with ReadRefusal, so the gateway's error_response counts as a failure even though it
 * parses. The fetch methods read from m_xml after loading it, so one answer must be read before
 * the next load replaces it.
 */
#include "gateway/gateway.h"

#include "core/ucommon.h"
#include "gateway/category_query.h"
#include "gateway/request_time.h"

namespace quenbo {

Gateway::Gateway(const TCommon &common)
    : m_common(common)
{
    // This is only the starting cap: ExchangeScope in GatewayExchanges sets the cap again through
    // http() for each exchange.
    m_http.setMaxBodyBytes(kMaxAnswerBytes);
}

std::string Gateway::itemQueryAddress(const ItemQuery &query) const
{
    // A query that is no search takes its stored address unchanged and unsigned, with no
    // timestamp.
    if (!query.isSearch())
        return query.address;
    ItemQueryInput input;
    input.appKey = m_common.Settings.AppKey;
    input.nick = m_common.Settings.NickName;
    input.mode = query.mode;
    input.keyword = RemoveBlanks(query.keyword);
    input.cid = query.categoryId;
    input.pageNo = query.pageNo;
    input.timestamp = RequestTimestamp();
    // Today's method also gets the adzone, the sort and the filters; the other request is built
    // from input alone, so it ignores sort and filters.
    if (m_common.Settings.todaysItemMethod())
        return MaterialQueryAddress(m_common,
                                    {input, m_common.Settings.AdzoneId, query.sort, query.filters});
    return ItemQueryAddress(m_common, input);
}

std::string Gateway::categoryQueryAddress(const std::string &parentId) const
{
    return CategoryQueryAddress(m_common, parentId, RequestTimestamp());
}

std::string Gateway::itemInfoQueryAddress(const std::vector<std::string> &ids) const
{
    return ItemInfoQueryAddress(m_common, ids, RequestTimestamp());
}

ItemPage Gateway::loadItems(const std::string &address)
{
    m_xml.load(m_http, address);
    return ReadAnyItemAnswer(m_xml.documentElement());
}

ExchangeFailure Gateway::fetchItems(const std::string &address, ItemPage &page)
{
    try {
        // page is assigned only after loadItems returns, so a throw leaves the caller's page
        // untouched.
        page = loadItems(address);
    } catch (const std::exception &error) {
        return DescribeFailure(error);
    }
    // page has already been overwritten by what was read from this root, so a Refused result still
    // comes with the assigned page.
    return ReadRefusal(m_xml.documentElement());
}

ExchangeFailure Gateway::loadAnswer(const std::string &address)
{
    try {
        m_xml.load(m_http, address);
    } catch (const std::exception &error) {
        return DescribeFailure(error);
    }
    // The gateway's refusal parses too, but it is no answer to the question.
    return ReadRefusal(m_xml.documentElement());
}

ExchangeFailure Gateway::fetchCategories(const std::string &address, std::vector<TShopClass> &level)
{
    ExchangeFailure failure = loadAnswer(address);
    // Records are appended to level, so entries already in it stay ahead of the new ones.
    if (!failure.failed())
        ReadCategoryAnswer(m_xml.documentElement(),
                           [&level](const TShopClass &record) { level.push_back(record); });
    return failure;
}

ExchangeFailure Gateway::fetchItemInfo(const std::string &address, std::vector<PriceReading> &items)
{
    ExchangeFailure failure = loadAnswer(address);
    // Unlike the categories, the readings replace whatever items held.
    if (!failure.failed())
        items = ReadItemInfoAnswer(m_xml.documentElement());
    return failure;
}

}  // namespace quenbo
