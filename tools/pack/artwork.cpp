/*
 * Builds the resource archive's picture entries by drawing each picture with the art functions and
 * encoding it in the format its entry name ends with. artworkEntries runs addArtwork for scale 1
 * and then for scale 2, and both passes append to one shared vector, so all designed-size entries
 * come before all double-size ones, in the same order. EntryMaker holds that vector and the
 * scale's suffix. It builds each name from base name, suffix and extension, and pushes the encoded
 * bytes.
 */
#include "pack/artwork.h"

#include "assets/uzipfile.h"
#include "pack/art_style.h"
#include "pack/button_art.h"
#include "pack/credit_icon_art.h"
#include "pack/loading_art.h"
#include "pack/panel_art.h"
#include "pictures/picture_writers.h"

namespace quenbo::pack {

namespace {

// Quality high enough that white captions on the orange heading keep clean edges.
constexpr int kJpegQuality = 94;

// Names and encodes the pictures of one scale: the designed pictures (scale 1) under their
// base names, their twins drawn at twice the size under the base name and kDoubleSizeSuffix.
class EntryMaker {
public:
    EntryMaker(std::vector<ArchiveEntry> &entries, int scale)
        : m_entries(entries)
        , m_suffix(scale == 1 ? "" : kDoubleSizeSuffix)
    {
    }

    void bitmap(const QString &baseName, const QImage &image)
    {
        // BMP is the only format added with deflate set; the JPEG, PNG and GIF methods all pass
        // false.
        add(baseName.toStdString(), ".bmp", EncodeBmp(toRgba(image)), true);
    }
    void jpeg(const QString &baseName, const QImage &image)
    {
        add(baseName.toStdString(), ".jpg", EncodeJpeg(toRgba(image), kJpegQuality), false);
    }
    void png(const QString &baseName, const QImage &image)
    {
        add(baseName.toStdString(), ".png", EncodePng(toRgba(image)), false);
    }
    void gif(const std::string &baseName, const std::vector<GifFrame> &frames, int loopCount)
    {
        add(baseName, ".gif", EncodeGif(frames, loopCount), false);
    }

private:
    void add(const std::string &baseName, const char *extension, std::vector<std::uint8_t> data,
             bool deflate)
    {
        // At scale 1 the suffix is empty, so base name "xin_1" gives "xin_1.bmp"; at any other
        // scale kDoubleSizeSuffix goes between name and extension.
        m_entries.push_back(
            {baseName + std::string(m_suffix) + extension, std::move(data), deflate});
    }

    std::vector<ArchiveEntry> &m_entries;
    std::string_view m_suffix;
};

void addArtwork(std::vector<ArchiveEntry> &entries, int scale)
{
    EntryMaker add(entries, scale);
    add.jpeg("shopclass", categoryHeading(scale));
    add.bitmap("t_top", sortStripBackground(scale));

    std::vector<GifFrame> loading;
    // Every frame of the animation gets the same display time.
    for (const QImage &frame : loadingFrames(scale))
        loading.push_back(GifFrame{toRgba(frame), kLoadingFrameMs});
    add.gif("load", loading, 0);

    for (const ButtonPicture &button : pictureButtons(scale))
        add.bitmap(button.baseName, button.image);
    add.bitmap("treedown", selectedRowBackground(scale));
    for (const ButtonPicture &button : rowButtons(scale))
        add.bitmap(button.baseName, button.image);
    add.jpeg("loadimg", standbyThumbnail(scale));
    add.jpeg("nopic", noPictureThumbnail(scale));

    // Twenty single-frame GIFs named "1" to "20", one per credit level; they pass
    // TGifImage::kNoLoopExtension rather than a loop count because a still picture has nothing to
    // repeat.
    for (int level = 1; level <= 20; ++level)
        add.gif(std::to_string(level), {GifFrame{toRgba(creditIcon(level, scale)), 0}},
                TGifImage::kNoLoopExtension);
    add.png("class_1", parentMarker(scale));
}

}  // namespace

std::vector<ArchiveEntry> artworkEntries()
{
    std::vector<ArchiveEntry> entries;
    for (const int scale : {1, 2})
        addArtwork(entries, scale);
    return entries;
}

}  // namespace quenbo::pack
