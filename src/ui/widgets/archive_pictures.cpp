/*
 * Reads the interface pictures from the resource archive. On a screen with a device pixel ratio
 * above 1, it swaps in a double-size twin when one of exactly the right size exists. readStill
 * decodes a still in the given format and yields a null image on any failure. archivePicture and
 * twiceSizeGif read the designed picture first and look for the twin only after that.
 */
#include "ui/widgets/archive_pictures.h"

#include "assets/uzipfile.h"
#include "ui/widgets/picture_qt.h"

#include <QGuiApplication>

namespace quenbo {

namespace {

// The largest device pixel ratio of the screens decides, so the window stays sharp wherever
// it is moved.
bool wantsTwins()
{
    // False before the application object exists, so no twin is looked for then.
    return qGuiApp && qGuiApp->devicePixelRatio() > 1;
}

std::string twinName(const std::string &name)
{
    return name + std::string(kDoubleSizeSuffix);
}

QImage readStill(const TZipFile &zip, const std::string &name, StillFormat format)
{
    switch (format) {
    case StillFormat::Bitmap: {
        TBitmap bitmap;
        return zip.ReadBitmap(name, bitmap) ? toQImage(bitmap.Image()) : QImage();
    }
    case StillFormat::Png: {
        TPngImage png;
        return zip.ReadPng(name, png) ? toQImage(png.Image()) : QImage();
    }
    case StillFormat::Jpeg: {
        TJpegImage jpeg;
        if (!zip.ReadJpeg(name, jpeg))
            return {};
        try {
            return toQImage(jpeg.Decoded());
        } catch (const PictureError &) {
            return {};  // pixels that do not decode count as a missing picture
        }
    }
    }
    return {};
}

}  // namespace

QImage archivePicture(const TZipFile &zip, const std::string &name, StillFormat format)
{
    const QImage designed = readStill(zip, name, format);
    if (designed.isNull() || !wantsTwins())
        return designed;
    QImage twin = readStill(zip, twinName(name), format);
    // The twin must hold exactly twice the pixels on each side: a 40×20 picture takes only an
    // 80×40 twin, which at ratio 2 covers the same 40×20 logical area.
    if (twin.size() != designed.size() * kTwiceSize)
        return designed;
    twin.setDevicePixelRatio(kTwiceSize);
    return twin;
}

std::optional<TGifImage> twiceSizeGif(const TZipFile &zip, const std::string &name,
                                      const TGifImage &designed)
{
    if (designed.Empty() || !wantsTwins())
        return std::nullopt;
    TGifImage twin;
    // A twin with no frames is rejected like a missing one.
    if (!zip.ReadGif(twinName(name), twin) || twin.Frames().empty() ||
        QSize(twin.Width(), twin.Height()) !=
            QSize(designed.Width(), designed.Height()) * kTwiceSize)
        return std::nullopt;
    return twin;
}

}  // namespace quenbo
