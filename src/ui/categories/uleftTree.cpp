/*
 * Sits between the category view and the window: the constructor gives the view a CategoryModel
 * and delegate, routes levelWanted to AskLevel and watches the view's keys and its viewport's
 * mouse events. A press or key reaches OpenCategory, and for an unloaded category fetchMore, which
 * sends levelWanted to AskLevel and on to FWiring.askLevel. The answer returns through
 * ApplyCategoryLevel into addLevel, and the open state recorded in FOpenWhenLoaded for that Cid
 * while the level was out is then applied. FTopLevelFailed lets a press on the empty tree, or
 * RetryTopLevel, ask again. The row actions offered to assistive technology call the same
 * OpenCategory and ListItems.
 */
#include "ui/categories/uleftTree.h"

#include "gateway/gateway_exchanges.h"
#include "session/status_line.h"
#include "ui/categories/category_model.h"
#include "ui/categories/category_tree_view.h"
#include "ui/widgets/archive_pictures.h"
#include "ui/widgets/view_accessible.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace quenbo {

namespace {

constexpr const char *kTopLevel = "0";

QImage parentMarker(const TZipFile &zip)
{
    return archivePicture(zip, "class_1", StillFormat::Png);
}

}  // namespace

TleftTree::TleftTree(CategoryTreeView *tree, QWidget *loadingIndicator, const TZipFile &zip,
                     Wiring wiring)
    : FTree(tree)
    , FLoadingIndicator(loadingIndicator)
    , FWiring(std::move(wiring))
    , FModel(new CategoryModel(this))
    , FDelegate(new CategoryDelegate(parentMarker(zip), this))
{
    FTree->setModel(FModel);
    FTree->setItemDelegate(FDelegate);
    connect(FModel, &CategoryModel::levelWanted, this, &TleftTree::AskLevel);
    FTree->installEventFilter(this);
    // Keys reach the tree widget itself while mouse events reach its viewport, hence the two
    // filters.
    FTree->viewport()->installEventFilter(this);
    setRowAccessibility(FTree,
                        {
                            {QStringLiteral("展开"), QStringLiteral("Right"),
                             [this](const QModelIndex &index) { OpenCategory(index, true); }},
                            {QStringLiteral("收起"), QStringLiteral("Left"),
                             [this](const QModelIndex &index) { OpenCategory(index, false); }},
                            {QStringLiteral("列出商品"), QStringLiteral("Return"),
                             [this](const QModelIndex &index) { ListItems(index); }},
                        });
}

TleftTree::~TleftTree()
{
    // The model and delegate are children of this presenter and are deleted with it, while the
    // tree lives on, so the tree is first detached from them.
    FTree->removeEventFilter(this);
    FTree->viewport()->removeEventFilter(this);
    FTree->setItemDelegate(nullptr);
    FTree->setModel(nullptr);
    setRowAccessibility(FTree, {});
}

void TleftTree::LoadCategoryLevel(const std::string &parentId)
{
    FModel->askLevel(parentId);
}

void TleftTree::AskLevel(const std::string &parentId)
{
    // The indicator shows only while the tree is still empty; later levels rely on the busy
    // cursor.
    if (parentId == kTopLevel && FModel->rowCount() == 0)
        FLoadingIndicator->show();
    FTree->setCursor(Qt::BusyCursor);
    FWiring.showStatus("正在载入分类 …", false);
    FWiring.askLevel(parentId);
}

void TleftTree::ApplyCategoryLevel(const CategoryLevelAnswer &answer)
{
    const bool answered = !answer.failure.failed();
    // The parent becomes loaded only on success, so a failed level can be fetched again.
    const QModelIndex parent = FModel->addLevel(answer.parentId, answer.categories, answered);
    FLoadingIndicator->hide();
    if (answer.parentId == kTopLevel)
        FTopLevelFailed = !answered;
    // A failed level leaves its category closed and unloaded, so that the next press asks
    // again and opens it. Otherwise the presses and keys made while it loaded take effect now,
    // as each would have once its level was there.
    const auto wanted = FOpenWhenLoaded.extract(answer.parentId);
    if (parent.isValid() && !answered)
        FTree->collapse(parent);
    else if (parent.isValid() && wanted)
        FTree->setExpanded(parent, wanted.mapped());
    // Several levels can be out at once, and the busy cursor stays until the last one answers.
    if (!FModel->anyLevelOut())
        FTree->unsetCursor();
    // On success the empty text clears the loading message.
    FWiring.showStatus(answered ? std::string() : FailureLine("分类载入失败", answer.failure),
                       !answered);
}

void TleftTree::RetryTopLevel()
{
    if (FTopLevelFailed)
        LoadCategoryLevel(kTopLevel);
}

bool TleftTree::LoadingTopLevel() const
{
    return FModel->levelOut(kTopLevel);
}

QModelIndex TleftTree::HotNode() const
{
    return FDelegate->hotIndex();
}

void TleftTree::OpenCategory(const QModelIndex &index, bool open)
{
    const TShopClass *category = CategoryModel::category(index);
    if (!category)
        return;
    if (category->Loaded) {
        FTree->setExpanded(index, open);
        return;
    }
    // An unloaded category opens when its subcategories arrive; they are asked for only when
    // its level is not out yet.
    FOpenWhenLoaded[category->Cid] = open;
    FModel->fetchMore(index);
}

bool TleftTree::Opening(const QModelIndex &index) const
{
    const TShopClass *category = CategoryModel::category(index);
    const auto wanted = category ? FOpenWhenLoaded.find(category->Cid) : FOpenWhenLoaded.end();
    return wanted != FOpenWhenLoaded.end() && wanted->second;
}

void TleftTree::ListItems(const QModelIndex &index)
{
    if (const TShopClass *category = CategoryModel::category(index))
        FWiring.listItems(category->Cid);
}

void TleftTree::HandleMouseDown(QPoint pos, bool doubleClick)
{
    const QModelIndex index = FTree->indexAt(pos);
    const TShopClass *category = CategoryModel::category(index);
    if (!category) {
        // The top level failed to load: a press on the empty tree asks again.
        if (FModel->rowCount() == 0)
            RetryTopLevel();
        return;
    }
    // Each press toggles: a loaded category at once, an unloaded one as it will be when its
    // level arrives.
    OpenCategory(index, category->Loaded ? !FTree->isExpanded(index) : !Opening(index));
    // Qt delivers a double-click as a press followed by a double-click event, and each one toggles
    // here, so the category ends as it was and its items are listed.
    if (doubleClick)
        ListItems(index);
}

bool TleftTree::HandleKey(int key)
{
    const QModelIndex current = FTree->currentIndex();
    // True consumes the key so the view does not also act on it; other keys go on to the view's
    // own keyPressEvent.
    switch (key) {
    case Qt::Key_Right:
    case Qt::Key_Plus:
        OpenCategory(current, true);
        return true;
    case Qt::Key_Minus:
        OpenCategory(current, false);
        return true;
    case Qt::Key_Left:
        // Left on a category that is closed and not about to open goes up to its parent.
        if (current.isValid() && !FTree->isExpanded(current) && !Opening(current)) {
            // At the top level the parent is invalid, so Left is consumed and nothing moves.
            if (current.parent().isValid())
                FTree->setCurrentIndex(current.parent());
        } else {
            OpenCategory(current, false);
        }
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ListItems(current);
        return true;
    default:
        return false;
    }
}

void TleftTree::TrackHotNode(QPoint pos)
{
    const QModelIndex index = FTree->indexAt(pos);
    const QModelIndex previous = FDelegate->hotIndex();
    if (index == previous)
        return;
    FDelegate->setHotIndex(index);
    // Both rows are repainted, the newly hot one and the one that lost the colour.
    FTree->update(index);
    FTree->update(previous);
}

bool TleftTree::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FTree && event->type() == QEvent::KeyPress)
        return HandleKey(static_cast<QKeyEvent *>(event)->key());
    if (watched != FTree->viewport())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        HandleMouseDown(static_cast<QMouseEvent *>(event)->position().toPoint(),
                        event->type() == QEvent::MouseButtonDblClick);
        break;
    case QEvent::MouseMove:
        TrackHotNode(static_cast<QMouseEvent *>(event)->position().toPoint());
        break;
    default:
        break;
    }
    // Mouse events are always passed on, so the view still makes the pressed row current after
    // this presenter has toggled it.
    return false;
}

}  // namespace quenbo
