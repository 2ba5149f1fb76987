#ifndef PLACE_HIGHLIGHTER_H
#define PLACE_HIGHLIGHTER_H

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPixmap>

class QLabel;

// Shows in the preview where the colour of a swatch lies in the picture while the pointer is over
// the swatch, or while the keys have moved the focus to it; the plain picture otherwise.
class PlaceHighlighter : public QObject
{
    Q_OBJECT

public:
    // preview: the label that shows the picture; swatch_map: each clustered pixel's swatch.
    PlaceHighlighter(QLabel *preview, const QImage &swatch_map, QObject *parent);

    // Follows the pointer and the focus on the swatch of this index in the palette.
    void watch(QWidget *swatch, int index);
    // The place of the swatch's colour in the preview, or the plain picture for -1.
    void show_place(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow(int index, const QEvent *event);

    QLabel *const preview;
    const QImage swatch_map;
    const QPixmap plain;
    const QImage picture; // the plain picture's pixels, those the places are made of
    QHash<const QObject *, int> swatches;
    int hovered = -1;
    int focused_by_keys = -1;
    int shown = -1;
};

#endif // PLACE_HIGHLIGHTER_H
