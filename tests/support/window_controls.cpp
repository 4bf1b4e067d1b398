/*
 * Looks up each WindowControls member in a window by an object name equal to the member's name and
 * stops the program at the first one missing; the ui() overloads build the set from the window
 * types tests hold.
 */
#include "window_controls.h"

#include "ui/widgets/page_combo_box.h"
#include "ui/widgets/picture_box.h"
#include "ui/widgets/picture_button.h"
#include "ui/window/ufrmmain.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

namespace quenbo::testsupport {

namespace {

// findChild searches all descendants, plain QObjects included, so actions, menus and the timer are
// found as well as widgets; an object with the name but of another type does not match.
template <typename Control> void find(const QWidget &window, Control *&control, const char *name)
{
    control = window.findChild<Control *>(QString::fromLatin1(name));
    if (!control)
        qFatal("the main window has no control %s", name);
}

}  // namespace

// Stringizing keeps the searched name equal to the member: QUENBO_FIND(N1) becomes find(window,
// N1, "N1").
#define QUENBO_FIND(name) find(window, name, #name)

// Renaming a control in the window needs the matching member renamed too, or construction stops
// the program.
WindowControls::WindowControls(const QWidget &window)
{
    QUENBO_FIND(MenuBar);
    QUENBO_FIND(N1);
    QUENBO_FIND(N2);
    QUENBO_FIND(N3);
    QUENBO_FIND(N4);
    QUENBO_FIND(N5);
    QUENBO_FIND(N6);
    QUENBO_FIND(N7);
    QUENBO_FIND(N8);
    QUENBO_FIND(Pop_MShop);
    QUENBO_FIND(N_Cashback);
    QUENBO_FIND(N_Coupon);
    QUENBO_FIND(N_Db);
    QUENBO_FIND(N_CopyLink);
    QUENBO_FIND(N_CopyTitle);
    QUENBO_FIND(N10);
    QUENBO_FIND(N_Goshop);
    QUENBO_FIND(pnl_left);
    QUENBO_FIND(b_sc);
    QUENBO_FIND(img_shopclass);
    QUENBO_FIND(vlefttree);
    QUENBO_FIND(pnl_load);
    QUENBO_FIND(img_load);
    QUENBO_FIND(pnl_top);
    QUENBO_FIND(cb_paixu);
    QUENBO_FIND(Label2);
    QUENBO_FIND(E_Serch);
    QUENBO_FIND(b_Srech);
    QUENBO_FIND(pnl_bottom);
    QUENBO_FIND(pnl_Ttop);
    QUENBO_FIND(img_top);
    QUENBO_FIND(L_Sort);
    QUENBO_FIND(b_xin);
    QUENBO_FIND(b_jiage);
    QUENBO_FIND(b_xiao);
    QUENBO_FIND(b_fan);
    QUENBO_FIND(b_fshop);
    QUENBO_FIND(itemTree);
    QUENBO_FIND(pnl_PageControls);
    QUENBO_FIND(B_PFrist);
    QUENBO_FIND(cbox_pagecount);
    QUENBO_FIND(b_Pnext);
    QUENBO_FIND(L_Status);
    QUENBO_FIND(trm_load);
}

#undef QUENBO_FIND

// Both overloads dereference the window they are given and build the controls from it.
WindowControls ui(const Tfrm_main *window)
{
    return WindowControls(*window);
}

WindowControls ui(const std::unique_ptr<Tfrm_main> &window)
{
    return WindowControls(*window);
}

}  // namespace quenbo::testsupport
