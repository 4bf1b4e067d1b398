#include "assets/uzipfile.h"
#include "gui_test_support.h"
#include "pack/artwork.h"
#include "ui/categories/category_model.h"
#include "ui/widgets/picture_box.h"
#include "ui/widgets/picture_button.h"
#include "ui/widgets/picture_qt.h"

#include <QDir>
#include <QTest>

#include <memory>

using namespace quenbo;
using namespace quenbo::testsupport;

// Which twice-size twins the archive holds: all the packer makes, none (an archive packed before
// there were twins), or each replaced by its designed picture, which is not twice the size.
enum class Twins { Packed, None, WrongSize };
Q_DECLARE_METATYPE(Twins)

// The window on a screen of device pixel ratio 2 (the suite runs at scale 2, set before the
// application starts): its artwork comes from the archive's twice-size twins, at the designed
// logical sizes, and an archive without twins still gives the designed pictures.
class SharpArtworkTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void windowPicturesComeFromTheTwinsWhereTheArchiveHasThem_data();
    void windowPicturesComeFromTheTwinsWhereTheArchiveHasThem();
    void itemRowsAndCategoriesDrawTheTwinsPixelForPixel();

private:
    Tfrm_main &window() { return m_fixture.window(); }

    SandboxedWindow m_fixture;
};

namespace {

std::string twinName(const std::string &entry)
{
    const std::size_t dot = entry.rfind('.');
    return entry.substr(0, dot) + std::string(kDoubleSizeSuffix) + entry.substr(dot);
}

// What the packer puts in the shipped archive, with its twins as twins says.
Entries packedPictures(Twins twins)
{
    Entries entries;
    for (pack::ArchiveEntry &entry : pack::artworkEntries())
        entries[entry.name] = std::move(entry.data);
    for (auto it = entries.begin(); it != entries.end();) {
        if (twins == Twins::None && it->first.find(kDoubleSizeSuffix) != std::string::npos) {
            it = entries.erase(it);
            continue;
        }
        if (twins == Twins::WrongSize && it->first.find(kDoubleSizeSuffix) == std::string::npos)
            entries[twinName(it->first)] = it->second;
        ++it;
    }
    return entries;
}

QImage archiveBitmap(const TZipFile &zip, const std::string &name)
{
    TBitmap bitmap;
    return zip.ReadBitmap(name, bitmap) ? toQImage(bitmap.Image()) : QImage();
}

// How many pixels of picture that are fully opaque differ in shot (device pixels) when the
// picture's top-left corner is at device pixel at; -1 when the picture has no opaque pixel or
// does not fit in the shot.
int opaquePixelsDiffering(const QImage &shot, QPoint at, const QImage &picture)
{
    if (!shot.rect().contains(QRect(at, picture.size())))
        return -1;
    int compared = 0;
    int differing = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor want = picture.pixelColor(x, y);
            if (want.alpha() < 255)
                continue;
            ++compared;
            if (shot.pixelColor(at + QPoint(x, y)).rgb() != want.rgb())
                ++differing;
        }
    return compared > 0 ? differing : -1;
}

}  // namespace

void SharpArtworkTest::initTestCase()
{
    QCOMPARE(qApp->devicePixelRatio(), 2.0);
    m_fixture.startSuite();
}

void SharpArtworkTest::cleanup()
{
    m_fixture.finishTest();
}

void SharpArtworkTest::windowPicturesComeFromTheTwinsWhereTheArchiveHasThem_data()
{
    QTest::addColumn<Twins>("twins");
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("twins packed: drawn from them") << Twins::Packed << 2.0;
    QTest::newRow("older archive without twins: designed pictures") << Twins::None << 1.0;
    QTest::newRow("twins not twice the size: designed pictures") << Twins::WrongSize << 1.0;
}

void SharpArtworkTest::windowPicturesComeFromTheTwinsWhereTheArchiveHasThem()
{
    QFETCH(Twins, twins);
    QFETCH(qreal, ratio);
    // The test asks for nothing: the archive's addresses lead nowhere.
    m_fixture.startTest(sandboxSettings("http://127.0.0.1:1"), packedPictures(twins));
    QVERIFY(m_fixture.openWindow());
    const std::unique_ptr<TZipFile> zip = m_fixture.folder().openArchive();

    const WindowControls controls = ui(window());
    const std::pair<PictureButton *, const char *> buttons[] = {
        {controls.b_xin, "xin"},     {controls.b_jiage, "jia"}, {controls.b_xiao, "xiao"},
        {controls.b_fan, "fan"},     {controls.b_sc, "B_sc"},   {controls.b_Srech, "b_serch"},
        {controls.b_fshop, "b_shop"}};
    const PictureButton::State states[] = {PictureButton::State::Normal, PictureButton::State::Hot,
                                           PictureButton::State::Pressed};
    for (const auto &[button, base] : buttons) {
        const QSize designed = archiveBitmap(*zip, std::string(base) + "_1").size();
        QVERIFY2(!designed.isEmpty(), base);
        // The layout keeps the designed size whichever picture is drawn.
        QCOMPARE(button->size(), designed);
        QCOMPARE(button->shownPicture().devicePixelRatio(), ratio);
        for (int k = 0; k < 3; ++k) {
            const QImage picture = button->picture(states[k]);
            const QString where = QStringLiteral("%1 state %2").arg(base).arg(k + 1);
            QVERIFY2(picture.devicePixelRatio() == ratio, qPrintable(where));
            QVERIFY2(picture.deviceIndependentSize() == QSizeF(designed), qPrintable(where));
        }
    }

    const std::pair<PictureBox *, QSize> boxes[] = {{controls.img_shopclass, QSize(203, 24)},
                                                    {controls.img_top, QSize(447, 25)},
                                                    {controls.img_load, QSize(197, 47)}};
    for (const auto &[box, designed] : boxes) {
        const QImage picture = box->currentPicture();
        QVERIFY2(picture.devicePixelRatio() == ratio, qPrintable(box->objectName()));
        QVERIFY2(picture.deviceIndependentSize() == QSizeF(designed),
                 qPrintable(box->objectName()));
    }
    QVERIFY(controls.img_load->isAnimating());
}

void SharpArtworkTest::itemRowsAndCategoriesDrawTheTwinsPixelForPixel()
{
    m_fixture.startTest({}, packedPictures(Twins::Packed));
    QVERIFY(m_fixture.openWindow());
    window().LoadCategoryLevel("0");
    QVERIFY(waitForGateway(window()));
    window().LoadItemPage(ItemQuery::keywordSearch("连衣裙"));
    QVERIFY(waitForGateway(window()));
    QVERIFY(waitForWorkers(window()));
    QCoreApplication::processEvents();
    if (!m_fixture.messages().texts.empty())
        QFAIL(qPrintable(m_fixture.messages().texts.front()));
    const std::unique_ptr<TZipFile> zip = m_fixture.folder().openArchive();

    // The second row: the first holds the keyboard's current row and its frame.
    QListView *items = ui(window()).itemTree;
    QVERIFY(items->model()->rowCount() > 1);
    const QImage rows = items->viewport()->grab().toImage();
    QCOMPARE(rows.devicePixelRatio(), 2.0);
    const int top = rowRect(items, 1).top();
    const TTaoBaoData &record = itemRows(items).row(1).record;
    TGifImage credit;
    QVERIFY(zip->ReadGif(std::to_string(record.CreditScore) + "@2x", credit));
    // Row coordinates of the pictures as the row lays them out; twice those in device pixels.
    const std::tuple<const char *, QPoint, QImage> drawn[] = {
        {"cash-back button", QPoint(600, 4), archiveBitmap(*zip, "1@2x")},
        {"go-to-item button", QPoint(600, 31), archiveBitmap(*zip, "2@2x")},
        {"favourite button", QPoint(600, 57), archiveBitmap(*zip, "3@2x")},
        {"credit icon", QPoint(349, 47), toQImage(credit.Frames().front().image)},
    };
    for (const auto &[what, at, twin] : drawn)
        QVERIFY2(opaquePixelsDiffering(rows, (at + QPoint(0, top)) * 2, twin) == 0, what);

    QTreeView *categories = ui(window()).vlefttree;
    const QImage tree = categories->viewport()->grab().toImage();
    TPngImage marker;
    QVERIFY(zip->ReadPng("class_1@2x", marker));
    int parentRow = -1;
    for (int row = 0; row < categories->model()->rowCount() && parentRow < 0; ++row)
        if (CategoryModel::category(categories->model()->index(row, 0))->IsParent == "true")
            parentRow = row;
    QVERIFY(parentRow >= 0);
    const QRect cell = categories->visualRect(categories->model()->index(parentRow, 0));
    // A top-level parent's marker stands at (3, 7) of its row.
    QCOMPARE(
        opaquePixelsDiffering(tree, (cell.topLeft() + QPoint(3, 7)) * 2, toQImage(marker.Image())),
        0);

    const QString screenshots = qEnvironmentVariable("QUENBO_SCREENSHOT_DIR");
    QVERIFY(!screenshots.isEmpty());
    QVERIFY(QDir().mkpath(screenshots));
    QVERIFY(window().grab().save(screenshots + QStringLiteral("/window_at_scale_2.png")));
}

int main(int argc, char *argv[])
{
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    SharpArtworkTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sharp_artwork.moc"
