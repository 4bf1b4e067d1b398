#pragma once

#include "core/item_sort.h"
#include "core/uTypeData.h"
#include "session/price_watch.h"

#include <QAbstractListModel>
#include <QImage>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace quenbo {

class FavouritesStore;

// The rows of the item list: one page's records in the order they are shown, each with the
// state of its picture and, once made, its thumbnail, and in the favourites listing what the
// price watch says of it. Views, delegates and proxy models read a row through the data roles
// below only. GUI thread only.
class ItemListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum class Picture : std::uint8_t { Waiting, Shown, None };

    struct Row {
        TTaoBaoData record;
        Picture picture = Picture::Waiting;
        QImage thumbnail;  // null until the picture is Shown
        // What the price watch says of a stored favourite; null outside the favourites listing.
        std::optional<PriceWatchView> watch;
    };

    // The roles a row is read by, besides the title (Qt::DisplayRole) and the screen reader's
    // text (Qt::AccessibleTextRole).
    enum Role {
        // The whole row, as a const Row * that holds until the rows change.
        RowRole = Qt::UserRole + 1,
        // The item's id, as a QString.
        IdRole,
    };

    // What the price watch says of the stored favourites, by id.
    using WatchSource = std::function<std::unordered_map<std::string, PriceWatchView>()>;

    // favourites tells which rows are stored favourites (read for the screen reader's text);
    // it must outlive the model.
    explicit ItemListModel(const FavouritesStore &favourites, QObject *parent = nullptr);

    // Replaces every row by the records, in their order, each waiting for its picture; watch
    // (none: outside the favourites listing) tells what the price watch says of each.
    void setPage(std::vector<TTaoBaoData> records, WatchSource watch = nullptr);
    // Asks the watch again for every row: it has learnt something new.
    void refreshWatch();
    void clear();

    // The row at index, which must be in range.
    const Row &row(int index) const { return m_rows[std::size_t(index)]; }
    // The first row with this id, or -1.
    int rowOf(const std::string &id) const;

    // The item's picture arrived: its first row shows the thumbnail, or, for a null one (the
    // picture does not decode), that it has no picture.
    void setThumbnail(const std::string &id, const QImage &thumbnail);
    // The item's picture will not come: its first row shows that it has none, unless a picture
    // is shown there already.
    void markNoPicture(const std::string &id);
    // Removes the first row with this id; false when there is none.
    bool removeItem(const std::string &id);
    // Tells the views that the first row with this id changed (its favourite mark).
    void refresh(const std::string &id);

    // Sorts the rows stably by key; a value outside the four keys keeps the order. Equal rows
    // keep their order both ways.
    void sortRows(ItemSortKey key, bool ascending);

    // What a screen reader reads for a row: its title, price and seller, whether it is a
    // favourite, and what the price watch says of it.
    QString rowText(int index) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // The title for Qt::DisplayRole, rowText for Qt::AccessibleTextRole, and the roles above.
    QVariant data(const QModelIndex &index, int role) const override;

private:
    void changed(int index);
    // Gives every row what the watch says of it.
    void readWatch();

    const FavouritesStore &m_favourites;
    std::vector<Row> m_rows;
    WatchSource m_watch;
};

// The row behind index, of this model or of a proxy model over it; null for none.
const ItemListModel::Row *ItemRow(const QModelIndex &index);

}  // namespace quenbo

Q_DECLARE_METATYPE(const quenbo::ItemListModel::Row *)
