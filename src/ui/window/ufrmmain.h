#pragma once

#include "core/uTypeData.h"
#include "session/status_line.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QMargins;
class QMenu;
class QMenuBar;
class QPushButton;
class QTimer;

namespace quenbo {

class CategoryTreeView;
class FilterStrip;
class GatewayExchanges;
class ItemSearch;
class PageComboBox;
class PictureBox;
class PictureButton;
class PriceWatcher;
class ProgramSettings;
class TCommon;
class TZipFile;
class TleftTree;
class Tfrm_imgframe;
struct ItemQuery;
struct ProgramPaths;

// The window's place on a screen: where a window of outer size goes on a screen's available
// area (centred, but never with its caption or menu above or left of the area, also when it is
// larger than the area), and the client area where the window opens, its frame being frame:
// the saved client area (none: the designed outer size, centred), no larger than the area but
// never below the smallest size, moved onto the area as far as it fits and always with its
// frame's top-left corner on it.
QPoint PlaceOnScreen(QSize size, const QRect &available);
QRect PlaceWindow(const std::optional<QRect> &saved, const QMargins &frame, const QRect &available);
// Puts window where it was at its last close (or at its designed size, centred) on the screen
// it was on, and maximises it when it was; keeps its place in the settings file for the next
// start, raising IniError when the file cannot be written.
void RestoreWindowPlace(QWidget &window, const ProgramSettings &settings);
void SaveWindowPlace(const QWidget &window, ProgramSettings &settings);

// The main window. Its constructor builds the controls at their designed places and then runs
// FormCreate, which makes the application's objects in their fixed order; its destruction
// releases them in the reverse order (FormDestroy). GUI thread only.
//
// The window lays its controls out and wires them; the rooms beside it do the work: the item
// list's owner (ItemSearch) runs the searches and pages, the category tree's presenter
// (TleftTree) the categories, the price watcher the favourites' prices, each over the gateway's
// exchanges, which fetch off this thread. The window shows their state: the status line under
// the list, the page strip, the sort controls. Tests find the controls by their object names.
class Tfrm_main : public QWidget {
    Q_OBJECT

public:
    // The window's designed outer size, with its frame, and the smallest client size it can
    // be made: small enough that the window fits a 1920 × 1080 screen at scale 2 with its
    // frame, wide enough for a row's texts and buttons and for the search button.
    static constexpr int kOuterWidth = 900;
    static constexpr int kOuterHeight = 650;
    static constexpr int kMinimumWidth = 890;
    static constexpr int kMinimumHeight = 480;

    // paths name the archive and the files the program keeps; the first form uses the portable
    // layout of appDir, the folder that holds the program, ending in "/". Raises, with a
    // message that names the file or the setting, when the archive cannot be opened or a base
    // setting does not decode; nothing of the window's objects is left then.
    explicit Tfrm_main(const QString &appDir, QWidget *parent = nullptr);
    explicit Tfrm_main(const ProgramPaths &paths, QWidget *parent = nullptr);
    ~Tfrm_main() override;

    const TZipFile &ZipFile() const { return *FZipFile; }
    TCommon &Common() const { return *FCommon; }
    // The category tree's presenter, the item list's owner and the price watch.
    TleftTree &CategoryTree() const { return *FLeftTree; }
    ItemSearch &ItemList() const { return *FItemSearch; }
    PriceWatcher &PriceWatch() const { return *FPriceWatcher; }
    // The preview popup; null before its creation step and after its release.
    Tfrm_imgframe *ImgFrame() const { return FImgFrame.get(); }
    // The exchanges with the gateway and the maker's site; tests change their limits.
    GatewayExchanges &Exchanges() const { return *FExchanges; }
    // True when no exchange with the gateway or the maker's site is out and every answer has
    // been applied.
    bool GatewayIdle() const;
    // The item last pressed with the right button in the list: what the shop menu acts on.
    const TTaoBaoData &SelectedItem() const { return FSelectedItem; }

    // Releases the application's objects in order; runs once, also from the destructor. An
    // error of the settings file at shutdown is shown in a message box.
    void FormDestroy();
    // The first loading, run once by trm_load about one second after the window first shows.
    void trm_loadTimer();
    // Asks the gateway for the subcategories of parentId, unless that question is out already.
    void LoadCategoryLevel(const std::string &parentId);
    // The category search: lists category cid's first page.
    void SearchCategory(const std::string &cid);
    // The signed request address of the query's list.
    std::string BuildItemQuery(const ItemQuery &query);
    // Lists the query's answer (its page as it is) in the item list; see ItemSearch::load.
    void LoadItemPage(const ItemQuery &query);
    // Asks for the version file on the maker's web server; when it arrives and names another
    // version, asks whether to upgrade and opens its download page on OK. Its failures show
    // nothing.
    void CheckForUpdate();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // ufrmmain.cpp: the application's objects, the first loading and the version check
    void FormCreate(const ProgramPaths &paths);
    void FormShow();
    // Runs the version check once the start-up list and the top-level categories are settled.
    void CheckForUpdateWhenLoaded();

    // ufrmmain_layout.cpp: controls, menus, tab order, layout, interface pictures
    void CreateControls();
    void CreateMenus();
    // Lays the panels out for the current client size.
    void FormResize();

    // ufrmmain_commands.cpp: the commands' wiring, the menus, the search and the shop menu
    // Wires every control and menu item to its command; the constructor calls it once. A
    // press on the status line while it shows a failure asks again for what failed.
    void ConnectCommands();
    // The keyword search: the text of E_Serch, page 1; an empty text is refused.
    void b_SrechClick();
    // "相近商品": a keyword search for the last characters of the right-clicked item's title.
    void N_DbClick();
    // "进入店铺": opens the shop of SelectedItem in the browser; for an item without a shop
    // address the status line says so.
    void N_GoshopClick();

    // ufrmmain_results.cpp: sorting, paging, the favourites view and what they show
    // The sort buttons: flip Tag, then sort the rows by credit, price, sales or cash-back,
    // ascending when Tag is 0; the order holds across the search's pages.
    void b_xinClick();
    void b_jiageClick();
    void b_xiaoClick();
    void b_fanClick();
    // Previous and next page, refused with a message at the ends; the page list loads the page
    // chosen each time it closes.
    void B_PFristClick();
    void b_PnextClick();
    void cbox_pagecountCloseUp();
    // 我的收藏 lists the favourites; 返回 goes back to the list asked for last.
    void b_scClick();
    void b_fshopClick();
    // Shows the search's state: the status line, the page strip, the sort box and arrows, and
    // 返回 exactly while the favourites are listed.
    void ShowState();

    std::int32_t Tag = 0;  // the shared direction toggle of the sort buttons

    // The controls, named as the layout names them (their object names too).
    QMenuBar *MenuBar = nullptr;
    QAction *N1 = nullptr, *N2 = nullptr, *N3 = nullptr, *N4 = nullptr, *N5 = nullptr,
            *N6 = nullptr, *N7 = nullptr, *N8 = nullptr, *N_Refresh = nullptr;
    QAction *N_Favourites = nullptr, *N_CheckPrices = nullptr, *N_DropAlert = nullptr;
    QMenu *Pop_MShop = nullptr;
    QAction *N_Cashback = nullptr, *N_Coupon = nullptr, *N_Db = nullptr, *N_CopyLink = nullptr,
            *N_CopyTitle = nullptr, *N10 = nullptr, *N_Goshop = nullptr;

    QFrame *pnl_left = nullptr;
    PictureButton *b_sc = nullptr;
    PictureBox *img_shopclass = nullptr;
    CategoryTreeView *vlefttree = nullptr;
    QFrame *pnl_load = nullptr;
    PictureBox *img_load = nullptr;

    QFrame *pnl_top = nullptr;
    QComboBox *cb_paixu = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *E_Serch = nullptr;
    PictureButton *b_Srech = nullptr;
    // The filters of today's item search, under the search strip.
    FilterStrip *pnl_filter = nullptr;

    QFrame *pnl_bottom = nullptr;
    QWidget *pnl_Ttop = nullptr;
    PictureBox *img_top = nullptr;
    QLabel *L_Sort = nullptr;
    PictureButton *b_xin = nullptr, *b_jiage = nullptr, *b_xiao = nullptr, *b_fan = nullptr,
                  *b_fshop = nullptr;
    QListView *itemTree = nullptr;

    QFrame *pnl_PageControls = nullptr;
    QPushButton *B_PFrist = nullptr;
    PageComboBox *cbox_pagecount = nullptr;
    QPushButton *b_Pnext = nullptr;
    // The status line, in the free part of the page strip's row: what is loading, what failed.
    QLabel *L_Status = nullptr;

    QTimer *trm_load = nullptr;

    std::unique_ptr<TZipFile> FZipFile;
    std::unique_ptr<TCommon> FCommon;
    // The answers of the exchanges are delivered to this object; it goes right after them, so
    // no answer reaches the rooms once the exchanges have ended.
    std::unique_ptr<QObject> FAnswers;
    std::unique_ptr<GatewayExchanges> FExchanges;
    std::unique_ptr<ItemSearch> FItemSearch;
    std::unique_ptr<TleftTree> FLeftTree;
    std::unique_ptr<PriceWatcher> FPriceWatcher;
    std::unique_ptr<Tfrm_imgframe> FImgFrame;
    StatusLine FStatus;
    bool FUpdateCheckDue = false;
    bool FShown = false;
    TTaoBaoData FSelectedItem;
};

}  // namespace quenbo
