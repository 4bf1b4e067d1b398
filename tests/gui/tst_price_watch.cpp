#include "core/ucommon.h"
#include "gui_test_support.h"
#include "received_requests.h"
#include "sandbox/catalogue.h"
#include "sandbox/sandbox_server.h"
#include "ui/favourites/price_watcher.h"
#include "ui/items/item_list_model.h"
#include "ui/widgets/picture_button.h"
#include "ui/window/ufrmmain.h"
#include "window_controls.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QInputDialog>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

using namespace quenbo;
using namespace quenbo::testsupport;

namespace fs = std::filesystem;

namespace {

constexpr int kDay = 3;
constexpr const char *kMaterialSearch = "taobao.tbk.dg.material.optional.upgrade";
constexpr const char *kItemInfo = "taobao.tbk.item.info.upgrade.get";

// A notification service on the session bus, on a connection of its own: what the desktop's
// notification daemon would show is kept here.
class NotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Shown {
        QString application, summary, body;
    };
    std::vector<Shown> shown;

public slots:
    uint Notify(const QString &application, uint, const QString &, const QString &summary,
                const QString &body, const QStringList &, const QVariantMap &, int)
    {
        shown.push_back({application, summary, body});
        return uint(shown.size());
    }
};

std::string yuan(std::int64_t fen)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(fen / 100),
                  static_cast<long long>(fen % 100));
    return text;
}

std::int64_t count(const fs::path &file, const std::string &sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt *statement = nullptr;
    std::int64_t value = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

}  // namespace

// The favourites' price watch in the real window against the sandbox's item information: the
// checks after the start-up list and on request, the favourites view with today's prices, the
// drop announced once through a notification service on the session bus, and the window free
// while a check waits.
class PriceWatchTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void theFavouritesViewShowsTodaysPricesAndADropIsAnnouncedOnce();
    void theWindowStaysFreeWhileACheckWaits();
    void aCallLimitIsWaitedOutAndOtherFailuresAreSaid();
    void withoutANotificationServiceTheDropIsSaidInTheStatusLine();
    void theDropThresholdIsAskedForAndKept();

private:
    // Stores, as the favourite button does, items whose prices at kDay have dropped by a fifth,
    // risen, stayed, one stored at no price, one the sandbox no longer promotes and one of the
    // old numeric form; returns the dropped one's id.
    std::string storeFavourites();
    // Runs the first loading, after which the watch starts, and waits until the window is idle.
    void startUp();
    bool waitForCheck();
    std::vector<ReceivedRequest> infoCalls() const;
    Tfrm_main &window() { return m_fixture.window(); }
    QAction *action(const char *name) { return window().findChild<QAction *>(name); }
    QString statusText() { return ui(window()).L_Status->text(); }
    QListView *list() { return ui(window()).itemTree; }
    fs::path database() { return m_fixture.folder().databaseFile(); }

    SandboxedWindow m_fixture;
    std::unique_ptr<ReceivedLog> m_received;
    NotificationService m_service;
    QDBusConnection m_bus{QString()};
};

void PriceWatchTest::initTestCase()
{
    m_fixture.startSuite({{"ItemMethod", kMaterialSearch}, {"AdzoneId", "10001"}});
    m_received = std::make_unique<ReceivedLog>(m_fixture.sandbox());
    m_bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                          QStringLiteral("notification-service"));
    QVERIFY2(m_bus.isConnected(), "the suite runs on a session bus (dbus-run-session)");
    QVERIFY(m_bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &m_service,
                                 QDBusConnection::ExportAllSlots));
    QVERIFY(m_bus.registerService(QStringLiteral("org.freedesktop.Notifications")));
}

void PriceWatchTest::init()
{
    m_service.shown.clear();
    QVERIFY(m_fixture.openWindow());
}

void PriceWatchTest::cleanup()
{
    m_fixture.finishTest();
}

std::string PriceWatchTest::storeFavourites()
{
    // The sandbox answers at kDay's prices; the favourites were stored at other ones.
    m_fixture.sandbox().setDay(kDay);
    const sandbox::Catalogue &catalogue = m_fixture.sandbox().catalogue();
    std::vector<const sandbox::Item *> promoted;
    const sandbox::Item *gone = nullptr;
    for (const sandbox::Item &item : catalogue.items()) {
        if (!sandbox::promotedOnDay(item, kDay))
            gone = gone ? gone : &item;
        else if (promoted.size() < 4)
            promoted.push_back(&item);
    }
    if (!gone || promoted.size() < 4)
        return {};
    const auto store = [&](const std::string &id, const char *title, const std::string &price) {
        TTaoBaoData record;
        record.NumIid = id;
        record.Title = title;
        record.Nick = "某某旗舰店";
        record.Price = price;
        record.PicUrl = m_fixture.sandbox().baseUrl() + "/pic/" + id;
        window().Common().Favourites.add(record);
    };
    const auto today = [&](std::size_t i) { return sandbox::priceFenOnDay(*promoted[i], kDay); };
    store(promoted[0]->opaqueId, "降价的连衣裙", yuan(today(0) * 5 / 4));
    store(promoted[1]->opaqueId, "涨价的外套", yuan(today(1) * 9 / 10));
    store(promoted[2]->opaqueId, "价格没变的围巾", yuan(today(2)));
    store(promoted[3]->opaqueId, "收藏时没有价格的帽子", "面议");
    store(gone->opaqueId, "不再推广的鞋子", "59.00");
    store("5551234", "旧编号的手套", "20.00");
    // Three earlier days' checks, the last a day ago, so the rows have a history to draw.
    std::vector<std::string> ids;
    for (const sandbox::Item *item : promoted)
        ids.push_back(item->opaqueId);
    PriceHistory &history = window().Common().Favourites.history();
    const std::int64_t now = std::time(nullptr);
    for (int daysAgo = 3; daysAgo >= 1; --daysAgo) {
        std::vector<PriceReading> readings;
        for (std::size_t i = 0; i < promoted.size(); ++i)
            readings.push_back(
                {ids[i], yuan(today(i) * (100 + (daysAgo * 7 + int(i) * 5) % 23) / 100), "", 0});
        history.recordCheck(now - daysAgo * 86400, ids, readings);
    }
    return promoted[0]->opaqueId;
}

void PriceWatchTest::startUp()
{
    m_received->mark();
    window().trm_loadTimer();
    QVERIFY(waitForGateway(window()));
}

bool PriceWatchTest::waitForCheck()
{
    // The timer that waits out the platform's call limit.
    QTimer *ban = window().PriceWatch().findChild<QTimer *>(QStringLiteral("trm_priceBan"));
    if (!ban)
        return false;
    return QTest::qWaitFor([&] { return window().GatewayIdle() && !ban->isActive(); }, 30000);
}

std::vector<ReceivedRequest> PriceWatchTest::infoCalls() const
{
    std::vector<ReceivedRequest> calls;
    for (const ReceivedRequest &request : m_received->pages())
        if (request.param("method") == kItemInfo)
            calls.push_back(request);
    return calls;
}

void PriceWatchTest::theFavouritesViewShowsTodaysPricesAndADropIsAnnouncedOnce()
{
    const std::string dropped = storeFavourites();
    QVERIFY(!dropped.empty());
    startUp();
    QVERIFY(waitForCheck());
    // One call for the five favourites of today's form; the numeric id is never sent.
    const std::vector<ReceivedRequest> calls = infoCalls();
    QCOMPARE(calls.size(), std::size_t(1));
    const std::string asked = calls[0].param("item_id");
    QCOMPARE(std::count(asked.begin(), asked.end(), ','), 4);
    QVERIFY(asked.find("5551234") == std::string::npos);
    QCOMPARE(count(database(), "select count(*) from price_history where time > " +
                                   std::to_string(std::time(nullptr) - 3600)),
             4);
    QCOMPARE(count(database(), "select count(*) from info"), 6);

    // Announced once, naming the item and its two prices.
    QVERIFY(QTest::qWaitFor([&] { return !m_service.shown.empty(); }, 10000));
    QCOMPARE(m_service.shown.size(), std::size_t(1));
    QCOMPARE(m_service.shown[0].application, QStringLiteral("Quenbo"));
    QCOMPARE(m_service.shown[0].summary, QStringLiteral("收藏的商品降价了"));
    qInfo("notification received: \"%s\" / \"%s\" / \"%s\"",
          qPrintable(m_service.shown[0].application), qPrintable(m_service.shown[0].summary),
          qPrintable(m_service.shown[0].body));
    QVERIFY2(m_service.shown[0].body.startsWith(QStringLiteral("降价的连衣裙：")) &&
                 m_service.shown[0].body.endsWith(QStringLiteral("（-20%）")),
             qPrintable(m_service.shown[0].body));

    QTest::mouseClick(ui(window()).b_sc, Qt::LeftButton);
    QVERIFY(waitForWorkers(window()));
    QCOMPARE(itemRows(list()).rowCount(), 6);
    const auto readOf = [&](const char *title) {
        const ItemListModel &rows = itemRows(list());
        for (int row = 0; row < rows.rowCount(); ++row)
            if (rows.row(row).record.Title == title)
                return rows.rowText(row);
        return QString();
    };
    QVERIFY2(readOf("降价的连衣裙").contains(QStringLiteral("，今日 ")) &&
                 readOf("降价的连衣裙").endsWith(QStringLiteral("（-20%）")),
             qPrintable(readOf("降价的连衣裙")));
    QVERIFY2(readOf("涨价的外套").contains(QStringLiteral("，涨 ")),
             qPrintable(readOf("涨价的外套")));
    QVERIFY(readOf("价格没变的围巾").endsWith(QStringLiteral("，价格未变")));
    QVERIFY(readOf("不再推广的鞋子").endsWith(QStringLiteral("，已不再推广")));
    QVERIFY(readOf("旧编号的手套").endsWith(QStringLiteral("，旧编号，无法查价")));
    qInfo("screen reader, dropped row: %s", qPrintable(readOf("降价的连衣裙")));
    const QString folder = qEnvironmentVariable("QUENBO_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(window().grab().save(folder + QStringLiteral("/favourites_watch.png")));
    }

    // A restart within six hours asks nothing and announces nothing again; the view still
    // shows what the last check found.
    m_fixture.closeWindow();
    QVERIFY(m_fixture.openWindow());
    startUp();
    QTest::qWait(300);
    QVERIFY(infoCalls().empty());
    QCOMPARE(m_service.shown.size(), std::size_t(1));
    QTest::mouseClick(ui(window()).b_sc, Qt::LeftButton);
    QVERIFY(readOf("降价的连衣裙").endsWith(QStringLiteral("（-20%）")));
}

void PriceWatchTest::theWindowStaysFreeWhileACheckWaits()
{
    storeFavourites();
    QVERIFY(postSandboxFault(m_fixture.sandbox().baseUrl(),
                             std::string("path=/router/rest&method=") + kItemInfo +
                                 "&kind=slow&delay_ms=4000"));
    m_received->mark();
    action("N_CheckPrices")->trigger();
    QCOMPARE(statusText(), QStringLiteral("正在检查收藏的价格 …"));
    // The File menu opens while the call is held at the sandbox.
    QMenu *file = ui(window()).N1->menu();
    file->popup(window().mapToGlobal(QPoint(10, 20)));
    QVERIFY(QTest::qWaitForWindowExposed(file));
    QVERIFY(!window().GatewayIdle());
    const std::string today = "select count(*) from price_history where time > " +
                              std::to_string(std::time(nullptr) - 3600);
    QCOMPARE(count(database(), today), 0);
    file->hide();
    QVERIFY(waitForCheck());
    QCOMPARE(statusText(), QStringLiteral("已检查 5 件收藏的价格"));
    QCOMPARE(count(database(), today), 4);
}

void PriceWatchTest::aCallLimitIsWaitedOutAndOtherFailuresAreSaid()
{
    storeFavourites();
    QVERIFY(postSandboxFault(m_fixture.sandbox().baseUrl(),
                             std::string("path=/router/rest&method=") + kItemInfo +
                                 "&kind=rate_limit&delay_ms=1000&times=1"));
    m_received->mark();
    action("N_CheckPrices")->trigger();
    QVERIFY(QTest::qWaitFor([&] { return statusText().contains(QStringLiteral("1 秒后可再试")); },
                            10000));
    QVERIFY(waitForCheck());
    QCOMPARE(infoCalls().size(), std::size_t(2));
    QCOMPARE(statusText(), QStringLiteral("已检查 5 件收藏的价格"));

    // libcurl asks once more on a fresh connection when a kept one breaks before any byte.
    QVERIFY(
        postSandboxFault(m_fixture.sandbox().baseUrl(), std::string("path=/router/rest&method=") +
                                                            kItemInfo + "&kind=drop&times=2"));
    action("N_CheckPrices")->trigger();
    QVERIFY(waitForCheck());
    QCOMPARE(statusText(), QStringLiteral("价格检查失败：连接中断"));
    // A press on the failure asks again, and the success clears it.
    QTest::mouseClick(ui(window()).L_Status, Qt::LeftButton);
    QVERIFY(waitForCheck());
    QCOMPARE(statusText(), QStringLiteral("已检查 5 件收藏的价格"));
}

void PriceWatchTest::withoutANotificationServiceTheDropIsSaidInTheStatusLine()
{
    storeFavourites();
    QVERIFY(m_bus.unregisterService(QStringLiteral("org.freedesktop.Notifications")));
    startUp();
    QVERIFY(waitForCheck());
    QVERIFY(QTest::qWaitFor(
        [&] { return statusText().startsWith(QStringLiteral("降价：降价的连衣裙：")); }, 10000));
    QVERIFY(m_service.shown.empty());
    QVERIFY(m_bus.registerService(QStringLiteral("org.freedesktop.Notifications")));
}

void PriceWatchTest::theDropThresholdIsAskedForAndKept()
{
    QCOMPARE(window().Common().Settings.DropPercent, 10);
    // The dialog is answered as a user would: a new value typed, then OK.
    bool asked = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        asked = dialog->intValue() == 10 && dialog->intMinimum() == 1 && dialog->intMaximum() == 90;
        dialog->setIntValue(25);
        dialog->accept();
    });
    action("N_DropAlert")->trigger();
    QVERIFY(asked);
    QCOMPARE(window().Common().Settings.DropPercent, 25);
    // Kept for the next start.
    m_fixture.closeWindow();
    QVERIFY(m_fixture.openWindow());
    QCOMPARE(window().Common().Settings.DropPercent, 25);
}

// The suite runs on a session bus of its own, where it serves the desktop's notifications
// itself: started anew under dbus-run-session, which ends the bus with it.
int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QUENBO_OWN_DBUS")) {
        ::setenv("QUENBO_OWN_DBUS", "1", 1);
        std::vector<char *> command = {const_cast<char *>("dbus-run-session"),
                                       const_cast<char *>("--")};
        command.insert(command.end(), argv, argv + argc);
        command.push_back(nullptr);
        ::execvp(command[0], command.data());
        std::perror("dbus-run-session");
        return 1;
    }
    QApplication application(argc, argv);
    PriceWatchTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_price_watch.moc"
