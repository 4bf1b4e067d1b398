#include "ui/ufrmmain.h"

#include "assets/uzipfile.h"
#include "core/program_paths.h"
#include "core/startup_error.h"
#include "core/ucommon.h"
#include "gateway/gateway_exchanges.h"
#include "ui/archive_pictures.h"
#include "ui/desktop_notice.h"
#include "ui/frmimgframe.h"
#include "ui/message_box.h"
#include "ui/picture_box.h"
#include "ui/picture_button.h"
#include "ui/uItemTree.h"
#include "ui/uleftTree.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include <algorithm>

namespace quenbo {

Tfrm_main::Tfrm_main(const QString &appDir, QWidget *parent)
    : Tfrm_main(PortablePaths(appDir.toStdString()), parent)
{
}

Tfrm_main::Tfrm_main(const ProgramPaths &paths, QWidget *parent)
    : QWidget(parent)
{
    CreateControls();
    ConnectCommands();
    ConnectResultCommands();
    FormCreate(paths);
    FormResize();
}

Tfrm_main::~Tfrm_main()
{
    FormDestroy();
}

QPoint Tfrm_main::PlaceOnScreen(QSize size, const QRect &available)
{
    QRect placed(QPoint(), size);
    placed.moveCenter(available.center());
    return {std::max(placed.left(), available.left()), std::max(placed.top(), available.top())};
}

QRect Tfrm_main::PlaceWindow(const std::optional<QRect> &saved, const QMargins &frame,
                             const QRect &available)
{
    const QSize room = available.size().shrunkBy(frame);
    const QSize size = (saved ? saved->size() : QSize(kOuterWidth, kOuterHeight).shrunkBy(frame))
                           .boundedTo(room)
                           .expandedTo(QSize(kMinimumWidth, kMinimumHeight));
    QRect outer(QPoint(), size.grownBy(frame));
    if (!saved) {
        outer.moveTopLeft(PlaceOnScreen(outer.size(), available));
    } else {
        // The right and bottom edges are pulled onto the area first, the top-left corner last,
        // so that a window larger than the area keeps its caption and menu on it.
        const QPoint wanted = saved->topLeft() - QPoint(frame.left(), frame.top());
        outer.moveTopLeft({std::max(available.left(),
                                    std::min(wanted.x(), available.right() + 1 - outer.width())),
                           std::max(available.top(), std::min(wanted.y(), available.bottom() + 1 -
                                                                              outer.height()))});
    }
    return outer.marginsRemoved(frame);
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
    // Answers come back through the event loop; one that arrives while the window is being
    // released is dropped.
    FExchanges = std::make_unique<GatewayExchanges>(*FCommon, [this](std::function<void()> apply) {
        QMetaObject::invokeMethod(
            this,
            [this, apply = std::move(apply)] {
                if (!FDestroyed)
                    apply();
            },
            Qt::QueuedConnection);
    });
    FSession = std::make_unique<SearchSession>([this](const ItemQuery &query) {
        return BuildItemQuery(query.mode, query.keyword, query.categoryId, query.pageNo);
    });
    FItemTree = std::make_unique<TItemTree>(
        itemTree, *FCommon, *FZipFile,
        [this](const TTaoBaoData *item, QPoint at) { OpenShopMenu(item, at); });
    CreateCategoryTree();

    LoadInterfacePictures();
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(kOuterWidth, kOuterHeight);
    for (const auto &[button, name] :
         {std::pair{b_xin, "xin"}, std::pair{b_jiage, "jia"}, std::pair{b_xiao, "xiao"},
          std::pair{b_fan, "fan"}, std::pair{b_sc, "B_sc"}, std::pair{b_Srech, "b_serch"},
          std::pair{b_fshop, "b_shop"}})
        LoadButtonPictures(button, name);
    FNotice = std::make_unique<DesktopNotice>();
    FImgFrame = std::make_unique<Tfrm_imgframe>(*FCommon, this);
    FImgFrame->hide();
    FItemTree->SetPreview(FImgFrame.get());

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
    ShowPaging();
    N4->setChecked(FCommon->Settings.DataCache);
    // Only today's item search takes an order; the old method's request has its own.
    const bool sortable = FCommon->Settings.Method == ItemMethod::MaterialSearch;
    cb_paixu->setEnabled(sortable);
    cb_paixu->setToolTip(sortable ? QString() : QStringLiteral("排序方式只用于新版商品搜索"));
}

void Tfrm_main::LoadInterfacePictures()
{
    // A picture that is missing or does not decode leaves its control empty.
    img_shopclass->setPicture(archivePicture(*FZipFile, "shopclass", StillFormat::Jpeg));
    img_top->setPicture(archivePicture(*FZipFile, "t_top", StillFormat::Bitmap));
}

void Tfrm_main::LoadButtonPictures(PictureButton *button, const char *baseName)
{
    static constexpr PictureButton::State kStates[] = {
        PictureButton::State::Normal, PictureButton::State::Hot, PictureButton::State::Pressed};
    for (int k = 1; k <= 3; ++k) {
        const QImage picture = archivePicture(
            *FZipFile, std::string(baseName) + "_" + std::to_string(k), StillFormat::Bitmap);
        if (!picture.isNull())
            button->setPicture(kStates[k - 1], picture);
    }
}

void Tfrm_main::FormDestroy()
{
    if (FDestroyed)
        return;
    FDestroyed = true;
    trm_load->stop();
    trm_prices->stop();
    trm_priceBan->stop();
    // Every exchange in flight is cancelled and its lane joined, within the connections'
    // abort poll, so closing never waits on the network.
    FExchanges.reset();
    // The item list's presenter stops its picture workers and thumbnail threads as it goes.
    FItemTree.reset();
    FLeftTree.reset();
    if (FCommon) {
        if (FShown) {
            try {
                SavePlace();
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
    FNotice.reset();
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
    RestorePlace();
    FormShow();
}

void Tfrm_main::RestorePlace()
{
    std::optional<WindowPlace> place = FCommon->Settings.readWindowPlace();
    std::optional<QRect> saved;
    if (place)
        saved = QRect(place->left, place->top, place->width, place->height);
    const QScreen *desktop = saved ? QGuiApplication::screenAt(saved->center()) : nullptr;
    if (!desktop)
        desktop = screen();
    if (!desktop)
        return;
    // The outer size counts the frame, which is known only once the window is on screen.
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    setGeometry(PlaceWindow(saved, frame, desktop->availableGeometry()));
    if (place && place->maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void Tfrm_main::SavePlace()
{
    // A maximised window keeps the place it goes back to.
    const QRect shown = isMaximized() ? normalGeometry() : geometry();
    FCommon->Settings.saveWindowPlace(
        {shown.left(), shown.top(), shown.width(), shown.height(), isMaximized()});
}

void Tfrm_main::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The preview floats over other windows: it goes when another window takes the keyboard.
    // The preview itself never should, though a platform may make it active as it shows.
    if (event->type() == QEvent::ActivationChange && FItemTree) {
        const QWidget *active = QApplication::activeWindow();
        if (active != this && active != FImgFrame.get())
            FItemTree->HidePreview();
    }
}

void Tfrm_main::FormShow()
{
    trm_load->start();
}

void Tfrm_main::trm_loadTimer()
{
    trm_load->stop();
    RunStep(FSession->startupList(FCommon->Settings.IndexUrl));
    LoadCategoryLevel("0");
    FUpdateCheckDue = true;
}

void Tfrm_main::CheckForUpdateWhenLoaded()
{
    // The question comes after the first loading has shown what it brought, as it would if
    // the loads ran one after the other.
    if (!FUpdateCheckDue || FSession->loading() || FLeftTree->LoadingTopLevel())
        return;
    FUpdateCheckDue = false;
    CheckForUpdate();
}

}  // namespace quenbo
