/*
 * Wraps the decoded RGBA bytes in a borrowed QImage view, then returns a deep copy that owns its
 * own pixels.
 */
#include "ui/widgets/picture_qt.h"

namespace quenbo {

QImage toQImage(const RgbaImage &image)
{
    if (image.empty())
        return {};
    const QImage view(image.pixels.data(), image.width, image.height, image.width * 4,
                      QImage::Format_RGBA8888);
    return view.copy();
}

}  // namespace quenbo
