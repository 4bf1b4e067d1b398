/*
 * Drives the favourites feature through the main window: each test opens a window on the fixture's
 * folder, clicks rows and buttons as a user would, then checks three things: the rows shown, the
 * ids stored in the database file, and the requests the sandbox logged since the last mark(). The
 * fixture starts the sandbox once per suite, prepares a fresh folder before each test and tears it
 * down after. The helpers above the class set database state directly (a stored row, a read-only
 * header) or turn rows and menus into click points and key presses.
 */
#include "core/ucommon.h"
#include "gui_test_support.h"
#include "interface_pictures.h"
#include "received_requests.h"
#include "sandbox/sandbox_server.h"
#include "session/search_session.h"
#include "ui/items/uItemTree.h"
#include "ui/widgets/picture_button.h"
#include "ui/widgets/skin.h"
#include "ui/window/ufrmmain.h"
#include "window_controls.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <httplib.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <memory>

using namespace quenbo;
using namespace quenbo::testsupport;

namespace fs = std::filesystem;

namespace {

// Stores one favourite, its thirteen values in the table's column order.
void storeRow(const fs::path &file, const std::vector<std::string> &values)
{
    sqlite3 *db = nullptr;
    QVERIFY(sqlite3_open(file.c_str(), &db) == SQLITE_OK);
    sqlite3_stmt *statement = nullptr;
    // Thirteen placeholders, one per column; a value list shorter than that leaves the remaining
    // parameters unbound, which SQLite inserts as NULL.
    QVERIFY(sqlite3_prepare_v2(db, "insert into info values (?,?,?,?,?,?,?,?,?,?,?,?,?)", -1,
                               &statement, nullptr) == SQLITE_OK);
    // Parameters are numbered from 1, and SQLITE_TRANSIENT makes SQLite copy each text, so the
    // binding does not depend on the strings' buffers afterwards.
    for (std::size_t i = 0; i < values.size(); ++i)
        sqlite3_bind_text(statement, int(i) + 1, values[i].c_str(), -1, SQLITE_TRANSIENT);
    // An insert completes in a single step, so SQLITE_DONE means the row was written.
    QCOMPARE(sqlite3_step(statement), SQLITE_DONE);
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

// Marks the file as written by a later version of the file format, which SQLite opens for
// reading only (the header's write version above 2); unlike file modes this holds for root.
void makeReadOnly(const fs::path &file)
{
    // Byte 18 of the SQLite header is the write version; byte 19, the read version, is left alone
    // so the file still reads. The stream writes the byte when it closes at the end of the
    // function.
    std::fstream io(file, std::ios::in | std::ios::out | std::ios::binary);
    io.seekp(18);
    io.put(char(3));
}

// The favourite button of a row (the third button at the right end).
QPoint favouriteButton(int row)
{
    // Viewport coordinates: x is fixed at the button column and y moves down one row height per
    // row, so row 1 is kRowHeight + 65 from the top of the viewport.
    return {630, row * TItemTree::kRowHeight + 65};
}

// Switches the data cache as a user does: Alt+S opens the settings menu at "数据缓存", Return
// chooses it. True when the menu opened and closed with the choice.
bool switchDataCache(Tfrm_main &window)
{
    // The Alt shortcut only reaches an active window, so the window is raised and awaited before
    // the key press.
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        return false;
    QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
    QMenu *settings = ui(window).N3->menu();
    // Return chooses whatever the menu highlights, so the test stops unless the open popup is the
    // settings menu and its highlighted action is N4.
    if (QApplication::activePopupWidget() != settings || settings->activeAction() != ui(window).N4)
        return false;
    QTest::keyClick(settings, Qt::Key_Return);
    // Choosing an entry closes the menu, so a menu still visible means Return was not taken as a
    // choice.
    return !settings->isVisible();
}

}  // namespace

// The favourites view and the favourite button of the rows, end to end: the real window, a
// real database file made from the shipped schema and a sandbox that checks timestamps.
class FavouritesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void favouritesAreAddedListedRemovedAndKept();
    void favouriteButtonFollowsTheStore();
    // QtTest runs each test with a _data companion once for every row that function adds, fetching
    // the values with QFETCH.
    void listedFavouritesTakeEachFieldFromItsColumn_data();
    void listedFavouritesTakeEachFieldFromItsColumn();
    void leavingBeforeAnySearchReloadsTheStartUpList();
    void searchesFromTheFavouritesViewLeaveIt();
    void leavingAfterASearchAsksAgainWithAFreshTimestamp();
    void databaseFaultsAreShownAndLoseNothing_data();
    void databaseFaultsAreShownAndLoseNothing();
    void closingWhileWorkersDownloadLeavesNothingBehind_data();
    void closingWhileWorkersDownloadLeavesNothingBehind();

private:
    // Marks right after opening, so gateway() later reports only the requests made after the
    // window opened.
    void makeWindow();
    void postFault(const std::string &form);
    bool search(const QString &text);
    Tfrm_main &window() { return m_fixture.window(); }
    // The messages the window has shown, in order, as the fixture collects them; every test that
    // expects none checks that this list is empty.
    std::vector<QString> &messages() { return m_fixture.messages().texts; }
    QListView *tree() { return ui(window()).itemTree; }
    fs::path database() { return m_fixture.folder().databaseFile(); }
    bool waitForWorkers() { return testsupport::waitForWorkers(window()); }

    SandboxedWindow m_fixture;
    std::unique_ptr<ReceivedLog> m_received;
};

void FavouritesTest::initTestCase()
{
    // The sandbox and the received-request log last for the whole suite; init and cleanup only
    // renew the folder and window around each test.
    m_fixture.startSuite();
    m_received = std::make_unique<ReceivedLog>(m_fixture.sandbox());
}

void FavouritesTest::init()
{
    m_fixture.startTest();
}

void FavouritesTest::cleanup()
{
    m_fixture.finishTest();
}

void FavouritesTest::makeWindow()
{
    QVERIFY(m_fixture.openWindow());
    m_received->mark();
}

void FavouritesTest::postFault(const std::string &form)
{
    QVERIFY(postSandboxFault(m_fixture.sandbox().baseUrl(), form));
}

bool FavouritesTest::search(const QString &text)
{
    // The keyword is set directly rather than typed. The result is false both when the gateway
    // wait fails and when no row comes back, which the empty-keyword case relies on.
    ui(window()).E_Serch->setText(text);
    QTest::mouseClick(ui(window()).b_Srech, Qt::LeftButton);
    return waitForGateway(window()) && tree()->model()->rowCount() > 0;
}

void FavouritesTest::favouritesAreAddedListedRemovedAndKept()
{
    makeWindow();
    QVERIFY(search(QStringLiteral("连衣裙")));
    const std::vector<std::string> found = rowIds(tree());
    click(tree()->viewport(), favouriteButton(0));
    click(tree()->viewport(), favouriteButton(1));
    click(tree()->viewport(), favouriteButton(1));  // a second add stores nothing more
    // Only the first two rows are stored, each once and in the order added, despite the three
    // clicks.
    QCOMPARE(storedFavouriteIds(database()), (std::vector<std::string>{found[0], found[1]}));

    // b_sc opens the favourites view. b_fshop is the back button that appears only in that view,
    // and the page strip is disabled there.
    QTest::mouseClick(ui(window()).b_sc, Qt::LeftButton);
    QVERIFY(ui(window()).b_fshop->isVisible());
    QVERIFY(!ui(window()).pnl_PageControls->isEnabled());
    QCOMPARE(rowIds(tree()), (std::vector<std::string>{found[0], found[1]}));
    QVERIFY(window().Common().IsFavourite(found[0]) && window().Common().IsFavourite(found[1]));
    // The pictures of the listed favourites are fetched by workers into temp as <id>.jpg, so the
    // check waits for the workers first.
    QVERIFY(waitForWorkers());
    for (const std::string &id : {found[0], found[1]})
        QVERIFY(fs::exists(m_fixture.folder().path() / "temp" / (id + ".jpg")));

    // Inside the favourites view the button removes the item from the list and from the file at
    // once.
    click(tree()->viewport(), favouriteButton(0));
    QCOMPARE(rowIds(tree()), std::vector<std::string>{found[1]});
    QCOMPARE(storedFavouriteIds(database()), std::vector<std::string>{found[1]});
    QVERIFY(messages().empty());

    // Kept across a restart on the same folder, listed with what the database holds.
    TTaoBaoData kept;
    // Captured before closing, so the fields can be compared with what the reopened window lists
    // from the database alone.
    kept = shownRecord(ui(window()).itemTree, found[1]);
    m_fixture.closeWindow();
    makeWindow();
    QTest::mouseClick(ui(window()).b_sc, Qt::LeftButton);
    QCOMPARE(rowIds(tree()), std::vector<std::string>{found[1]});
    TTaoBaoData listed;
    listed = shownRecord(ui(window()).itemTree, found[1]);
    QCOMPARE(listed.Title, kept.Title);
    QCOMPARE(listed.Price, kept.Price);
    QCOMPARE(listed.ShopClickUrl, kept.ShopClickUrl);
    QCOMPARE(listed.CashBack, kept.CashBack);
    QCOMPARE(listed.Volume, kept.Volume);
    // Listing favourites after the restart reads only the file: no gateway request since
    // makeWindow's mark.
    QVERIFY(m_received->gateway().empty());
}

void FavouritesTest::listedFavouritesTakeEachFieldFromItsColumn_data()
{
    QTest::addColumn<QString>("yongjin");
    QTest::addColumn<double>("commission");
    QTest::addColumn<QString>("fanxian");
    QTest::addColumn<double>("cashBack");
    // The commission and cash-back columns hold text; the window parses them as numbers, and text
    // that does not parse lists as 0.
    QTest::newRow("numbers") << "6.5" << 6.5 << "3.25" << 3.25;
    QTest::newRow("not numbers read as 0") << "约六元" << 0.0 << "abc" << 0.0;
}

void FavouritesTest::listedFavouritesTakeEachFieldFromItsColumn()
{
    QFETCH(QString, yongjin);
    QFETCH(double, commission);
    QFETCH(QString, fanxian);
    QFETCH(double, cashBack);
    const std::string picture = m_fixture.sandbox().baseUrl() + "/pic/90001_b.jpg";
    // Column order as the assertions below read it back: id, title, nick, click URL, shop URL,
    // price, commission, picture, cash back, sales, credit, location, volume. The picture is
    // served by the sandbox, so a worker can fetch it.
    storeRow(database(), {"90001", "标题甲", "卖家乙", "http://click.example/丙",
                          "http://shop.example/丁", "23.45", yongjin.toStdString(), picture,
                          fanxian.toStdString(), "11", "12", "浙江 杭州", "13"});
    makeWindow();
    QTest::mouseClick(ui(window()).b_sc, Qt::LeftButton);
    QCOMPARE(rowIds(tree()), std::vector<std::string>{"90001"});

    TTaoBaoData listed;
    listed = shownRecord(ui(window()).itemTree, "90001");
    QCOMPARE(listed.NumIid, std::string("90001"));
    QCOMPARE(listed.Title, std::string("标题甲"));
    QCOMPARE(listed.Nick, std::string("卖家乙"));
    QCOMPARE(listed.ClickUrl, std::string("http://click.example/丙"));
    QCOMPARE(listed.ShopClickUrl, std::string("http://shop.example/丁"));
    QCOMPARE(listed.Price, std::string("23.45"));
    QCOMPARE(listed.Commission, commission);
    QCOMPARE(listed.PicUrl, picture);
    QCOMPARE(listed.CashBack, cashBack);
    QCOMPARE(listed.SalesCount, 11);
    QCOMPARE(listed.CreditScore, 12);
    QCOMPARE(listed.Location, std::string("浙江 杭州"));
    QCOMPARE(listed.Volume, 13);
    QVERIFY(listed.HasPicture);
    QVERIFY(window().Common().IsFavourite("90001"));
    QVERIFY(waitForWorkers());
    QVERIFY(messages().empty());
}

void FavouritesTest::leavingBeforeAnySearchReloadsTheStartUpList()
{
    makeWindow();
    // Fires the start-up load by calling the timer's slot directly instead of waiting for the
    // timer.
    window().trm_loadTimer();
    QVERIFY(waitForGateway(window()));
    const std::vector<std::string> startUp = rowIds(tree());
    QVERIFY(!startUp.empty());

    m_received->mark();
    QTest::mouseClick(ui(window()).b_sc, Qt::LeftButton);
    QVERIFY(tree()->model()->rowCount() == 0);
    QTest::mouseClick(ui(window()).b_fshop, Qt::LeftButton);
    QVERIFY(waitForGateway(window()));
    QCOMPARE(rowIds(tree()), startUp);
    QVERIFY(!ui(window()).b_fshop->isVisible());
    std::vector<std::string> paths;
    // Picture fetches are ignored; the one other request must be the start-up list, /index.xml,
    // and no gateway search.
    for (const ReceivedRequest &request : m_received->since())
        if (!request.path.starts_with("/pic/"))
            paths.push_back(request.path);
    QCOMPARE(paths, std::vector<std::string>{"/index.xml"});

    // The start-up list has no pages: the page strip stays off, so a click on "下一页" asks
    // for nothing and the list stays.
    QVERIFY(!ui(window()).pnl_PageControls->isEnabled());
    m_received->mark();
    QTest::mouseClick(ui(window()).b_Pnext, Qt::LeftButton);
    QVERIFY(m_received->gateway().empty());
    QCOMPARE(rowIds(tree()), startUp);
    QVERIFY(messages().empty());
}

void FavouritesTest::searchesFromTheFavouritesViewLeaveIt()
{
    makeWindow();
    // An empty view says so, and so does a search without a keyword.
    QTest::mouseClick(ui(window()).b_sc, Qt::LeftButton);
    QCOMPARE(ui(window()).L_Status->text(), QStringLiteral("还没有收藏的商品"));
    m_received->mark();
    // An empty keyword sends nothing and leaves the favourites view in place.
    QVERIFY(!search(QString()));
    QCOMPARE(ui(window()).L_Status->text(), QStringLiteral("请输入关键字"));
    QVERIFY(ui(window()).b_fshop->isVisible());
    QVERIFY(m_received->gateway().empty());

    QVERIFY(search(QStringLiteral("连衣裙")));
    QVERIFY(!ui(window()).b_fshop->isVisible());
    click(tree()->viewport(), favouriteButton(0));
    const TTaoBaoData stored = shownRecord(tree(), rowIds(tree())[0]);

    // 相近商品 on a favourite searches, and the list is no longer the favourites view: 返回 goes,
    // the page strip comes back, and 取消收藏 keeps the row.
    QTest::mouseClick(ui(window()).b_sc, Qt::LeftButton);
    QVERIFY(ui(window()).b_fshop->isVisible());
    QCOMPARE(rowIds(tree()), std::vector<std::string>{stored.NumIid});
    // The right-click makes the first row the menu's row; the menu is then hidden and N_Db is
    // triggered directly.
    click(tree()->viewport(), QPoint(300, 40), Qt::RightButton);
    ui(window()).Pop_MShop->hide();
    m_received->mark();
    ui(window()).N_Db->trigger();
    QVERIFY(waitForGateway(window()));
    QCOMPARE(m_received->gateway().size(), std::size_t(1));
    // The similar-items keyword is derived from the title, and the request carries it with its
    // spaces removed.
    QCOMPARE(QString::fromStdString(m_received->gateway()[0].param("keyword")),
             QString::fromStdString(SimilarItemsKeyword(stored.Title)).remove(u' '));
    QVERIFY(!ui(window()).b_fshop->isVisible());
    QVERIFY(ui(window()).pnl_PageControls->isEnabled());
    QVERIFY(messages().empty());
    QVERIFY(waitForWorkers());
}

void FavouritesTest::favouriteButtonFollowsTheStore()
{
    // Added from a search, the item is a favourite at once: its button offers removal in this
    // list, in the next search, in the favourites view, back from it, and after a restart.
    makeWindow();
    QVERIFY(search(QStringLiteral("连衣裙")));
    const std::string added = rowIds(tree())[0];
    QVERIFY(!window().Common().IsFavourite(added));
    click(tree()->viewport(), favouriteButton(0));
    QVERIFY(window().Common().IsFavourite(added));
    // A second search finds the item again, and it still reads as a favourite because IsFavourite
    // consults the store, not the previous list.
    QVERIFY(search(QStringLiteral("连衣")));
    QVERIFY(window().Common().IsFavourite(added));
    QTest::mouseClick(ui(window()).b_sc, Qt::LeftButton);
    QCOMPARE(rowIds(tree()), std::vector<std::string>{added});
    QVERIFY(window().Common().IsFavourite(added));
    QTest::mouseClick(ui(window()).b_fshop, Qt::LeftButton);
    QVERIFY(waitForGateway(window()));
    QVERIFY(window().Common().IsFavourite(added));
    QVERIFY(waitForWorkers());
    makeWindow();
    QVERIFY(window().Common().IsFavourite(added));
    QCOMPARE(storedFavouriteIds(database()), std::vector<std::string>{added});
    QVERIFY(messages().empty());
}

void FavouritesTest::leavingAfterASearchAsksAgainWithAFreshTimestamp()
{
    makeWindow();
    QVERIFY(search(QStringLiteral("衬衫")));
    QTest::mouseClick(ui(window()).b_Pnext, Qt::LeftButton);
    QVERIFY(waitForGateway(window()));
    const std::vector<std::string> shown = rowIds(tree());
    QVERIFY(!shown.empty());
    // The last gateway request is the page 2 one, kept to compare keyword, timestamp and
    // signature.
    const ReceivedRequest asked = m_received->gateway().back();

    QTest::mouseClick(ui(window()).b_sc, Qt::LeftButton);
    QTest::qWait(1100);  // the timestamp counts whole seconds
    m_received->mark();
    QTest::mouseClick(ui(window()).b_fshop, Qt::LeftButton);
    QVERIFY(waitForGateway(window()));

    const std::vector<ReceivedRequest> again = m_received->gateway();
    QCOMPARE(again.size(), std::size_t(1));
    QCOMPARE(again[0].param("keyword"), asked.param("keyword"));
    QCOMPARE(again[0].param("page_no"), std::string("2"));
    // The timestamps are compared as strings, which orders them correctly only while both have the
    // same width.
    QVERIFY(again[0].param("timestamp") > asked.param("timestamp"));
    // A new timestamp alone must change the signature, since keyword and page are the same.
    QVERIFY(again[0].param("sign") != asked.param("sign"));
    QCOMPARE(rowIds(tree()), shown);
    // Returning restores the search session on the page it was on, not on page 1.
    QCOMPARE(window().ItemList().session().pageNo(), 2);
    QVERIFY(messages().empty());
}

void FavouritesTest::databaseFaultsAreShownAndLoseNothing_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("listed");     // the stored favourite can still be listed
    QTest::addColumn<QString>("adding");  // what the message of the failed addition starts with
    QTest::addColumn<QString>("sqlite");  // SQLite's own words, which every message carries
    // A missing file cannot be opened at all. A read-only file reads but refuses writes. A locked
    // file refuses both while another connection holds it.
    QTest::newRow("missing") << "missing" << false << "收藏夹数据库无法打开："
                             << "unable to open database file";
    QTest::newRow("read-only") << "read-only" << true << "收藏夹无法保存："
                               << "attempt to write a readonly database";
    QTest::newRow("locked") << "locked" << false << "收藏夹无法保存："
                            << "database is locked";
}

void FavouritesTest::databaseFaultsAreShownAndLoseNothing()
{
    QFETCH(QString, fault);
    QFETCH(bool, listed);
    QFETCH(QString, adding);
    QFETCH(QString, sqlite);
    makeWindow();
    QVERIFY(search(QStringLiteral("连衣裙")));
    const std::vector<std::string> found = rowIds(tree());
    click(tree()->viewport(), favouriteButton(0));
    QTest::mouseClick(ui(window()).b_sc, Qt::LeftButton);
    QCOMPARE(rowIds(tree()), std::vector<std::string>{found[0]});
    QTest::mouseClick(ui(window()).b_fshop, Qt::LeftButton);
    QVERIFY(waitForGateway(window()));
    QCOMPARE(rowIds(tree()), found);
    // A fresh connection, as at the next start, meets the fault at its first statement.
    window().Common().Favourites.reconnect(200);

    // A copy taken before the fault, so the missing case can still check what had been stored.
    const fs::path kept = m_fixture.folder().path() / "kept.db";
    fs::copy_file(database(), kept);
    sqlite3 *locker = nullptr;
    if (fault == "missing") {
        fs::remove(database());
    } else if (fault == "read-only") {
        makeReadOnly(database());
    } else {
        // A second connection holding an exclusive transaction blocks both reads and writes from
        // the window's connection.
        QVERIFY(sqlite3_open(database().c_str(), &locker) == SQLITE_OK);
        QVERIFY(sqlite3_exec(locker, "begin exclusive", nullptr, nullptr, nullptr) == SQLITE_OK);
    }

    // Adding another item fails, is shown and the window goes on.
    click(tree()->viewport(), favouriteButton(1));
    QCOMPARE(messages().size(), std::size_t(1));
    QVERIFY2(messages()[0].startsWith(adding), qPrintable(messages()[0]));
    // The failed addition leaves the search list as it was.
    QCOMPARE(tree()->model()->rowCount(), int(found.size()));

    // Listing shows the error, or the stored row when it can be read.
    QTest::mouseClick(ui(window()).b_sc, Qt::LeftButton);
    // Only the read-only file still reads, so only it lists without a second message.
    QCOMPARE(messages().size(), std::size_t(listed ? 1 : 2));
    if (!listed)
        QVERIFY2(messages()[1].startsWith(QStringLiteral("收藏夹无法读取：")) ||
                     messages()[1].startsWith(QStringLiteral("收藏夹数据库无法打开：")),
                 qPrintable(messages()[1]));
    QCOMPARE(rowIds(tree()),
             listed ? std::vector<std::string>{found[0]} : std::vector<std::string>{});
    if (listed) {
        // A removal the database refuses keeps the stored row: listed again, it is there.
        click(tree()->viewport(), favouriteButton(0));
        QCOMPARE(messages().size(), std::size_t(2));
        QVERIFY2(messages()[1].startsWith(QStringLiteral("收藏夹无法删除：")),
                 qPrintable(messages()[1]));
        QTest::mouseClick(ui(window()).b_sc, Qt::LeftButton);
        QCOMPARE(rowIds(tree()), std::vector<std::string>{found[0]});
    }
    // Each message, whatever its prefix, includes SQLite's own error text for the fault.
    for (const QString &text : messages())
        QVERIFY2(text.contains(sqlite), qPrintable(text));

    QTest::mouseClick(ui(window()).b_fshop, Qt::LeftButton);
    QVERIFY(waitForGateway(window()));
    QCOMPARE(rowIds(tree()), found);
    // The lock is released before closing, so the final read of the database is not blocked.
    if (locker) {
        sqlite3_exec(locker, "rollback", nullptr, nullptr, nullptr);
        sqlite3_close(locker);
    }
    m_fixture.closeWindow();
    // The missing case checks the copy, since its file was removed. The others check the file
    // itself, which must still hold only the first favourite.
    QCOMPARE(storedFavouriteIds(fault == "missing" ? kept : database()),
             std::vector<std::string>{found[0]});
    // The messages this test expected are cleared before cleanup runs.
    m_fixture.messages().clear();
}

void FavouritesTest::closingWhileWorkersDownloadLeavesNothingBehind_data()
{
    QTest::addColumn<bool>("cacheOn");
    QTest::newRow("cache emptied at exit") << false;
    QTest::newRow("cache kept") << true;
}

void FavouritesTest::closingWhileWorkersDownloadLeavesNothingBehind()
{
    QFETCH(bool, cacheOn);
    makeWindow();
    // The cache-kept case turns on the data cache through the settings menu before searching.
    if (cacheOn)
        QVERIFY(switchDataCache(window()));
    QVERIFY(search(QStringLiteral("连衣裙")));
    QVERIFY(waitForWorkers());
    const std::vector<std::string> found = rowIds(tree());
    const fs::path cache = m_fixture.folder().path() / "temp";
    // The first three rows' pictures are deleted so they must be fetched again, and the sandbox is
    // told to stall each fetch for 20 seconds.
    for (const std::string &id : {found[0], found[1], found[2]}) {
        fs::remove(cache / (id + ".jpg"));
        postFault("picture=" + id + "&kind=slow&delay_ms=20000");
    }

    // Three workers, each stalled in the middle of a picture.
    const ItemQuery searched = window().ItemList().session().query();
    // Each page load of the same query starts one worker, and each worker meets the stalled
    // pictures.
    for (int i = 0; i < 3; ++i) {
        window().LoadItemPage(searched);
        QVERIFY(waitForGateway(window()));
    }
    QCOMPARE(window().Common().Workers.size(), std::size_t(3));
    // A short pause lets the workers reach their stalled downloads before the window closes.
    QTest::qWait(200);

    window().close();
    m_fixture.closeWindow();
    std::vector<std::string> left;
    for (const auto &entry : fs::directory_iterator(cache))
        left.push_back(entry.path().filename().string());
    // With the cache off, the temp folder is emptied at exit. With it on, other pictures may stay,
    // but no file for the three stalled pictures may remain.
    if (!cacheOn)
        QVERIFY(left.empty());
    for (const std::string &name : left) {
        QVERIFY(name.ends_with(".jpg"));
        for (const std::string &id : {found[0], found[1], found[2]})
            QVERIFY(name != id + ".jpg");
    }
    QVERIFY(messages().empty());
}

int main(int argc, char *argv[])
{
    // A QApplication is made here because the tests create widgets; QTest::qExec then runs the
    // slots with the command-line arguments.
    QApplication app(argc, argv);
    FavouritesTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_favourites.moc"
