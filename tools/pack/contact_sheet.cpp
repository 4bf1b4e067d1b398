/*
 * Makes a preview sheet of the picture entries. It decodes each entry with the project's own
 * picture readers, so the sheet shows what the encoded bytes hold rather than the images they were
 * made from. Decoded frames become tiles; sheetWidth sets the width, layOut then fixes each tile's
 * column count and area, and painting places frames with framePosition. Frames sit on a
 * checkerboard with the entry name beneath, and the whole sheet is enlarged threefold without
 * smoothing so single pixels can be judged. Entries with other extensions are skipped.
 */
#include "pack/contact_sheet.h"

#include "pack/art_style.h"
#include "pictures/bitmap.h"
#include "pictures/gif_image.h"
#include "pictures/jpeg_image.h"
#include "pictures/png_image.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace quenbo::pack {

namespace {

constexpr int kScale = 3;
// The sheet is this wide, or as wide as its widest picture needs.
constexpr int kMinSheetWidth = 470;
constexpr int kGap = 6;
constexpr int kLabelHeight = 10;

QImage wrap(const RgbaImage &pixels)
{
    // A QImage over external bytes does not own them; copy() gives a picture that outlives the
    // decoder it came from.
    const QImage view(pixels.pixels.data(), pixels.width, pixels.height, pixels.width * 4,
                      QImage::Format_RGBA8888);
    return view.copy();
}

template <class Picture> QImage wrapDecoded(ByteSpan data)
{
    Picture picture;
    picture.LoadFromBuffer(data);
    return wrap(picture.Image());
}

// The decoded frames of a picture entry; nothing for other entries.
std::vector<QImage> decode(const ArchiveEntry &entry)
{
    const ByteSpan data(entry.data);
    const std::string &name = entry.name;
    // The extension test is case-sensitive.
    const auto endsWith = [&](std::string_view ext) { return name.ends_with(ext); };
    std::vector<QImage> frames;
    if (endsWith(".bmp")) {
        frames.push_back(wrapDecoded<TBitmap>(data));
    } else if (endsWith(".png")) {
        frames.push_back(wrapDecoded<TPngImage>(data));
    } else if (endsWith(".jpg")) {
        TJpegImage jpeg;
        // JPEG frames come from Decoded(), not Image() as the other readers use.
        jpeg.LoadFromBuffer(data);
        frames.push_back(wrap(jpeg.Decoded()));
    } else if (endsWith(".gif")) {
        TGifImage gif;
        gif.LoadFromBuffer(data);
        for (const GifFrame &frame : gif.Frames())
            frames.push_back(wrap(frame.image));
    }
    return frames;
}

struct Tile {
    QString label;
    std::vector<QImage> frames;
    int columns = 1;  // frames of an animation stand in a grid this many wide
    QRect area;       // frames and label, in sheet pixels before enlarging
};

constexpr int kFrameGap = 2;

QSize framesSize(const Tile &tile)
{
    // Assumes every frame of a tile matches the first in size; tiles are only made when decode
    // returned at least one frame.
    const QSize frame = tile.frames.front().size();
    const int count = int(tile.frames.size());
    const int rows = (count + tile.columns - 1) / tile.columns;
    // With columns 2 and 12 frames of 197 x 47: rows = 13 / 2 = 6, giving 2 × 199 - 2 = 396 by 6 ×
    // 49 - 2 = 292. min stops a one-frame tile being sized as a full row.
    const int columns = std::min(count, tile.columns);
    return {columns * (frame.width() + kFrameGap) - kFrameGap,
            rows * (frame.height() + kFrameGap) - kFrameGap};
}

QPoint framePosition(const Tile &tile, int index)
{
    const QSize frame = tile.frames.front().size();
    return tile.area.topLeft() + QPoint(index % tile.columns * (frame.width() + kFrameGap),
                                        index / tile.columns * (frame.height() + kFrameGap));
}

int sheetWidth(const std::vector<Tile> &tiles)
{
    int width = kMinSheetWidth;
    for (const Tile &tile : tiles)
        width = std::max(width, tile.frames.front().width() + 2 * kGap);
    return width;
}

// Places the tiles left to right in rows over a sheet sheetWidth wide; returns the sheet
// height.
int layOut(std::vector<Tile> &tiles, const QFontMetrics &labels, int sheetWidth)
{
    int x = kGap;
    int y = kGap;
    int rowHeight = 0;
    for (Tile &tile : tiles) {
        const int frameWidth = tile.frames.front().width() + kFrameGap;
        // Adding kFrameGap cancels the gap that the last frame does not need. For a 470-wide sheet
        // and 197-wide frames, (470 - 12 + 2) / 199 = 2 columns. The floor of 1 keeps an oversized
        // frame placeable.
        tile.columns = std::max(1, (sheetWidth - 2 * kGap + kFrameGap) / frameWidth);
        const QSize frames = framesSize(tile);
        const int width = std::max(frames.width(), labels.horizontalAdvance(tile.label));
        // Wraps only when the row already holds a tile, so a tile wider than the row starts a row
        // of its own instead of looping.
        if (x > kGap && x + width > sheetWidth - kGap) {
            x = kGap;
            y += rowHeight + kGap;
            rowHeight = 0;
        }
        tile.area = QRect(x, y, width, frames.height() + kLabelHeight);
        x += width + kGap;
        rowHeight = std::max(rowHeight, tile.area.height());
    }
    return y + rowHeight + kGap;
}

void paintChecker(QPainter &painter, const QRect &area)
{
    for (int y = area.top(); y <= area.bottom(); y += 4)
        for (int x = area.left(); x <= area.right(); x += 4) {
            // Alternates light and dark 4-pixel squares from the frame's corner, so transparent
            // pixels read as a checkerboard.
            const bool dark = ((x - area.left()) / 4 + (y - area.top()) / 4) % 2 == 1;
            // Clips the last squares of each row and column to the frame's area.
            painter.fillRect(QRect(x, y, 4, 4).intersected(area),
                             dark ? QColor(0xD8, 0xD8, 0xD8) : QColor(0xF4, 0xF4, 0xF4));
        }
}

}  // namespace

QImage contactSheet(std::span<const ArchiveEntry> entries)
{
    std::vector<Tile> tiles;
    for (const ArchiveEntry &entry : entries) {
        std::vector<QImage> frames = decode(entry);
        if (!frames.empty())
            tiles.push_back({QString::fromStdString(entry.name), std::move(frames), 1, {}});
    }
    QFont labelFont(QStringLiteral("DejaVu Sans"));
    labelFont.setPixelSize(8);
    const int width = sheetWidth(tiles);
    const int height = layOut(tiles, QFontMetrics(labelFont), width);

    QImage sheet = newCanvas(width, height, 1, QColor(0x60, 0x60, 0x60));
    QPainter painter(&sheet);
    painter.setFont(labelFont);
    for (const Tile &tile : tiles) {
        for (std::size_t i = 0; i < tile.frames.size(); ++i) {
            const QRect place(framePosition(tile, int(i)), tile.frames[i].size());
            paintChecker(painter, place);
            painter.drawImage(place.topLeft(), tile.frames[i]);
        }
        painter.setPen(Qt::white);
        // The label's baseline is the area's bottom, in the 10-pixel band below the frames.
        painter.drawText(QPoint(tile.area.left(), tile.area.bottom()), tile.label);
    }
    painter.end();
    // FastTransformation is nearest-neighbour, so each sheet pixel becomes an exact 3 × 3 block.
    return sheet.scaled(sheet.size() * kScale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

}  // namespace quenbo::pack
