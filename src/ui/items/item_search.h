#pragma once

#include "session/search_session.h"
#include "session/status_line.h"
#include "ui/items/item_list_model.h"
#include "ui/items/page_pictures.h"
#include "ui/items/uItemTree.h"

#include <QObject>

#include <cstdint>
#include <string>
#include <string_view>

class QListView;

namespace quenbo {

class GatewayExchanges;
class TCommon;
class TZipFile;
struct ItemPageAnswer;

// The item list's owner: runs its searches and shows their pages. It owns the search session
// (the query asked for, its order, the page strip's state, whether the favourites are listed),
// the list's model, its presenter and the page's pictures. A command asks the session what to
// load, has the gateway's exchanges fetch the query and applies the answer when it comes back:
// rows of the same search stay on screen until the new ones arrive, rows of another list go at
// once. The status line's item topic says what is loading and what failed; changed() tells the
// window to show the new state. GUI thread only.
class ItemSearch : public QObject {
    Q_OBJECT

public:
    // view, common, zip, exchanges and status must outlive the owner; shopMenu opens the shop
    // menu for a row's item.
    ItemSearch(QListView *view, TCommon &common, const TZipFile &zip, GatewayExchanges &exchanges,
               StatusLine &status, TItemTree::ShopMenuHandler shopMenu);
    // Stops the picture downloads before the rows go.
    ~ItemSearch() override;

    // The first loading: the start-up list.
    void startupList();
    // A keyword search for text, page 1; false, and nothing asked, for an empty text.
    bool keywordSearch(std::string_view text);
    // A category search for cid, page 1.
    void categorySearch(const std::string &cid);
    // Loads query as it is (its page included) as the list.
    void load(const ItemQuery &query);
    // The page strip: the page before or after, and the page chosen in the page list.
    void previousPage();
    void nextPage();
    void choosePage(std::string_view text);
    // Asks again for what the list shows: the favourites, or the query asked for last.
    void reload();
    // The sort box's choice: the search shown starts again in that order.
    void orderBy(MaterialSort sort);
    // The filter strip's filters: the search shown starts again with them, unless the lowest
    // price is above the highest, which the status line says and which asks nothing.
    void filterBy(const ItemFilters &filters);
    // A sort button: the rows on screen are sorted, and every page of the search after them.
    void sortRows(ItemSortKey key, bool ascending);
    // Lists every stored favourite, with what the price watch says of each. Raises the
    // database's error, and then lists none.
    void showFavourites();
    // Back from the favourites to the list asked for last.
    void leaveFavourites();
    // What the price watch says of a favourite, for the favourites listing.
    void setWatchSource(ItemListModel::WatchSource watch) { m_watch = std::move(watch); }
    // The price watch has learnt something new: the favourites listed show it.
    void refreshWatch();
    // Replaces the rows by the page's records and fetches their pictures; watch tells what the
    // price watch says of them (none: nothing).
    void showPage(ItemPage page, ItemListModel::WatchSource watch = nullptr);

    // The signed address of the query's list.
    std::string address(const ItemQuery &query) const;
    const SearchSession &session() const { return m_session; }
    ItemListModel &model() { return m_model; }
    PagePictures &pictures() { return m_pictures; }
    TItemTree &presenter() { return m_presenter; }

signals:
    // What the list shows, the page strip, the order or the status line changed.
    void changed();
    // An item answer came back, shown or not.
    void answered();

private:
    // Carries out what a session command asks: loads a query, or shows a refusal.
    void run(const SearchSession::Step &step);
    // Shows the item answer of load ticket, unless a newer load superseded it.
    void apply(std::uint64_t ticket, ItemPageAnswer &answer);
    // Puts the rows in the order of the query asked for, when it has one.
    void sortShownRows();
    // The busy cursor over the list while a page loads, and changed().
    void showProgress();

    QListView *m_view;
    TCommon &m_common;
    GatewayExchanges &m_exchanges;
    StatusLine &m_status;
    SearchSession m_session;
    ItemListModel m_model;
    PagePictures m_pictures;
    TItemTree m_presenter;
    ItemListModel::WatchSource m_watch;
    // The status line says the filters were refused.
    bool m_filtersRefused = false;
};

}  // namespace quenbo
