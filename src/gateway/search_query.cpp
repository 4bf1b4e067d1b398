/*
 * Builds and compares ItemQuery values: each factory starts from the defaults and sets only its
 * own fields. atPage copies the whole query and changes just the page. sameList decides whether
 * two queries name the same list, ignoring page and on-screen row order.
 */
#include "gateway/search_query.h"

#include <utility>

namespace quenbo {

ItemQuery ItemQuery::listAt(std::string address)
{
    ItemQuery query;
    query.address = std::move(address);
    return query;
}

ItemQuery ItemQuery::keywordSearch(std::string keyword)
{
    ItemQuery query;
    query.mode = SearchMode::Keyword;
    query.keyword = std::move(keyword);
    return query;
}

ItemQuery ItemQuery::categorySearch(std::string cid)
{
    ItemQuery query;
    query.mode = SearchMode::Category;
    query.categoryId = std::move(cid);
    return query;
}

ItemQuery ItemQuery::atPage(std::int32_t page) const
{
    ItemQuery query = *this;
    query.pageNo = page;
    return query;
}

// The address is compared for searches too, where it is normally empty; two queries with different
// rowSort or pageNo still count as the same list.
bool ItemQuery::sameList(const ItemQuery &other) const
{
    if (mode != other.mode || address != other.address)
        return false;
    // The list at an address takes no order and no filters.
    return !isSearch() || (keyword == other.keyword && categoryId == other.categoryId &&
                           sort == other.sort && filters == other.filters);
}

}  // namespace quenbo
