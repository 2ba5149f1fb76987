#ifndef PREVIEW_WINDOW_H
#define PREVIEW_WINDOW_H

#include "palette.h"
#include "picture_name.h"

#include <QWidget>

class QGridLayout;
class QLabel;
class QMenu;
class SourceImage;

// The result of one drop: the image, scaled down, over one swatch per palette colour in two
// columns, in a window that stays above the others.
class PreviewWindow : public QWidget
{
    Q_OBJECT

public:
    // Builds the window without showing it; throws ImageError if the image can't be converted.
    // The picture's name, such as its file name, is what screen readers say it shows, and names
    // the palette copied for other programs. With the extraction's swatch map, the preview
    // shows where the colour of the swatch under the pointer, or reached by the keys, lies.
    PreviewWindow(const SourceImage &image, const Palette &palette,
                  const PictureName &picture_name = PictureName(),
                  const QImage &swatch_map = QImage());

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *make_preview(const SourceImage &image, const PictureName &picture_name);
    QGridLayout *make_swatches(const Palette &palette);
    void make_copy_menu(const Palette &palette, const PictureName &picture_name);
    void show_places_in(QLabel *preview, const QImage &swatch_map);
    void add_menu_keys();
    void show_copy_menu_at_focus();
    bool move_focus_within_grid(int key);

    // The whole palette in every form, on a right click, the Menu key or Shift+F10.
    QMenu *copy_menu = nullptr;
    QGridLayout *swatch_grid = nullptr;
};

#endif // PREVIEW_WINDOW_H
