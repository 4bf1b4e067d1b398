#include "core/ucommon.h"
#include "gateway/gateway.h"
#include "gateway/gateway_exchanges.h"
#include "gateway/item_query.h"
#include "gui_test_support.h"
#include "interface_pictures.h"
#include "local_http_server.h"
#include "platform/http_client.h"
#include "received_requests.h"
#include "sandbox/sandbox_server.h"
#include "ui/items/uItemTree.h"
#include "ui/widgets/picture_button.h"
#include "ui/widgets/skin.h"
#include "ui/window/ufrmmain.h"
#include "window_controls.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <httplib.h>

#include <algorithm>
#include <filesystem>
#include <memory>

using namespace quenbo;
using namespace quenbo::testsupport;

namespace {

// The threads of this process now.
int threadCount()
{
    return int(std::distance(std::filesystem::directory_iterator("/proc/self/task"), {}));
}

}  // namespace

class ItemQueryTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void keywordSearchListsThePageAndFetchesItsPictures();
    void categorySearchListsTheCategoryItems();
    void manyContainersStartAtMostFourDownloadThreads();
    void failedPageKeepsTheRowsShownAndSaysSo_data();
    void failedPageKeepsTheRowsShownAndSaysSo();
    void searchWithoutItemsSaysSo();
    void everyStandingFailureIsListedAndRefreshAsksAgain();

private:
    void postFault(const std::string &form);
    bool waitForWorkers();

    Tfrm_main &window() { return m_fixture.window(); }

    SandboxedWindow m_fixture;
};

void ItemQueryTest::initTestCase()
{
    m_fixture.startSuite();
}

void ItemQueryTest::init()
{
    m_fixture.createWindow();
}

void ItemQueryTest::cleanup()
{
    m_fixture.finishTest();
}

void ItemQueryTest::postFault(const std::string &form)
{
    QVERIFY(postSandboxFault(m_fixture.sandbox().baseUrl(), form));
}

bool ItemQueryTest::waitForWorkers()
{
    return testsupport::waitForWorkers(window());
}

void ItemQueryTest::keywordSearchListsThePageAndFetchesItsPictures()
{
    window().LoadItemPage(ItemQuery::keywordSearch("连衣 裙"));
    QVERIFY(waitForGateway(window()));
    // The page is listed before any download thread is made; the threads start once the
    // event loop runs again.
    QCOMPARE(window().Common().DownloadSlots.running(), std::size_t(0));
    const std::vector<std::string> ids = rowIds(ui(window()).itemTree);
    QVERIFY(!ids.empty() && ids.size() <= 40);
    const ItemListModel &items = itemRows(ui(window()).itemTree);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const TTaoBaoData &record = items.row(int(i)).record;
        QVERIFY(record.Title.find("连衣裙") != std::string::npos);
        QVERIFY(record.Title.find("<span") == std::string::npos);
        QVERIFY(record.HasPicture && record.PicUrl.starts_with(m_fixture.sandbox().baseUrl()));
    }
    QVERIFY(waitForWorkers());
    for (const std::string &id : ids)
        QVERIFY(std::filesystem::file_size(*window().Common().CacheFileName(id)) > 0);

    // The next list replaces this one.
    window().LoadItemPage(ItemQuery::listAt(window().Common().Settings.IndexUrl));
    QVERIFY(waitForGateway(window()));
    QCOMPARE(ui(window()).itemTree->model()->rowCount(), 40);
    QVERIFY(rowIds(ui(window()).itemTree) != ids);
    QVERIFY(waitForWorkers());
}

void ItemQueryTest::categorySearchListsTheCategoryItems()
{
    const auto &catalogue = m_fixture.sandbox().catalogue();
    const std::string cid = std::to_string(catalogue.items().front().cid);
    ReceivedLog received(m_fixture.sandbox());
    received.mark();
    window().SearchCategory(cid);
    QVERIFY(waitForGateway(window()));
    QVERIFY(ui(window()).itemTree->model()->rowCount() > 0);
    QCOMPARE(window().ItemList().session().shown(), std::optional(ItemQuery::categorySearch(cid)));
    const std::vector<ReceivedRequest> asked = received.gateway();
    QCOMPARE(asked.size(), std::size_t(1));
    QCOMPARE(asked[0].param("cid"), cid);
    QCOMPARE(asked[0].param("page_no"), std::string("1"));
    QVERIFY(waitForWorkers());
}

void ItemQueryTest::manyContainersStartAtMostFourDownloadThreads()
{
    // An answer of 10,000 containers of one item each, every picture slow to come.
    const std::string base = m_fixture.sandbox().baseUrl();
    std::string answer = "<taobaoke_items_get_response>";
    for (int i = 0; i < 10000; ++i)
        answer += "<taobaoke_items><taobaoke_item><num_iid>" + std::to_string(900000 + i) +
                  "</num_iid><pic_url>" + base + "/pic/" + std::to_string(900000 + i) +
                  "</pic_url></taobaoke_item></taobaoke_items>";
    answer += "</taobaoke_items_get_response>";
    LocalHttpServer server;
    server.server().Get("/many.xml", [&](const httplib::Request &, httplib::Response &res) {
        res.set_content(answer, "text/xml");
    });
    server.start();
    postFault("path=/pic/900000_b.jpg&kind=slow&delay_ms=300");

    const int before = threadCount();
    int peak = before;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { peak = std::max(peak, threadCount()); });
    sampler.start(1);
    window().LoadItemPage(ItemQuery::listAt(server.baseUrl() + "/many.xml"));
    QVERIFY(waitForGateway(window()));
    peak = std::max(peak, threadCount());
    QVERIFY(waitForWorkers());
    sampler.stop();

    QCOMPARE(ui(window()).itemTree->model()->rowCount(), int(kMaxAnswerItems));
    QCOMPARE(window().Common().DownloadSlots.peak(), TCommon::kMaxDownloadThreads);
    qInfo("threads: %d before, %d at the most while the pictures came", before, peak);
    // Four download threads, libcurl's name-lookup threads and the connection threads of the
    // two in-process servers, which start as connections come; without the cap the 200
    // containers read would start 200 download threads.
    QVERIFY(peak <= before + 10 * int(TCommon::kMaxDownloadThreads));
}

void ItemQueryTest::failedPageKeepsTheRowsShownAndSaysSo_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("status");  // what the status line says
    const QString unreadable = QStringLiteral("搜索失败：服务器的回答无法解析");
    QTest::newRow("not_found") << "not_found" << QStringLiteral("搜索失败：服务器返回 HTTP 404");
    QTest::newRow("html") << "html" << unreadable;
    QTest::newRow("truncated") << "truncated" << unreadable;
    QTest::newRow("empty") << "empty" << unreadable;
    QTest::newRow("malformed") << "malformed" << unreadable;
    QTest::newRow("redirect_loop")
        << "redirect_loop" << QStringLiteral("搜索失败：服务器的转向无法跟随");
    QTest::newRow("drop") << "drop" << QStringLiteral("搜索失败：连接中断");
    QTest::newRow("network down") << "down" << QStringLiteral("搜索失败：无法连接到服务器");
    QTest::newRow("time-out") << "slow"
                              << QStringLiteral("搜索失败：服务器没有及时回答（连接超时）");
    QTest::newRow("bad signature")
        << QString()
        << QStringLiteral("搜索失败：签名无效，请检查 App_Secret（Invalid Signature）");
}

void ItemQueryTest::failedPageKeepsTheRowsShownAndSaysSo()
{
    QFETCH(QString, fault);
    QFETCH(QString, status);
    // A search whose items fill more than three pages.
    const ItemQuery search = ItemQuery::keywordSearch("包邮");
    window().LoadItemPage(search);
    QVERIFY(waitForGateway(window()));
    const std::vector<std::string> shown = rowIds(ui(window()).itemTree);
    QVERIFY(!shown.empty());
    QVERIFY(ui(window()).L_Status->text().startsWith(QStringLiteral("共 ")));
    QVERIFY(waitForWorkers());

    // Page 3 is signed with a secret the platform does not know, sent to a gateway that is
    // down, or answered with the fault.
    ProgramSettings &settings = window().Common().Settings;
    const std::string secret = settings.AppSecret;
    const std::string gateway = settings.GatewayAddress;
    if (fault.isEmpty())
        settings.AppSecret = "0000";
    else if (fault == "down")
        settings.GatewayAddress = "http://127.0.0.1:1";
    else
        postFault("path=/router/rest&kind=" + fault.toStdString() + "&delay_ms=3000");
    window().Exchanges().setTransferLimits(2000, 1000, Gateway::kMaxAnswerBytes);
    window().LoadItemPage(search.atPage(3));
    settings.AppSecret = secret;
    settings.GatewayAddress = gateway;
    QCOMPARE(ui(window()).L_Status->text(), QStringLiteral("正在搜索 …"));
    QVERIFY(waitForGateway(window()));
    // The page the strip goes on from stays on screen; no picture is fetched for the failure.
    QCOMPARE(rowIds(ui(window()).itemTree), shown);
    QCOMPARE(window().Common().Workers.size(), std::size_t(0));
    // Nothing pops up; the status line says what failed, until the next success.
    QVERIFY(m_fixture.messages().texts.empty());
    QCOMPARE(ui(window()).L_Status->text(), status);

    // A press on the failure asks again for the page that failed.
    postFault("clear=1");
    QTest::mouseClick(ui(window()).L_Status, Qt::LeftButton);
    QVERIFY(waitForGateway(window()));
    QVERIFY2(ui(window()).L_Status->text().startsWith(QStringLiteral("共 ")),
             qPrintable(ui(window()).L_Status->text()));
    QCOMPARE(window().ItemList().session().shown(), std::optional(search.atPage(3)));
    QVERIFY(rowIds(ui(window()).itemTree) != shown);
    QVERIFY(waitForWorkers());
}

void ItemQueryTest::everyStandingFailureIsListedAndRefreshAsksAgain()
{
    QVERIFY(showWithoutStartup(window()));
    ui(window()).pnl_load->hide();
    // The start-up list and the top categories both fail.
    postFault("path=/index.xml&kind=not_found&times=1");
    postFault("path=/router/rest&method=taobao.itemcats.get&kind=not_found&times=1");
    window().trm_loadTimer();
    QVERIFY(waitForGateway(window()));
    QLabel *status = ui(window()).L_Status;
    QVERIFY(status->text().contains(QStringLiteral("载入失败")));
    // The line says the newest; its tooltip, and what a screen reader reads, lists both.
    const QStringList listed = status->toolTip().split(u'\n');
    QCOMPARE(listed.size(), 2);
    QCOMPARE(listed.front(), status->text());
    QVERIFY(status->toolTip().contains(QStringLiteral("推荐商品载入失败：服务器返回 HTTP 404")));
    QVERIFY(status->toolTip().contains(QStringLiteral("分类载入失败：服务器返回 HTTP 404")));
    QCOMPARE(status->accessibleDescription(), status->toolTip());
    QCOMPARE(ui(window()).itemTree->model()->rowCount(), 0);

    // F5 asks again for both: the start-up list comes back without a restart.
    QTest::keyClick(&window(), Qt::Key_F5);
    QVERIFY(waitForGateway(window()));
    QVERIFY(ui(window()).itemTree->model()->rowCount() > 0);
    QVERIFY(ui(window()).vlefttree->model()->rowCount() > 0);
    QVERIFY(status->text().isEmpty());
    QVERIFY(status->toolTip().isEmpty());

    // A press on a failure shown asks again for what failed: here a search's page.
    postFault("path=/router/rest&method=taobao.taobaoke.items.get&kind=not_found&times=1");
    ui(window()).E_Serch->setText(QStringLiteral("连衣裙"));
    QTest::mouseClick(ui(window()).b_Srech, Qt::LeftButton);
    QVERIFY(waitForGateway(window()));
    QVERIFY(status->text().startsWith(QStringLiteral("搜索失败")));
    // A search that failed on its first page has no page to go on from.
    QVERIFY(!ui(window()).pnl_PageControls->isEnabled());
    QTest::mouseClick(status, Qt::LeftButton);
    QVERIFY(waitForGateway(window()));
    QVERIFY(status->text().startsWith(QStringLiteral("共 ")));
    QVERIFY(ui(window()).itemTree->model()->rowCount() > 0);
    const std::optional<ItemQuery> &retried = window().ItemList().session().shown();
    QVERIFY(retried && retried->pageNo == 1);
    QVERIFY(ui(window()).pnl_PageControls->isEnabled());
    QVERIFY(waitForWorkers());
}

void ItemQueryTest::searchWithoutItemsSaysSo()
{
    window().LoadItemPage(ItemQuery::keywordSearch("没有这样的商品"));
    QVERIFY(waitForGateway(window()));
    QCOMPARE(ui(window()).itemTree->model()->rowCount(), 0);
    QCOMPARE(ui(window()).L_Status->text(), QStringLiteral("没有找到商品"));
}

QTEST_MAIN(ItemQueryTest)
#include "tst_item_query.moc"
