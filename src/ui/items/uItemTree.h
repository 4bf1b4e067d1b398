#pragma once

#include "ui/items/item_delegate.h"
#include "ui/items/item_list_model.h"
#include "ui/items/page_pictures.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

class QListView;

namespace quenbo {

class SearchSession;
class TCommon;
class TZipFile;
class Tfrm_imgframe;

// The item list presenter: owns the list's delegate and reacts to the mouse and the keys on the
// list view: it lights the row buttons and floats the preview popup, presses the buttons (the
// cash-back and item addresses, the favourite), sorts the rows and tells the pictures which
// rows are in view. It reads the rows through the view's model by their data roles, so a proxy
// model may stand between. GUI thread only.
class TItemTree : public QObject {
public:
    static constexpr int kRowHeight = ItemDelegate::kRowHeight;
    static constexpr int kThumbnailSide = ItemDelegate::kThumbnailSide;
    static constexpr int kFavouritePressGapMs = 200;
    using Button = ItemDelegate::Button;
    static constexpr Button Cashback = ItemDelegate::Cashback;
    static constexpr Button Click = ItemDelegate::Click;
    static constexpr Button Favourite = ItemDelegate::Favourite;

    // Asked to open the shop menu at the screen point for the row's item (null: over no row).
    using ShopMenuHandler = std::function<void(const TTaoBaoData *item, QPoint at)>;

    // Takes over view, showing model with a delegate of its own; loads the delegate's pictures
    // from zip. The view, common, model, pictures and session (which tells whether the
    // favourites are listed) must outlive the presenter.
    TItemTree(QListView *view, TCommon &common, const TZipFile &zip, ItemListModel &model,
              PagePictures &pictures, const SearchSession &session, ShopMenuHandler shopMenu);
    // Hands the view back without a model.
    ~TItemTree() override;
    TItemTree(const TItemTree &) = delete;
    TItemTree &operator=(const TItemTree &) = delete;

    // The preview popup that hovering a thumbnail floats; null (or a popup that is gone) makes
    // hovering show nothing.
    void SetPreview(Tfrm_imgframe *popup);
    // The screen x where the preview popup goes, beside the list; the window keeps it up to
    // date as it moves.
    void SetPreviewLeft(int x) { FPreviewLeft = x; }
    int PreviewLeft() const { return FPreviewLeft; }
    // Hides the preview popup: the pointer left the list, the window went to the background,
    // or the rows changed.
    void HidePreview();
    // The width of the one column the rows span.
    void SetColumnWidth(int width);

    // The rows change: the preview goes, and a favourite press starts afresh.
    void RowsChanged();
    // Sorts the rows, stably, by the key.
    void SortRows(ItemSortKey key, bool ascending);

    // Acts as a press on button of the row does (the keyboard's way to the buttons): opens
    // the address, or adds the favourite, or removes it (and, in the favourites listing, its
    // row); a second favourite press on the same row within kFavouritePressGapMs is ignored.
    // Errors of the favourites store are not caught.
    void PressButton(const QModelIndex &row, Button button);
    // Opens the shop menu for the row's item beside the row, where a right press would.
    void OpenShopMenuBeside(const QModelIndex &row);

    ItemDelegate &Delegate() { return FDelegate; }
    // The record of the row at index (of the view's model), or null.
    static const TTaoBaoData *Record(const QModelIndex &row);
    // The row under the mouse, and the row whose thumbnail floats the preview.
    QModelIndex HotNode() const { return FDelegate.hotRow(); }
    QModelIndex PreviewNode() const { return FPreviewNode; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The press at pos (viewport coordinates), for any mouse button: a row button, or the
    // selection; the right button then opens the shop menu. The second press of a
    // double-click does not act on the buttons again: it would open the address twice, or
    // remove the favourite that moved up under the pointer. An error of the favourites store
    // is shown and ends the press there.
    void HandleMouseDown(Qt::MouseButton button, QPoint pos, bool doubleClick);
    // Lights the buttons under pos, places, shows or hides the preview, repaints the rows.
    void MouseMove(QPoint pos);
    // Enter opens the current item's page, Ctrl+Enter its cash-back address, Space adds or
    // removes its favourite, the Menu key or Shift+F10 opens the shop menu for it. True when the
    // key was one of these.
    bool KeyPress(int key, Qt::KeyboardModifiers modifiers);
    // Presses the button for the keyboard and assistive technology: an error of the
    // favourites store is shown in a message box.
    void PressFromKeyboard(const QModelIndex &row, Button button);
    // Hands the ids of the rows in view to the pictures, so theirs come first.
    void ShowRowsInView();
    // A press on the favourite button of row id within the gap after the last one that acted.
    bool RepeatedFavouritePress(const std::string &id,
                                std::chrono::steady_clock::time_point now) const;

    QListView *FView;
    TCommon &FCommon;
    ItemListModel &FModel;
    PagePictures &FPictures;
    const SearchSession &FSession;
    ItemDelegate FDelegate;
    ShopMenuHandler FShopMenu;
    QPointer<Tfrm_imgframe> FPreview;
    QPersistentModelIndex FPreviewNode;
    int FPreviewLeft = 0;
    // The last favourite press that acted: its row's id and when (a monotonic clock, so a
    // change of the wall clock cannot swallow or repeat a press).
    std::string FLastFavouriteId;
    std::optional<std::chrono::steady_clock::time_point> FLastFavouritePress;
};

}  // namespace quenbo
