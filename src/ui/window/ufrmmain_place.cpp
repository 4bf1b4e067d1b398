// Where the window opens on the screen, and keeping that place for the next start.
#include "ui/window/ufrmmain.h"

#include "core/program_settings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace quenbo {

QPoint PlaceOnScreen(QSize size, const QRect &available)
{
    QRect placed(QPoint(), size);
    placed.moveCenter(available.center());
    return {std::max(placed.left(), available.left()), std::max(placed.top(), available.top())};
}

QRect PlaceWindow(const std::optional<QRect> &saved, const QMargins &frame, const QRect &available)
{
    const QSize room = available.size().shrunkBy(frame);
    const QSize size =
        (saved ? saved->size()
               : QSize(Tfrm_main::kOuterWidth, Tfrm_main::kOuterHeight).shrunkBy(frame))
            .boundedTo(room)
            .expandedTo(QSize(Tfrm_main::kMinimumWidth, Tfrm_main::kMinimumHeight));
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

void RestoreWindowPlace(QWidget &window, const ProgramSettings &settings)
{
    std::optional<WindowPlace> place = settings.readWindowPlace();
    std::optional<QRect> saved;
    if (place)
        saved = QRect(place->left, place->top, place->width, place->height);
    const QScreen *desktop = saved ? QGuiApplication::screenAt(saved->center()) : nullptr;
    if (!desktop)
        desktop = window.screen();
    if (!desktop)
        return;
    // The outer size counts the frame, which is known only once the window is on screen.
    const QRect outer = window.frameGeometry();
    const QRect inner = window.geometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    window.setGeometry(PlaceWindow(saved, frame, desktop->availableGeometry()));
    if (place && place->maximized)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

void SaveWindowPlace(const QWidget &window, ProgramSettings &settings)
{
    // A maximised window keeps the place it goes back to.
    const QRect shown = window.isMaximized() ? window.normalGeometry() : window.geometry();
    settings.saveWindowPlace(
        {shown.left(), shown.top(), shown.width(), shown.height(), window.isMaximized()});
}

}  // namespace quenbo
