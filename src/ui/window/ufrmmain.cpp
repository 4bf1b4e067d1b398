#include "ui/window/ufrmmain.h"

#include "assets/uzipfile.h"
#include "core/price_promotion.h"
#include "core/program_paths.h"
#include "core/startup_error.h"
#include "core/ucommon.h"
#include "gateway/gateway_exchanges.h"
#include "ui/categories/uleftTree.h"
#include "ui/favourites/price_watcher.h"
#include "ui/items/filter_strip.h"
#include "ui/items/frmimgframe.h"
#include "ui/items/item_search.h"
#include "ui/widgets/archive_pictures.h"
#include "ui/widgets/browser_opener.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/picture_box.h"
#include "ui/widgets/picture_button.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QShowEvent>
#include <QTimer>

namespace quenbo {

namespace {

// The button's normal, hot and pressed pictures, baseName_1 to baseName_3 in zip; a picture
// that is missing or does not decode leaves its state without one.
void loadButtonPictures(const TZipFile &zip, PictureButton *button, const char *baseName)
{
    static constexpr PictureButton::State kStates[] = {
        PictureButton::State::Normal, PictureButton::State::Hot, PictureButton::State::Pressed};
    for (int k = 1; k <= 3; ++k) {
        const QImage picture = archivePicture(zip, std::string(baseName) + "_" + std::to_string(k),
                                              StillFormat::Bitmap);
        if (!picture.isNull())
            button->setPicture(kStates[k - 1], picture);
    }
}

}  // namespace

Tfrm_main::Tfrm_main(const QString &appDir, QWidget *parent)
    : Tfrm_main(PortablePaths(appDir.toStdString()), parent)
{
}

Tfrm_main::Tfrm_main(const ProgramPaths &paths, QWidget *parent)
    : QWidget(parent)
{
    CreateControls();
    ConnectCommands();
    FormCreate(paths);
    FormResize();
}

Tfrm_main::~Tfrm_main()
{
    FormDestroy();
}

bool Tfrm_main::GatewayIdle() const
{
    return !FExchanges || FExchanges->pending() == 0;
}

void Tfrm_main::FormCreate(const ProgramPaths &paths)
{
    const std::string &archive = paths.archive;
    FZipFile = std::make_unique<TZipFile>(archive);
    try {
        FCommon = std::make_unique<TCommon>(*FZipFile, paths);
    } catch (const ECipherException &error) {
        throw std::runtime_error(DescribeSettingsFailure(*FZipFile, archive, error.what()));
    } catch (const EBase64Error &error) {
        throw std::runtime_error(DescribeSettingsFailure(*FZipFile, archive, error.what()));
    }
    // Answers come back through the event loop to FAnswers, which goes right after the
    // exchanges: one that arrives while the window is being released is dropped with it.
    FAnswers = std::make_unique<QObject>();
    FExchanges = std::make_unique<GatewayExchanges>(
        *FCommon, [answers = FAnswers.get()](std::function<void()> apply) {
            QMetaObject::invokeMethod(answers, std::move(apply), Qt::QueuedConnection);
        });
    FItemSearch =
        std::make_unique<ItemSearch>(itemTree, *FCommon, *FZipFile, *FExchanges, FStatus,
                                     [this](const TTaoBaoData *item, QPoint at) {
                                         // The shop menu acts on the item of the row; over empty
                                         // space it keeps the last one.
                                         if (item)
                                             FSelectedItem = *item;
                                         N_Cashback->setEnabled(!FSelectedItem.NumIid.empty());
                                         N_Coupon->setEnabled(HasCoupon(FSelectedItem));
                                         N_Db->setEnabled(!FSelectedItem.Title.empty());
                                         N_CopyLink->setEnabled(!FSelectedItem.ClickUrl.empty());
                                         N_CopyTitle->setEnabled(!FSelectedItem.Title.empty());
                                         Pop_MShop->popup(at);
                                     });
    FPriceWatcher = std::make_unique<PriceWatcher>(*FCommon, *FExchanges, FStatus);
    FItemSearch->setWatchSource([watch = FPriceWatcher.get()] { return watch->views(); });
    connect(FPriceWatcher.get(), &PriceWatcher::changed, FItemSearch.get(),
            &ItemSearch::refreshWatch);
    connect(FPriceWatcher.get(), &PriceWatcher::statusChanged, this, &Tfrm_main::ShowState);
    connect(FItemSearch.get(), &ItemSearch::changed, this, &Tfrm_main::ShowState);
    connect(FItemSearch.get(), &ItemSearch::answered, this, [this] {
        // The price watch starts once the first list has come back, whether it shows or a
        // search overtook it, so its calls never hold up the first screen.
        FPriceWatcher->start();
        CheckForUpdateWhenLoaded();
    });
    TleftTree::Wiring wiring;
    wiring.askLevel = [this](const std::string &parentId) {
        FExchanges->loadCategories(parentId, [this](CategoryLevelAnswer &answer) {
            FCommon->Categories.insert(FCommon->Categories.end(), answer.categories.begin(),
                                       answer.categories.end());
            FLeftTree->ApplyCategoryLevel(answer);
            CheckForUpdateWhenLoaded();
        });
    };
    wiring.listItems = [this](const std::string &cid) { SearchCategory(cid); };
    wiring.showStatus = [this](const std::string &text, bool failure) {
        // The item list's loading line is not covered by the categories'.
        if (text.empty())
            FStatus.clear(StatusLine::Topic::Categories);
        else if (failure || !FItemSearch->session().loading())
            FStatus.set(StatusLine::Topic::Categories, text, failure);
        ShowState();
    };
    FLeftTree = std::make_unique<TleftTree>(vlefttree, pnl_load, *FZipFile, std::move(wiring));

    // A picture that is missing or does not decode leaves its control empty.
    img_shopclass->setPicture(archivePicture(*FZipFile, "shopclass", StillFormat::Jpeg));
    img_top->setPicture(archivePicture(*FZipFile, "t_top", StillFormat::Bitmap));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(kOuterWidth, kOuterHeight);
    for (const auto &[button, name] :
         {std::pair{b_xin, "xin"}, std::pair{b_jiage, "jia"}, std::pair{b_xiao, "xiao"},
          std::pair{b_fan, "fan"}, std::pair{b_sc, "B_sc"}, std::pair{b_Srech, "b_serch"},
          std::pair{b_fshop, "b_shop"}})
        loadButtonPictures(*FZipFile, button, name);
    FImgFrame = std::make_unique<Tfrm_imgframe>(*FCommon, this);
    FImgFrame->hide();
    FItemSearch->presenter().SetPreview(FImgFrame.get());

    TGifImage loading;
    if (FZipFile->ReadGif("load", loading)) {
        if (const std::optional<TGifImage> twin = twiceSizeGif(*FZipFile, "load", loading))
            img_load->setAnimation(*twin, kTwiceSize);
        else
            img_load->setAnimation(loading);
    }
    pnl_load->show();
    QPalette sortPalette = L_Sort->palette();
    sortPalette.setColor(QPalette::WindowText, QColor(76, 76, 76));
    L_Sort->setPalette(sortPalette);
    QPalette pagePalette = pnl_PageControls->palette();
    pagePalette.setColor(QPalette::Window, Qt::white);
    pnl_PageControls->setPalette(pagePalette);
    pnl_PageControls->setAutoFillBackground(true);
    N4->setChecked(FCommon->Settings.DataCache);
    // Only today's item search takes an order; the old method's request has its own.
    const bool sortable = FCommon->Settings.todaysItemMethod();
    cb_paixu->setEnabled(sortable);
    cb_paixu->setToolTip(sortable ? QString() : QStringLiteral("排序方式只用于新版商品搜索"));
    pnl_filter->setAvailable(sortable);
    ShowState();
}

void Tfrm_main::FormDestroy()
{
    if (!FZipFile)
        return;
    trm_load->stop();
    // Every exchange in flight is cancelled and its lane joined, within the connections'
    // abort poll, so closing never waits on the network; the answers already on their way go
    // with the object they were delivered to.
    FExchanges.reset();
    FAnswers.reset();
    FPriceWatcher.reset();
    // The item list's owner stops its picture workers and thumbnail threads as it goes.
    FItemSearch.reset();
    FLeftTree.reset();
    if (FCommon) {
        if (FShown) {
            try {
                SaveWindowPlace(*this, FCommon->Settings);
            } catch (const std::exception &) {
                // The settings file cannot be written: saving the cache flag below says so.
            }
        }
        try {
            FCommon->Shutdown();
        } catch (const std::exception &error) {
            showErrorMessage(nullptr, QString::fromUtf8(error.what()));
        }
        FCommon.reset();
    }
    FImgFrame.reset();
    FZipFile.reset();
}

void Tfrm_main::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

void Tfrm_main::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous() || FShown)
        return;
    FShown = true;
    RestoreWindowPlace(*this, FCommon->Settings);
    FormShow();
}

void Tfrm_main::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The preview floats over other windows: it goes when another window takes the keyboard.
    // The preview itself never should, though a platform may make it active as it shows.
    if (event->type() == QEvent::ActivationChange && FItemSearch) {
        const QWidget *active = QApplication::activeWindow();
        if (active != this && active != FImgFrame.get())
            FItemSearch->presenter().HidePreview();
    }
}

void Tfrm_main::FormShow()
{
    trm_load->start();
}

void Tfrm_main::trm_loadTimer()
{
    trm_load->stop();
    FItemSearch->startupList();
    LoadCategoryLevel("0");
    FUpdateCheckDue = true;
}

void Tfrm_main::CheckForUpdateWhenLoaded()
{
    // The question comes after the first loading has shown what it brought, as it would if
    // the loads ran one after the other.
    if (!FUpdateCheckDue || FItemSearch->session().loading() || FLeftTree->LoadingTopLevel())
        return;
    FUpdateCheckDue = false;
    CheckForUpdate();
}

void Tfrm_main::LoadCategoryLevel(const std::string &parentId)
{
    FLeftTree->LoadCategoryLevel(parentId);
}

void Tfrm_main::SearchCategory(const std::string &cid)
{
    FItemSearch->categorySearch(cid);
}

std::string Tfrm_main::BuildItemQuery(const ItemQuery &query)
{
    return FItemSearch->address(query);
}

void Tfrm_main::LoadItemPage(const ItemQuery &query)
{
    FItemSearch->load(query);
}

void Tfrm_main::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (FItemSearch)
        // itemTree's place in its panel is taken as if it were a place in the window's client
        // area.
        FItemSearch->presenter().SetPreviewLeft(mapToGlobal(itemTree->pos()).x() + 290);
}

void Tfrm_main::CheckForUpdate()
{
    FExchanges->checkForUpdate(FCommon->Settings.SiteUrl, [](UpdateAnswer &answer) {
        // No connection, a time-out or an error status: the check ends without a word.
        if (answer.failure.failed() || !answer.offer.askToUpgrade)
            return;
        const auto choice = showMessage({nullptr, QStringLiteral("检查到有新版本,是否现在进行升级"),
                                         QStringLiteral("提示"), QMessageBox::NoIcon,
                                         QMessageBox::Ok | QMessageBox::Cancel});
        if (choice == QMessageBox::Ok && !answer.offer.address.empty())
            openInBrowser(answer.offer.address);
    });
}

}  // namespace quenbo
