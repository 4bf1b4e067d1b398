#pragma once

#include "core/item_sort.h"
#include "gateway/item_query.h"
#include "gateway/material_search.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quenbo {

// One list the item list asks for, whole: the start-up list at its address, or a keyword or a
// category search with the order the platform is asked for, the filters and the page; and the
// order the rows of each of its pages are put in on screen. It is made once from the controls
// and goes whole to the gateway's address builders and back with the page; another page, a new
// order or a retry is a new value made from it.
struct ItemQuery {
    SearchMode mode = SearchMode::None;  // None: the list at address
    std::string address;                 // the start-up list's address, used as it is
    std::string keyword;                 // without leading and trailing blanks
    std::string categoryId;
    MaterialSort sort = MaterialSort::Platform;  // today's item method only
    ItemFilters filters;                         // today's item method only
    std::optional<RowSort> rowSort;              // none: the answer's order
    std::int32_t pageNo = 1;

    // The start-up list (or any list in the item answer's form) at address.
    static ItemQuery listAt(std::string address);
    static ItemQuery keywordSearch(std::string keyword);
    static ItemQuery categorySearch(std::string cid);

    // Whether this is a search of the gateway, which has pages; the start-up list has none.
    bool isSearch() const { return mode != SearchMode::None; }
    // The same search at page.
    ItemQuery atPage(std::int32_t page) const;
    // Whether other asks for the same list as this one, whatever its page and the order of its
    // rows on screen (and, for the list at an address, whatever its order and filters): its
    // pages then follow this one's.
    bool sameList(const ItemQuery &other) const;

    bool operator==(const ItemQuery &) const = default;
};

}  // namespace quenbo
