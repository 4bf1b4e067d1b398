#include "gui_test_support.h"
#include "local_http_server.h"
#include "real_servers.h"
#include "sandbox/sandbox_server.h"
#include "ui/items/item_list_model.h"
#include "ui/widgets/picture_button.h"
#include "ui/window/ufrmmain.h"
#include "window_controls.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <map>
#include <memory>
#include <optional>
#include <string>

using namespace quenbo;
using namespace quenbo::testsupport;

// The window over real links: nginx in front of the sandbox over HTTPS and HTTP/2 with a
// certificate of a private authority, and each kind of failure a real server or socket gives,
// as the status line says it.
class SecureLinkTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void searchAndPagesOverHttp2ShareOnePictureConnection();
    void eachFailureIsSaidForWhatItIs_data();
    void eachFailureIsSaidForWhatItIs();

private:
    // The window over a program folder whose archive points at base, with the settings given
    // in place of the sandbox's, its start-up loading run to the end.
    bool openOver(const std::string &base, std::map<std::string, std::string> settings = {});
    Tfrm_main &window() { return m_fixture.window(); }
    // Whether every row of the list shows its own picture, once the thumbnails made have
    // reached the rows.
    bool everyRowHasItsPicture();
    void saveScreenshot(const QString &name, const QRect &area = QRect(0, 0, -1, -1));

    SandboxedWindow m_fixture;
    std::unique_ptr<NginxInFront> m_nginx;
};

void SecureLinkTest::initTestCase()
{
    m_fixture.startSuite();
    m_nginx = std::make_unique<NginxInFront>(m_fixture.sandbox().baseUrl(), true);
    QVERIFY2(m_nginx->ready(), "nginx did not start in front of the sandbox");
}

void SecureLinkTest::cleanup()
{
    m_fixture.finishTest();
}

bool SecureLinkTest::openOver(const std::string &base, std::map<std::string, std::string> settings)
{
    // Every address in the archive leads to base; the settings given are kept over them.
    settings.merge(sandboxSettings(base));
    m_fixture.startTest(settings);
    if (!m_fixture.openWindow())
        return false;
    window().trm_loadTimer();
    return waitForGateway(window()) && waitForWorkers(window());
}

bool SecureLinkTest::everyRowHasItsPicture()
{
    QCoreApplication::processEvents();
    const ItemListModel &rows = itemRows(ui(window()).itemTree);
    for (int i = 0; i < rows.rowCount(); ++i)
        if (rows.row(i).picture != ItemListModel::Picture::Shown)
            return false;
    return rows.rowCount() > 0;
}

void SecureLinkTest::saveScreenshot(const QString &name, const QRect &area)
{
    QCoreApplication::processEvents();
    const QString folder = qEnvironmentVariable("QUENBO_SCREENSHOT_DIR");
    QVERIFY(!folder.isEmpty());
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(window().grab(area).save(folder + u'/' + name));
}

void SecureLinkTest::searchAndPagesOverHttp2ShareOnePictureConnection()
{
    const ScopedEnvironment authority("CURL_CA_BUNDLE", m_nginx->certificate());
    QVERIFY(openOver(m_nginx->baseUrl()));
    QVERIFY(QTest::qWaitFor([this] { return everyRowHasItsPicture(); }, 5000));
    QVERIFY(ui(window()).L_Status->text().isEmpty());

    ui(window()).E_Serch->setText(QStringLiteral("纯棉"));
    ui(window()).b_Srech->click();
    QVERIFY(waitForGateway(window()) && waitForWorkers(window()));
    QCOMPARE(itemRows(ui(window()).itemTree).rowCount(), 40);
    QVERIFY(QTest::qWaitFor([this] { return everyRowHasItsPicture(); }, 5000));
    ui(window()).b_Pnext->click();
    QVERIFY(waitForGateway(window()) && waitForWorkers(window()));
    QVERIFY(QTest::qWaitFor([this] { return everyRowHasItsPicture(); }, 5000));
    saveScreenshot(QStringLiteral("secure_search.png"));

    // The gateway answered over HTTPS; the pictures of the start-up list and both pages came
    // over one HTTP/2 connection.
    QVERIFY(!m_nginx->connectionsOf("/router/rest").empty());
    QCOMPARE(m_nginx->connectionsOf("/pic/").size(), std::size_t(1));
    QCOMPARE(m_nginx->protocolsOf("/pic/"), std::set<std::string>{"HTTP/2.0"});
}

void SecureLinkTest::eachFailureIsSaidForWhatItIs_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("proxy");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("said");
    // Whether the start-up list fails too; the platform signs only the gateway's calls.
    QTest::addColumn<bool>("startupListFails");

    int closedPort = 0;
    {
        LocalHttpServer closed;
        closed.start();
        closedPort = closed.port();
    }
    const QString closed = QStringLiteral("http://127.0.0.1:%1").arg(closedPort);
    const QString nginx = QString::fromStdString(m_nginx->baseUrl());
    const QString sandbox = QString::fromStdString(m_fixture.sandbox().baseUrl());
    // nginx's certificate, with no authority that signed it trusted.
    QTest::newRow("certificate") << nginx << QString() << QString() << QString()
                                 << QStringLiteral("服务器证书无法验证") << true;
    // The .invalid domain never resolves.
    QTest::newRow("name") << QStringLiteral("http://quenbo-test.invalid") << QString() << QString()
                          << QString() << QStringLiteral("找不到服务器") << true;
    QTest::newRow("refused") << closed << QString() << QString() << QString()
                             << QStringLiteral("无法连接到服务器") << true;
    QTest::newRow("dropped") << sandbox << QString() << QStringLiteral("kind=drop") << QString()
                             << QStringLiteral("连接中断") << true;
    QTest::newRow("proxy") << sandbox << closed << QString() << QString()
                           << QStringLiteral("代理服务器无法连接") << true;
    // The sandbox checks the signature as the platform does, and refuses in its words.
    QTest::newRow("signature") << sandbox << QString() << QString()
                               << QStringLiteral("not-the-secret")
                               << QStringLiteral("签名无效，请检查 App_Secret（Invalid Signature")
                               << false;
}

void SecureLinkTest::eachFailureIsSaidForWhatItIs()
{
    QFETCH(QString, base);
    QFETCH(QString, proxy);
    QFETCH(QString, fault);
    QFETCH(QString, secret);
    QFETCH(QString, said);
    QFETCH(bool, startupListFails);
    std::optional<ScopedEnvironment> plainProxy;
    std::optional<ScopedEnvironment> secureProxy;
    if (!proxy.isEmpty()) {
        plainProxy.emplace("http_proxy", proxy.toStdString());
        secureProxy.emplace("https_proxy", proxy.toStdString());
    }
    if (!fault.isEmpty())
        for (const char *path : {"/router/rest", "/index.xml"})
            QVERIFY(postSandboxFault(m_fixture.sandbox().baseUrl(),
                                     "path=" + std::string(path) + "&" + fault.toStdString()));
    std::map<std::string, std::string> settings;
    if (!secret.isEmpty())
        settings["App_Secret"] = secret.toStdString();
    QVERIFY(openOver(base.toStdString(), settings));

    // The newest failure is in the line, and every failure standing in its tooltip, which a
    // screen reader reads as the line's description.
    const QLabel &status = *ui(window()).L_Status;
    QVERIFY2(status.text().contains(u'：' + said), qPrintable(status.text()));
    QCOMPARE(status.toolTip(), status.accessibleDescription());
    QVERIFY2(status.toolTip().contains(QStringLiteral("分类载入失败：") + said),
             qPrintable(status.toolTip()));
    QCOMPARE(status.toolTip().contains(QStringLiteral("推荐商品载入失败：") + said),
             startupListFails);
    const QRect line(status.mapTo(&window(), QPoint(0, 0)), status.size());
    saveScreenshot(
        QStringLiteral("status_%1.png").arg(QString::fromLatin1(QTest::currentDataTag())),
        line.adjusted(-6, -6, 6, 6));
}

QTEST_MAIN(SecureLinkTest)
#include "tst_secure_link.moc"
