#include "gateway/gateway.h"

#include "core/ucommon.h"
#include "gateway/category_query.h"
#include "gateway/request_time.h"

namespace quenbo {

Gateway::Gateway(const TCommon &common)
    : m_common(common)
{
    m_http.setMaxBodyBytes(kMaxAnswerBytes);
}

std::string Gateway::itemQueryAddress(SearchMode mode, const std::string &keyword,
                                      const std::string &cid, int pageNo, MaterialSort sort) const
{
    ItemQueryInput input;
    input.appKey = m_common.Settings.AppKey;
    input.nick = m_common.Settings.NickName;
    input.mode = mode;
    input.keyword = RemoveBlanks(keyword);
    input.cid = cid;
    input.pageNo = pageNo;
    input.timestamp = RequestTimestamp();
    if (m_common.Settings.Method == ItemMethod::MaterialSearch)
        return MaterialQueryAddress(m_common, {input, m_common.Settings.AdzoneId, sort});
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

bool Gateway::loadCategories(const std::string &parentId,
                             const std::function<void(const TShopClass &)> &add)
{
    std::vector<TShopClass> level;
    const bool answered = !fetchCategories(categoryQueryAddress(parentId), level).failed();
    for (const TShopClass &record : level)
        add(record);
    return answered;
}

ExchangeFailure Gateway::fetchItems(const std::string &address, ItemPage &page)
{
    try {
        page = loadItems(address);
    } catch (const std::exception &error) {
        return DescribeFailure(error);
    }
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
    if (!failure.failed())
        ReadCategoryAnswer(m_xml.documentElement(),
                           [&level](const TShopClass &record) { level.push_back(record); });
    return failure;
}

ExchangeFailure Gateway::fetchItemInfo(const std::string &address, std::vector<PriceReading> &items)
{
    ExchangeFailure failure = loadAnswer(address);
    if (!failure.failed())
        items = ReadItemInfoAnswer(m_xml.documentElement());
    return failure;
}

}  // namespace quenbo
