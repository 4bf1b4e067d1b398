#include "core/ucommon.h"
#include "gui_test_support.h"
#include "platform/ini_file.h"
#include "ui/widgets/page_combo_box.h"
#include "ui/widgets/picture_button.h"
#include "ui/window/ufrmmain.h"
#include "window_controls.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quenbo;
using namespace quenbo::testsupport;

// The window on a 1920 × 1080 screen (SCALE in the environment sets Qt's scale factor): the size
// it opens at, growing, shrinking and maximised with every control in reach, and its place
// remembered from one start to the next. Writes screenshots of it.
class WindowPlaceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void opensWholeWithEveryControlOnTheScreen();
    void growsAndShrinksKeepingItsControls_data();
    void growsAndShrinksKeepingItsControls();
    void placeIsKeptForTheNextStart();

private:
    // Starts the window with its start-up list and categories shown.
    void start();
    // Every control of the window lies inside the window's client area and on the screen.
    void verifyControlsInReach();
    void screenshot(const QString &name);

    SandboxedWindow m_fixture;
};

void WindowPlaceTest::initTestCase()
{
    m_fixture.startSuite();
}

void WindowPlaceTest::init()
{
    // Each test starts as a first start: its fresh folder keeps no place yet.
    m_fixture.startTest();
}

void WindowPlaceTest::cleanup()
{
    m_fixture.finishTest();
}

void WindowPlaceTest::start()
{
    QVERIFY(m_fixture.openWindow());
    Tfrm_main &window = m_fixture.window();
    window.trm_loadTimer();
    QVERIFY(waitForGateway(window));
    QVERIFY(waitForWorkers(window));
    QVERIFY(window.ItemList().model().rowCount() > 0);
}

void WindowPlaceTest::verifyControlsInReach()
{
    Tfrm_main &window = m_fixture.window();
    const QRect screen = window.screen()->geometry();
    QVERIFY(screen.contains(window.frameGeometry()));
    // The page strip's row reaches one pixel below the client area, as it always has.
    const QRect client = QRect(QPoint(), window.size()).adjusted(0, 0, 0, 1);
    const WindowControls controls = ui(window);
    QWidget *const reach[] = {controls.b_sc,    controls.vlefttree,      controls.cb_paixu,
                              controls.E_Serch, controls.b_Srech,        controls.b_xin,
                              controls.b_fan,   controls.itemTree,       controls.B_PFrist,
                              controls.b_Pnext, controls.cbox_pagecount, controls.L_Status};
    for (QWidget *control : reach) {
        const QRect inWindow(control->mapTo(&window, QPoint()), control->size());
        QVERIFY2(client.contains(inWindow), qPrintable(control->objectName()));
    }
    // The search button stays inside its strip, right of the keyword box.
    QVERIFY(controls.b_Srech->geometry().left() > controls.E_Serch->geometry().right());
    QVERIFY(controls.pnl_top->rect().adjusted(0, 0, 1, 0).contains(controls.b_Srech->geometry()));
    // The rows' buttons are in the list's view.
    QVERIFY(controls.itemTree->viewport()->width() >= 660);
}

void WindowPlaceTest::screenshot(const QString &name)
{
    const QString folder = qEnvironmentVariable("QUENBO_SCREENSHOT_DIR");
    QVERIFY(!folder.isEmpty());
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(m_fixture.window().grab().save(folder + QLatin1Char('/') + name));
}

void WindowPlaceTest::opensWholeWithEveryControlOnTheScreen()
{
    start();
    Tfrm_main &window = m_fixture.window();
    const QRect available = window.screen()->availableGeometry();
    // The designed outer size, centred; no larger than the screen (at scale 2 a 1920 × 1080
    // screen is 960 × 540).
    QCOMPARE(window.frameGeometry().size(),
             QSize(Tfrm_main::kOuterWidth, Tfrm_main::kOuterHeight).boundedTo(available.size()));
    QVERIFY(available.contains(window.frameGeometry()));
    QVERIFY(qAbs(window.frameGeometry().center().x() - available.center().x()) <= 1);
    verifyControlsInReach();
    screenshot(window.screen()->devicePixelRatio() > 1 ? QStringLiteral("window_scale2.png")
                                                       : QStringLiteral("window_designed.png"));
}

void WindowPlaceTest::growsAndShrinksKeepingItsControls_data()
{
    QTest::addColumn<QSize>("client");
    QTest::newRow("smallest") << QSize(Tfrm_main::kMinimumWidth, Tfrm_main::kMinimumHeight);
    QTest::newRow("wide and tall") << QSize(1500, 900);
    QTest::newRow("below the smallest") << QSize(500, 300);
}

void WindowPlaceTest::growsAndShrinksKeepingItsControls()
{
    QFETCH(QSize, client);
    start();
    Tfrm_main &window = m_fixture.window();
    // No larger than the screen leaves room for, with the frame.
    const QSize room = window.screen()->availableGeometry().size() -
                       (window.frameGeometry().size() - window.size());
    const QSize wanted = client.boundedTo(room).expandedTo(window.minimumSize());
    window.move(window.screen()->availableGeometry().topLeft());
    window.resize(wanted);
    QTRY_COMPARE(window.size(), wanted);
    verifyControlsInReach();
    // The list and the category panel take what the window gains.
    QCOMPARE(ui(window).itemTree->width(), window.width() - 211);
    QCOMPARE(ui(window).vlefttree->height(), window.height() - 91);
}

void WindowPlaceTest::placeIsKeptForTheNextStart()
{
    start();
    // Moved and resized, then closed: the next start opens there.
    const QRect available = m_fixture.window().screen()->availableGeometry();
    const QSize frame = m_fixture.window().frameGeometry().size() - m_fixture.window().size();
    const QRect moved(available.topLeft() + QPoint(20, 20) +
                          (m_fixture.window().geometry().topLeft() -
                           m_fixture.window().frameGeometry().topLeft()),
                      QSize(1100, 760)
                          .boundedTo(available.size() - frame - QSize(40, 40))
                          .expandedTo(m_fixture.window().minimumSize()));
    m_fixture.window().setGeometry(moved);
    QTRY_COMPARE(m_fixture.window().geometry(), moved);
    m_fixture.closeWindow();
    QVERIFY(m_fixture.openWindow());
    QCOMPARE(m_fixture.window().geometry(), moved);

    // Maximised: it opens maximised, and goes back to the place it had.
    m_fixture.window().showMaximized();
    QTRY_VERIFY(m_fixture.window().isMaximized());
    m_fixture.closeWindow();
    start();
    Tfrm_main &window = m_fixture.window();
    QTRY_VERIFY(window.isMaximized());
    QCOMPARE(window.frameGeometry().size(), window.screen()->availableGeometry().size());
    verifyControlsInReach();
    if (window.screen()->devicePixelRatio() == 1)
        screenshot(QStringLiteral("window_maximised.png"));
    window.showNormal();
    QTRY_COMPARE(window.geometry(), moved);
    m_fixture.closeWindow();

    // A place off every screen (a screen since taken away) opens on the screen, whole.
    const std::string settings = (m_fixture.folder().path() / "config.ini").string();
    writeIniValue(settings, "window", "left", "4000");
    writeIniValue(settings, "window", "top", "3000");
    QVERIFY(m_fixture.openWindow());
    QVERIFY(available.contains(m_fixture.window().frameGeometry()));
    QCOMPARE(m_fixture.window().size(), moved.size());
}

int main(int argc, char *argv[])
{
    // A 1920 × 1080 screen, at the scale the environment asks for.
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": 1920, "height": 1080,
                                "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    if (qEnvironmentVariableIsSet("SCALE"))
        qputenv("QT_SCALE_FACTOR", qgetenv("SCALE"));
    QApplication app(argc, argv);
    WindowPlaceTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_place.moc"
