/*
 * Runs every statement the program uses on the favourites table "info". The free functions read
 * all rows in storage order and add imported records. FavouritesStore keeps a connection made at
 * construction and opened at first use, the list of favourite ids the views consult, and a
 * price-history object sharing that connection. Column lists come from kFavouriteColumns, so a
 * FavouriteRecord's order matches the insert statement. Each operation opens the database first,
 * then wraps its statements in WithFailureWords so that a failure carries a prefix naming the
 * operation.
 */
#include "core/favourites_store.h"

#include "core/number_format.h"

#include <ctime>
#include <unordered_set>

namespace quenbo {

namespace {

// The statements bind their values instead of quoting them into the text, so no value can
// change a statement.
constexpr std::string_view kSelectAll = "select *from info";
// Used by add to test whether the fid is stored already.
constexpr std::string_view kSelectOne = "select *from info where fid=?";
// Only the ids, for building id sets.
constexpr std::string_view kSelectIds = "select fid from info";
constexpr std::string_view kDeleteOne = "delete from info where fid=?";

// The columns are named, so that neither the listing nor the backup depends on how the table
// was declared.
const std::string &selectInStorageOrder()
{
    // Built once on first call; ordering by rowid gives the rows in the order they were stored.
    static const std::string statement =
        "select " + FavouriteColumnNames() + " from info order by rowid";
    return statement;
}

const std::string &insertStatement()
{
    // With thirteen columns this gives "insert into info(fid,fTitle,…,fVolume)values(?,?,…,?)"
    // with thirteen marks.
    static const std::string statement = [] {
        std::string placeholders;
        for (std::size_t i = 0; i < kFavouriteColumnCount; ++i)
            placeholders.append(i == 0 ? "?" : ",?");
        return "insert into info(" + FavouriteColumnNames() + ")values(" + placeholders + ")";
    }();
    return statement;
}

FavouriteRecord columnsOf(const TTaoBaoData &record)
{
    // The order must follow kFavouriteColumns. The amounts become decimal texts and the counts are
    // widened to 64-bit integers.
    return {
        record.NumIid,
        record.Title,
        record.Nick,
        record.ClickUrl,
        record.ShopClickUrl,
        record.Price,
        formatGeneral(record.Commission),
        record.PicUrl,
        formatGeneral(record.CashBack),
        std::int64_t(record.SalesCount),
        std::int64_t(record.CreditScore),
        record.Location,
        std::int64_t(record.Volume),
    };
}

TTaoBaoData recordOf(const DbRows &rows, std::size_t row)
{
    // The reverse of columnsOf: texts are read by column name, amounts are parsed back, and the
    // counts at 9, 10 and 12 are narrowed to 32 bits.
    const auto text = [&](std::size_t column) { return rows.text(row, kFavouriteColumns[column]); };
    const auto count = [&](std::size_t column) {
        return std::int32_t(rows.integer(row, kFavouriteColumns[column]));
    };
    TTaoBaoData record;
    record.NumIid = text(0);
    record.Title = text(1);
    record.Nick = text(2);
    record.ClickUrl = text(3);
    record.ShopClickUrl = text(4);
    record.Price = text(5);
    record.Commission = parseNumber(text(6));
    record.PicUrl = text(7);
    record.CashBack = parseNumber(text(8));
    record.SalesCount = count(9);
    record.CreditScore = count(10);
    record.Location = text(11);
    record.Volume = count(12);
    return record;
}

}  // namespace

std::string FavouriteColumnNames()
{
    std::string names;
    // The first name follows an empty separator and each later one a comma, giving
    // "fid,fTitle,…,fVolume".
    for (const std::string_view name : kFavouriteColumns)
        names.append(names.empty() ? "" : ",").append(name);
    return names;
}

bool IsFavouriteCountColumn(std::size_t column)
{
    // 9, 10 and 12 are fXiaoCount, fCredit and fVolume in kFavouriteColumns.
    return column == 9 || column == 10 || column == 12;
}

DbRows ReadFavouritesInStorageOrder(FavouritesDb &db)
{
    // Opened first, so that a file that cannot be opened is reported in its own words.
    db.open();
    return WithFailureWords("收藏夹无法导出", [&] { return db.query(selectInStorageOrder()); });
}

FavouritesImport AddNewFavourites(FavouritesDb &db, const std::vector<FavouriteRecord> &records)
{
    db.open();
    return WithFailureWords("收藏夹无法导入", [&] {
        return InTransaction(db, [&] {
            // Read inside the transaction, so that the known ids and the inserts see the same
            // state of the table.
            const DbRows stored = db.query(kSelectIds);
            std::unordered_set<std::string> known;
            for (std::size_t row = 0; row < stored.size(); ++row)
                known.insert(stored.text(row, "fid"));
            FavouritesImport result;
            for (const FavouriteRecord &record : records) {
                // record[0] is the fid and must hold a text. insert fails both for a stored id and
                // for one that came earlier in records, so both count as already there.
                if (!known.insert(std::get<std::string>(record[0])).second) {
                    ++result.alreadyThere;
                    continue;
                }
                db.execute(insertStatement(), record);
                ++result.added;
            }
            return result;
        });
    });
}

FavouritesStore::FavouritesStore(std::string file)
    : m_file(std::move(file))
    , m_db(std::make_unique<FavouritesDb>(m_file))
{
}

FavouritesDb &FavouritesStore::opened()
{
    // The connection is null only after close(); reconnect makes a new one.
    if (!m_db)
        throw DatabaseError("收藏夹数据库没有打开");
    // A file that cannot be opened says so in its own words, before any operation's words
    // are put in front of a statement's error.
    m_db->open();
    return *m_db;
}

DbRows FavouritesStore::rows()
{
    FavouritesDb &db = opened();
    return WithFailureWords("收藏夹无法读取", [&] { return db.query(kSelectAll); });
}

std::vector<TTaoBaoData> FavouritesStore::records()
{
    FavouritesDb &db = opened();
    const DbRows rows =
        WithFailureWords("收藏夹无法读取", [&] { return db.query(selectInStorageOrder()); });
    std::vector<TTaoBaoData> records;
    records.reserve(rows.size());
    // Cleared only after the query succeeded, so a failed read leaves the previous ids in place.
    m_ids.clear();
    for (std::size_t row = 0; row < rows.size(); ++row) {
        records.push_back(recordOf(rows, row));
        m_ids.append(records.back().NumIid);
    }
    return records;
}

void FavouritesStore::add(const TTaoBaoData &record)
{
    FavouritesDb &db = opened();
    const SqlValue key[] = {record.NumIid};
    const FavouriteRecord values = columnsOf(record);
    WithFailureWords("收藏夹无法保存", [&] {
        // Inserts only when no row has this id, so adding twice keeps one row.
        if (db.query(kSelectOne, key).empty())
            db.execute(insertStatement(), values);
    });
    // Reached only when the statement succeeded, so a failed save never counts the id as a
    // favourite.
    if (!m_ids.contains(record.NumIid))
        m_ids.append(record.NumIid);
    // The favourite is stored; a watch that cannot note the day takes that of its first check.
    try {
        // history() can itself raise through opened(); either failure is swallowed, since the
        // favourite is already stored.
        history().noteStored(record.NumIid, std::time(nullptr));
    } catch (const DatabaseError &) {
    }
}

void FavouritesStore::remove(const std::string &id)
{
    FavouritesDb &db = opened();
    const SqlValue key[] = {id};
    WithFailureWords("收藏夹无法删除", [&] { db.execute(kDeleteOne, key); });
    // removeFirst is repeated until it finds nothing, so duplicate entries of the id all go.
    while (m_ids.removeFirst(id)) {
    }
    // A history left behind by a failure only returns if the item is stored again.
    try {
        history().forget(id);
    } catch (const DatabaseError &) {
    }
}

void FavouritesStore::loadIds()
{
    m_ids.clear();
    try {
        const DbRows rows = opened().query(kSelectIds);
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (!m_ids.contains(rows.text(i, "fid")))
                m_ids.append(rows.text(i, "fid"));
    } catch (const DatabaseError &) {
        // Cleared again so that a failure partway through leaves no ids rather than some.
        m_ids.clear();
    }
}

PriceHistory &FavouritesStore::history()
{
    FavouritesDb &db = opened();
    // Made on first use over the current connection; it must go whenever that connection is
    // replaced.
    if (!m_history)
        m_history = std::make_unique<PriceHistory>(db);
    return *m_history;
}

void FavouritesStore::reconnect(int busyTimeoutMs)
{
    // The history goes first because it works over the old connection; the ids are kept.
    m_history.reset();
    m_db = std::make_unique<FavouritesDb>(m_file, busyTimeoutMs);
}

void FavouritesStore::close()
{
    // The history is released before the connection it works over.
    m_ids.clear();
    m_history.reset();
    m_db.reset();
}

}  // namespace quenbo
