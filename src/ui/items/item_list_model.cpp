/*
 * Holds the item list's rows for Qt views. setPage replaces every row in one model reset, and each
 * row starts with its picture Waiting. Pictures then arrive per id through setThumbnail or
 * markNoPicture, and each such change is reported for that one row through changed. Rows are found
 * by a linear search for the first matching NumIid, so any later duplicate is never reached by id.
 * The watch source is kept with the page: refreshWatch asks it again and reports every row as
 * changed, and sortRows reorders the rows while moving persistent indexes so views and proxies
 * keep their place.
 */
#include "ui/items/item_list_model.h"

#include "core/favourites_store.h"
#include "core/number_format.h"
#include "core/price_promotion.h"

#include <algorithm>
#include <ctime>
#include <numeric>

namespace quenbo {

namespace {

QString text(const std::string &utf8)
{
    // The size is passed, so the whole std::string is converted, embedded null bytes included.
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

}  // namespace

ItemListModel::ItemListModel(const FavouritesStore &favourites, QObject *parent)
    : QAbstractListModel(parent)
    , m_favourites(favourites)
{
}

void ItemListModel::setPage(std::vector<TTaoBaoData> records, WatchSource watch)
{
    beginResetModel();
    m_watch = std::move(watch);
    m_rows.clear();
    m_rows.reserve(records.size());
    for (TTaoBaoData &record : records)
        m_rows.push_back(Row{std::move(record), Picture::Waiting, {}, std::nullopt});
    // Runs inside the reset, so views first see the rows with their watch already filled in and no
    // dataChanged is needed.
    readWatch();
    endResetModel();
}

void ItemListModel::refreshWatch()
{
    // With no rows, the range end would be index(-1), so an empty list reports nothing.
    if (!m_watch || m_rows.empty())
        return;
    readWatch();
    emit dataChanged(index(0), index(int(m_rows.size()) - 1));
}

void ItemListModel::readWatch()
{
    if (!m_watch)
        return;
    // The source is called once per pass; a row whose id is absent from the map gets nullopt,
    // wiping any earlier watch.
    const std::unordered_map<std::string, PriceWatchView> views = m_watch();
    for (Row &row : m_rows) {
        const auto found = views.find(row.record.NumIid);
        row.watch = found == views.end() ? std::nullopt : std::optional(found->second);
    }
}

void ItemListModel::clear()
{
    // Also drops the watch source, so a later refreshWatch does nothing until the next setPage
    // gives one.
    setPage({});
}

int ItemListModel::rowOf(const std::string &id) const
{
    const auto found = std::find_if(m_rows.begin(), m_rows.end(),
                                    [&id](const Row &row) { return row.record.NumIid == id; });
    return found == m_rows.end() ? -1 : int(found - m_rows.begin());
}

void ItemListModel::setThumbnail(const std::string &id, const QImage &thumbnail)
{
    const int index = rowOf(id);
    if (index < 0)
        return;
    Row &row = m_rows[std::size_t(index)];
    row.thumbnail = thumbnail;
    // A null image means the picture gave no thumbnail: the row ends as None rather than staying
    // Waiting.
    row.picture = thumbnail.isNull() ? Picture::None : Picture::Shown;
    changed(index);
}

void ItemListModel::markNoPicture(const std::string &id)
{
    const int index = rowOf(id);
    // Another batch of the same page may have brought the picture already.
    if (index < 0 || m_rows[std::size_t(index)].picture == Picture::Shown)
        return;
    m_rows[std::size_t(index)].picture = Picture::None;
    changed(index);
}

bool ItemListModel::removeItem(const std::string &id)
{
    const int index = rowOf(id);
    if (index < 0)
        return false;
    // Bracketing the erase lets views drop the row and shift persistent indexes below it.
    beginRemoveRows(QModelIndex(), index, index);
    m_rows.erase(m_rows.begin() + index);
    endRemoveRows();
    return true;
}

void ItemListModel::refresh(const std::string &id)
{
    if (const int index = rowOf(id); index >= 0)
        changed(index);
}

void ItemListModel::sortRows(ItemSortKey key, bool ascending)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Taken before the rows move; newPlace below maps each old row to its new place so these can
    // be carried over.
    const QModelIndexList before = persistentIndexList();
    std::vector<std::size_t> order(m_rows.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    // Descending order uses the reversed comparison, so equal rows keep their order both ways.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const TTaoBaoData &first = m_rows[a].record;
        const TTaoBaoData &second = m_rows[b].record;
        return ascending ? CompareItems(first, second, key) < 0
                         : CompareItems(second, first, key) < 0;
    });
    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    std::vector<int> newPlace(m_rows.size());
    for (std::size_t place = 0; place < order.size(); ++place) {
        // Example: order {2,0,1} gives newPlace[2]=0, newPlace[0]=1, newPlace[1]=2, and old row 2
        // is moved first.
        newPlace[order[place]] = int(place);
        sorted.push_back(std::move(m_rows[order[place]]));
    }
    m_rows = std::move(sorted);
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &index : before)
        after << this->index(newPlace[std::size_t(index.row())]);
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QString ItemListModel::rowText(int index) const
{
    const TTaoBaoData &record = row(index).record;
    QString read = text(record.Title);
    if (PriceLowered(record))
        read += QStringLiteral("，券后 ") + text(MainPrice(record)) + QStringLiteral(" 元，原价 ") +
                text(record.Price) + QStringLiteral(" 元");
    else
        read += QStringLiteral("，价格 ") + text(record.Price) + QStringLiteral(" 元");
    // Judged against the current time, so the same row may read differently later; a coupon
    // without a fee only says one exists.
    if (const std::optional<TPromotion> coupon = ActiveCoupon(record, std::time(nullptr)))
        read += coupon->Fee.empty()
                    ? QStringLiteral("，有券")
                    : QStringLiteral("，") + text(CouponChipText(*coupon)) + QStringLiteral(" 元");
    read += QStringLiteral("，掌柜 ") + text(record.Nick);
    if (m_favourites.contains(record.NumIid))
        read += QStringLiteral("，已收藏");
    if (const std::optional<PriceWatchView> &watch = row(index).watch) {
        if (!watch->today.empty())
            read += QStringLiteral("，今日 ") + text(watch->today) + QStringLiteral(" 元");
        if (!watch->words.empty())
            read += QStringLiteral("，") + text(watch->words);
    }
    return read;
}

int ItemListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ItemListModel::data(const QModelIndex &index, int role) const
{
    // Also rejects rows past the end, since row() itself does no bounds check.
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return text(row(index.row()).record.Title);
    case Qt::AccessibleTextRole:
        return rowText(index.row());
    case RowRole:
        // Points into m_rows, so it is good only until setPage, removeItem or sortRows moves or
        // frees the rows.
        return QVariant::fromValue(&row(index.row()));
    case IdRole:
        return text(row(index.row()).record.NumIid);
    default:
        return {};
    }
}

const ItemListModel::Row *ItemRow(const QModelIndex &index)
{
    // Reads through index.data, so a proxy index forwards RowRole to this model and still yields
    // the row.
    return index.isValid() ? index.data(ItemListModel::RowRole).value<const ItemListModel::Row *>()
                           : nullptr;
}

void ItemListModel::changed(int index)
{
    const QModelIndex at = this->index(index);
    emit dataChanged(at, at);
}

}  // namespace quenbo
