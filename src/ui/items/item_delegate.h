#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

#include <array>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quenbo {

class TCommon;
class TZipFile;
struct PriceWatchView;
struct TTaoBaoData;

// Draws an item row of 84 pixels over the view's background, which the view keeps plain white
// whatever the palette, since the rows' colours are chosen for it: thumbnail, title on up to two
// lines, seller, price, credit icon, cash-back and 30-day sales, and the row's three picture
// buttons in their normal, hot or pressed state; and tells which button or which part of a row a
// point falls on. The row under the mouse (the hot row) shows its hovered and pressed buttons. GUI
// thread only.
class ItemDelegate : public QStyledItemDelegate {
public:
    static constexpr int kRowHeight = 84;
    static constexpr int kTitleWidth = 192;
    static constexpr int kThumbnailSide = 80;

    // The three buttons of a row: the cash-back address, the item's page ("去看看"), and adding
    // or removing the favourite.
    enum Button { Cashback, Click, Favourite, ButtonCount };

    // One text of a row as it is drawn: its box in row coordinates, which no other text's box
    // overlaps, its baseline, and the text cut with "…" to the box's width. A number too wide
    // for its box is first drawn in a smaller face, on the same baseline, and cut only when it
    // does not fit in the smallest one either.
    struct TextField {
        QRect box;
        int baseline;
        QString text;
        const QFont *font;
        QColor colour;
    };
    // Where the title's two lines go, in row coordinates; a tooltip there shows the whole title.
    static constexpr QRect kTitleArea{85, 5, kTitleWidth, 40};

    // Loads the selected background, the twelve button pictures, the stand-by and the
    // no-picture thumbnail from zip (a picture that fails to load draws nothing), each at twice
    // its size where the archive has that and the screen wants it (see archivePicture). common
    // gives the credit icons and the favourites; zip, their twice-size twins. Both must
    // outlive the delegate.
    ItemDelegate(const TCommon &common, const TZipFile &zip, QObject *parent = nullptr);

    // The button under point (row coordinates, both ends included), or -1.
    static int buttonAt(QPoint point);
    // Whether point (row coordinates) lies on the thumbnail's preview area.
    static bool onThumbnail(QPoint point);

    // The hot row and the button under the mouse there (-1 for none).
    void setHot(const QModelIndex &row, int button);
    const QPersistentModelIndex &hotRow() const { return m_hot; }
    // The button pressed last shows pressed at the hot row's next paint, once.
    void setPressed(int button);
    // The width of the one column rows span; 0 for the whole view.
    void setColumnWidth(int width) { m_columnWidth = width; }
    int columnWidth() const { return m_columnWidth; }

    // The texts of record's row: labels and values, each in its own box; with watch, a
    // favourite's price today and its change since stored, under the price and the cash-back.
    std::vector<TextField> textFields(const TTaoBaoData &record,
                                      const PriceWatchView *watch = nullptr) const;
    // Where the price line of a favourite's history goes: right of today's price, up to the
    // middle column's end; empty when the row has no such text.
    static QRect priceLineBox(const std::vector<TextField> &fields);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    // Shows the whole title as the tooltip over the title, and elsewhere on a favourite's row
    // what the price watch knows of it.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    enum State { Normal, Hot, Down };
    enum Label { Seller, PriceLabel, CreditLabel, CashBackLabel, SalesLabel, LabelCount };

    // Draws the row at index with its top-left corner at the painter's origin; width is the
    // column's, viewWidth the view's.
    void drawRow(QPainter &painter, const QModelIndex &index, bool selected, int width,
                 int viewWidth) const;
    void drawButtons(QPainter &painter, const TTaoBaoData &record, State state) const;
    static void drawPriceLine(QPainter &painter, const QRect &box, const std::vector<double> &line,
                              QColor colour);
    // The title's one or two lines, each at most kTitleWidth wide.
    std::pair<QString, QString> titleLines(const std::string &title) const;
    // A text of font at x, y (its top), cut to end before right; a text of the value face may
    // take a smaller one first.
    TextField field(int x, int y, int right, const QFont &font, QColor colour,
                    const QString &text) const;
    struct Face {
        QFont font;
        QFontMetrics metrics;
    };
    const QImage *creditIcon(std::int32_t level) const;
    int measureWidth(char32_t c) const;
    int titleWidth(char32_t c) const;

    const TCommon &m_common;
    const TZipFile &m_zip;
    QImage m_selected;
    QImage m_noPicture;
    QImage m_standBy;  // what a row shows until its picture is cached
    std::array<QImage, 12> m_buttons;
    QPersistentModelIndex m_hot;
    std::array<bool, ButtonCount> m_hover{};
    mutable std::array<bool, ButtonCount> m_pressed{};
    int m_columnWidth = 0;

    const QFont m_titleFont;
    const QFont m_valueFont;
    const QFont m_measureFont;
    const QFontMetrics m_titleMetrics;
    const QFontMetrics m_valueMetrics;
    const QFontMetrics m_measureMetrics;
    mutable std::unordered_map<char32_t, int> m_measureWidths;
    mutable std::unordered_map<char32_t, int> m_titleWidths;
    mutable std::unordered_map<std::int32_t, QImage> m_creditIcons;
    std::array<TextField, LabelCount> m_labels{};
    int m_sellerLeft = 0;
    // The value face in the smaller sizes a wide number may take, largest first.
    std::vector<Face> m_smallerValues;
};

}  // namespace quenbo
