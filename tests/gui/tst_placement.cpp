/*
 * Runs data-driven rows through the two placement functions, where each row gives the inputs and
 * the expected point or client rectangle. One further slot opens the real window and checks that
 * its frame's top-left corner falls inside the screen's available area. Only that slot depends on
 * the scale that main sets.
 */
#include "gui_test_support.h"
#include "ui/widgets/skin.h"
#include "ui/window/ufrmmain.h"

#include <QScreen>
#include <QTest>

#include <memory>
#include <optional>

// Lets QTest::addColumn and QFETCH carry an optional saved rectangle; an empty one stands for a
// first start with no kept place.
Q_DECLARE_METATYPE(std::optional<QRect>)

using namespace quenbo;
using namespace quenbo::testsupport;

// Where the main window opens: centred on the screen's available area, and with its caption and
// menu on the screen even when a high scale makes it larger than the screen. The suite runs at
// scale 2 (set before the application starts), where the offscreen screen is smaller than the
// window.
class PlacementTest : public QObject {
    Q_OBJECT

private slots:
    void placeOnScreen_data();
    void placeOnScreen();
    void placeWindow_data();
    void placeWindow();
    void windowOpensWithItsCaptionOnTheScreenAtScaleTwo();
};

void PlacementTest::placeOnScreen_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("placed");
    // Centring halves what is left of the available area after the size, from its origin:
    // (1920-900)/2 = 510 and (1080-650)/2 = 215; with the top panel, 40 + (1040-650)/2 = 235.
    QTest::newRow("fits: centred")
        << QSize(900, 650) << QRect(0, 0, 1920, 1080) << QPoint(510, 215);
    QTest::newRow("panel at the top: centred in what is left")
        << QSize(900, 650) << QRect(0, 40, 1920, 1040) << QPoint(510, 235);
    // On an axis where the window is larger than the area, it takes the area's own edge instead of
    // a negative offset.
    QTest::newRow("taller than the screen: top edge kept")
        << QSize(1800, 1300) << QRect(0, 0, 1280, 900) << QPoint(0, 0);
    QTest::newRow("wider only: left edge kept, centred down")
        << QSize(1400, 500) << QRect(0, 0, 1280, 900) << QPoint(0, 200);
    // On a second screen the centring starts from that screen's origin: 1920 + (1280-900)/2 =
    // 2110.
    QTest::newRow("second screen to the right")
        << QSize(900, 650) << QRect(1920, 0, 1280, 1024) << QPoint(2110, 187);
    QTest::newRow("second screen, too small")
        << QSize(1800, 1300) << QRect(1920, 24, 1280, 876) << QPoint(1920, 24);
}

void PlacementTest::placeOnScreen()
{
    QFETCH(QSize, size);
    QFETCH(QRect, available);
    QFETCH(QPoint, placed);
    QCOMPARE(PlaceOnScreen(size, available), placed);
}

void PlacementTest::placeWindow_data()
{
    // The frame of a window manager with a caption: 4 pixels around, 24 above.
    QTest::addColumn<std::optional<QRect>>("saved");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("client");
    const QRect fullHd(0, 0, 1920, 1080);
    // The designed outer size, 900 by 650, is centred at (510, 215). The client inside the 4 and
    // 24 pixel frame therefore starts at (514, 239) and measures 892 by 622.
    QTest::newRow("first start: the designed outer size, centred")
        << std::optional<QRect>() << fullHd << QRect(514, 239, 892, 622);
    QTest::newRow("kept place that fits")
        << std::optional(QRect(100, 100, 1000, 700)) << fullHd << QRect(100, 100, 1000, 700);
    // A kept place is moved back until the whole frame fits: 1920 - 4 - 1000 = 916 and 1080 - 4 -
    // 700 = 376.
    QTest::newRow("kept place off the screen's right and bottom")
        << std::optional(QRect(4000, 3000, 1000, 700)) << fullHd << QRect(916, 376, 1000, 700);
    QTest::newRow("kept place off the screen's left and top")
        << std::optional(QRect(-500, -300, 1000, 700)) << fullHd << QRect(4, 24, 1000, 700);
    // A kept size that cannot fit shrinks to the area less the frame: 960 - 8 = 952 and 540 - 28 =
    // 512.
    QTest::newRow("kept size larger than a screen at scale 2")
        << std::optional(QRect(0, 0, 1800, 1000)) << QRect(0, 0, 960, 540)
        << QRect(4, 24, 952, 512);
    // The smallest client size, 890 by 480, wins over fitting the screen, and the frame then
    // starts at the area's top-left.
    QTest::newRow("screen smaller than the smallest size")
        << std::optional<QRect>() << QRect(0, 0, 640, 450) << QRect(4, 24, 890, 480);
    QTest::newRow("kept place on a screen smaller than the smallest size")
        << std::optional(QRect(300, 200, 1000, 700)) << QRect(0, 0, 640, 450)
        << QRect(4, 24, 890, 480);
    QTest::newRow("kept size below the smallest")
        << std::optional(QRect(50, 60, 300, 200)) << fullHd << QRect(50, 60, 890, 480);
    QTest::newRow("second screen") << std::optional(QRect(2000, 50, 900, 600))
                                   << QRect(1920, 0, 1280, 1024) << QRect(2000, 50, 900, 600);
}

void PlacementTest::placeWindow()
{
    QFETCH(std::optional<QRect>, saved);
    QFETCH(QRect, available);
    QFETCH(QRect, client);
    QCOMPARE(PlaceWindow(saved, QMargins(4, 24, 4, 4), available), client);
}

void PlacementTest::windowOpensWithItsCaptionOnTheScreenAtScaleTwo()
{
    installFontSubstitutions();
    ProgramFolder folder;
    writeSandboxArchive(folder, "http://127.0.0.1:1");
    auto window = openWindow(folder);
    QVERIFY(window);
    const QRect available = window->screen()->availableGeometry();
    // Guards the scale: if the window fitted, the containment check below would pass without
    // covering the oversized case.
    QVERIFY2(available.width() < window->frameGeometry().width() ||
                 available.height() < window->frameGeometry().height(),
             "the window should not fit on the screen at this scale");
    const QPoint topLeft = window->frameGeometry().topLeft();
    QVERIFY2(available.contains(topLeft),
             qPrintable(QStringLiteral("placed at (%1, %2)").arg(topLeft.x()).arg(topLeft.y())));
    window.reset();
    verifyNoWindowLeft();
}

int main(int argc, char *argv[])
{
    // Set before QApplication is built, because the scale factor is read when the application
    // starts.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    PlacementTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_placement.moc"
