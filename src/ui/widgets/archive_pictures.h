#pragma once

#include "pictures/gif_image.h"

#include <QImage>

#include <optional>
#include <string>

// The interface pictures of the resource archive as the window draws them. Where a screen's
// device pixel ratio is above 1 and the archive holds a picture's twin drawn at twice its size
// (its base name with kDoubleSizeSuffix), the twin is taken and drawn at a device pixel ratio of
// kTwiceSize: it covers the same logical area as the designed picture, in full detail. Without a
// twin, or with one that is not exactly twice the size, the designed picture is taken as before.
// GUI thread only.

namespace quenbo {

class TZipFile;

inline constexpr qreal kTwiceSize = 2;

enum class StillFormat { Bitmap, Png, Jpeg };

// The still picture under base name name, read as format says (".bmp", ".png" or ".jpg"),
// or its twin as above; null when the designed entry is missing or does not decode.
QImage archivePicture(const TZipFile &zip, const std::string &name, StillFormat format);

// The twin of the GIF name, where it is taken in place of designed (name as read at its
// designed size); its frames are then drawn at kTwiceSize. Nothing otherwise.
std::optional<TGifImage> twiceSizeGif(const TZipFile &zip, const std::string &name,
                                      const TGifImage &designed);

}  // namespace quenbo
