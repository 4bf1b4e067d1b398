/*
 * Tests CategoryModel on its own, without a window. Init builds a small three-level tree through
 * addLevel and spies on levelWanted, the signal by which the model asks for a category's
 * subcategories. The tests cover row data roles, that fetchMore asks for a level once while it is
 * out and again after a failed answer, where addLevel places a level for a given parent id, and
 * what rowsInserted reports. The last test checks that CategoryDelegate draws its marker image
 * pointing right for a closed row and rotated down for an open one.
 */
#include "ui/categories/category_delegate.h"
#include "ui/categories/category_model.h"

#include <QAbstractItemModelTester>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <memory>
#include <string>
#include <vector>

using namespace quenbo;

namespace {

// The records are marked as parents, the case in which the tests expect canFetchMore to hold while
// a category is unloaded.
TShopClass category(const std::string &cid, const std::string &name = "类目")
{
    TShopClass record;
    record.Cid = cid;
    record.Name = name;
    record.IsParent = "true";
    return record;
}

// One record per cid, all with the default name.
std::vector<TShopClass> categories(std::initializer_list<const char *> cids)
{
    std::vector<TShopClass> records;
    for (const char *cid : cids)
        records.push_back(category(cid));
    return records;
}

}  // namespace

// The category tree's rows without a window: the lazy levels, where a level lands and what the
// rows-inserted signals report.
class CategoryModelTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void rowsCarryTheirNames();
    void levelIsAskedOnceWhileItIsOut();
    void failedLevelStaysUnloadedAndIsAskedAgain();
    void levelGoesUnderTheCategoryOfItsParentId_data();
    void levelGoesUnderTheCategoryOfItsParentId();
    void markerPointsRightWhenClosedAndDownWhenOpen();

private:
    std::unique_ptr<CategoryModel> m_model;
    // Recreated with the model in init, so each test counts only its own requests.
    std::unique_ptr<QSignalSpy> m_wanted;
};

void CategoryModelTest::init()
{
    m_model = std::make_unique<CategoryModel>();
    // The spy is attached before init's addLevel calls, and tests expect a count of 1 after one
    // fetchMore, so adding levels itself emits no request.
    m_wanted = std::make_unique<QSignalSpy>(m_model.get(), &CategoryModel::levelWanted);
    // 10 and 20 at the top; 21 and 22 under 20; 221 under 22.
    m_model->addLevel("0", categories({"10", "20"}), true);
    // Passing true marks each answer complete, so 20 and 22 are loaded while 10, 21 and 221 are
    // not.
    m_model->addLevel("20", categories({"21", "22"}), true);
    m_model->addLevel("22", categories({"221"}), true);
}

void CategoryModelTest::rowsCarryTheirNames()
{
    // Parent id 0 appends at the top level, after 10 and 20, so the new record is row 2.
    m_model->addCategories(0, {category("30", "女装")});
    const QModelIndex row = m_model->index(2, 0);
    QCOMPARE(row.data(Qt::DisplayRole).toString(), QStringLiteral("女装"));
    QCOMPARE(row.data(Qt::AccessibleTextRole).toString(), QStringLiteral("女装"));
    QVERIFY(!row.data(Qt::DecorationRole).isValid());
    QCOMPARE(CategoryModel::category(row)->Cid, std::string("30"));
    // An invalid index yields a null record rather than failing.
    QVERIFY(!CategoryModel::category(QModelIndex()));
}

void CategoryModelTest::levelIsAskedOnceWhileItIsOut()
{
    const QModelIndex first = m_model->index(0, 0);
    // The top level is the window's to ask for; a view laying out the tree asks nothing.
    QVERIFY(!m_model->canFetchMore(QModelIndex()));
    QVERIFY(m_model->canFetchMore(first));

    m_model->fetchMore(first);
    m_model->fetchMore(first);
    // While "10" is out, the second fetchMore and askLevel add no request; askLevel returns false.
    QVERIFY(!m_model->askLevel("10"));
    QCOMPARE(m_wanted->count(), 1);
    // The signal's single argument carries the cid as a std::string.
    QCOMPARE(m_wanted->at(0).at(0).value<std::string>(), std::string("10"));
    QVERIFY(!m_model->canFetchMore(first));
    QVERIFY(m_model->levelOut("10") && m_model->anyLevelOut());

    // A complete answer marks the category loaded and ends its out state.
    m_model->addLevel("10", categories({"11", "12"}), true);
    QVERIFY(CategoryModel::category(first)->Loaded);
    QVERIFY(!m_model->anyLevelOut());
    QCOMPARE(m_model->rowCount(first), 2);
    // Loaded: nothing more to fetch, and asking again is the caller's own choice.
    QVERIFY(!m_model->canFetchMore(first));
    m_model->fetchMore(first);
    QCOMPARE(m_wanted->count(), 1);
    // The records added are not loaded themselves.
    QVERIFY(m_model->canFetchMore(m_model->index(0, 0, first)));
}

void CategoryModelTest::failedLevelStaysUnloadedAndIsAskedAgain()
{
    const QModelIndex first = m_model->index(0, 0);
    // Puts "10" out first, so the failed answer below has a pending level to end.
    m_model->fetchMore(first);
    // What a failed answer brought before it failed stays; the category stays unloaded.
    m_model->addLevel("10", categories({"11"}), false);
    QVERIFY(!CategoryModel::category(first)->Loaded);
    QCOMPARE(m_model->rowCount(first), 1);
    // A failed answer also ends the out state, which is why the next fetchMore emits a second
    // request for "10".
    QVERIFY(!m_model->anyLevelOut());
    QVERIFY(m_model->canFetchMore(first));
    m_model->fetchMore(first);
    QCOMPARE(m_wanted->count(), 2);
    QCOMPARE(m_wanted->at(1).at(0).value<std::string>(), std::string("10"));
}

void CategoryModelTest::levelGoesUnderTheCategoryOfItsParentId_data()
{
    QTest::addColumn<QString>("parentId");
    QTest::addColumn<QString>("parentPath");  // the ids from the top level down; empty: the top
    QTest::addColumn<int>("first");           // the first new row's place under it
    // "22" already holds 221, so new rows start at 1. The top level holds 10, 20 and the duplicate
    // 21, so rows start at 3 there, and unknown or non-numeric ids land there too. "021" matches
    // 21 numerically, and the 21 under 20 comes first and has no children, so rows start at 0.
    QTest::newRow("deep inside the tree") << "22"
                                          << "20/22" << 1;
    QTest::newRow("top level") << "0"
                               << "" << 3;
    QTest::newRow("no such category") << "77"
                                      << "" << 3;
    QTest::newRow("not a number") << "abc"
                                  << "" << 3;
    QTest::newRow("the first of two alike") << "021"
                                            << "20/21" << 0;
}

void CategoryModelTest::levelGoesUnderTheCategoryOfItsParentId()
{
    QFETCH(QString, parentId);
    QFETCH(QString, parentPath);
    QFETCH(int, first);
    // A second category 21, at the top level, after the first one in pre-order.
    m_model->addCategories(0, {category("21", "duplicate")});
    // Checks every index and every insertion; it fetches every level it may as it walks.
    QAbstractItemModelTester tester(m_model.get(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QModelIndex expected;
    // Walks the path one id at a time, finding the row with that cid under the index found so far;
    // an empty path leaves the root.
    for (const QString &cid : parentPath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        int row = 0;
        while (CategoryModel::category(m_model->index(row, 0, expected))->Cid != cid.toStdString())
            ++row;
        expected = m_model->index(row, 0, expected);
    }
    QSignalSpy inserted(m_model.get(), &QAbstractItemModel::rowsInserted);

    // addLevel returns the index it inserted under, which must equal the walked path.
    const QModelIndex parent =
        m_model->addLevel(parentId.toStdString(), categories({"901", "902"}), true);
    QCOMPARE(parent, expected);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.at(0).at(0).value<QModelIndex>(), expected);
    // rowsInserted reports first and last inclusively, so two new rows give first and first + 1.
    QCOMPARE(inserted.at(0).at(1).toInt(), first);
    QCOMPARE(inserted.at(0).at(2).toInt(), first + 1);
    QCOMPARE(CategoryModel::category(m_model->index(first, 0, expected))->Cid, std::string("901"));
    // findCategory looks up by numeric id and finds 902 under the same parent.
    QCOMPARE(m_model->findCategory(902).parent(), expected);
}

void CategoryModelTest::markerPointsRightWhenClosedAndDownWhenOpen()
{
    // A triangle pointing right, on a transparent square.
    QImage right(8, 8, QImage::Format_ARGB32_Premultiplied);
    right.fill(Qt::transparent);
    {
        QPainter painter(&right);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        // The corners (0,0), (7,4) and (0,7) give a triangle whose tip points right in the 8×8
        // square.
        const QPoint corners[] = {{0, 0}, {7, 4}, {0, 7}};
        painter.drawPolygon(corners, 3);
    }
    QTreeView tree;
    // The delegate draws this image as the closed marker and, as checked below, turns it for an
    // open row.
    CategoryDelegate delegate(right);
    tree.setItemDelegate(&delegate);
    tree.setModel(m_model.get());
    tree.setHeaderHidden(true);
    // Without root decoration the view draws no branch indicators of its own near the grabbed
    // area.
    tree.setRootIsDecorated(false);
    tree.resize(200, 200);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    // Row 1 is category 20, which has children, so it can be expanded.
    const QModelIndex parent = m_model->index(1, 0);
    // Where the delegate draws a top-level row's marker.
    const auto marker = [&] {
        const QRect row = tree.visualRect(parent);
        QImage drawn =
            tree.viewport()->grab(QRect(row.topLeft() + QPoint(3, 7), right.size())).toImage();
        return drawn.convertToFormat(QImage::Format_RGB32);
    };
    // The expected image is composited on white, so it compares with the opaque grab of the view's
    // background.
    const auto onWhite = [](const QImage &picture) {
        QImage flat(picture.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter(&flat).drawImage(0, 0, picture);
        return flat;
    };
    const auto darkPixels = [](const QImage &image) {
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        return dark;
    };
    tree.collapse(parent);
    const QImage closed = marker();
    // More than 10 dark pixels ensures the comparison is not between two blank squares.
    QVERIFY(darkPixels(closed) > 10);
    QCOMPARE(closed, onWhite(right));
    tree.expand(parent);
    // A 90-degree rotation turns the right-pointing triangle downward.
    QCOMPARE(marker(), onWhite(right.transformed(QTransform().rotate(90))));
}

QTEST_MAIN(CategoryModelTest)
#include "tst_category_model.moc"
