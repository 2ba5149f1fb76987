#ifndef DROP_ZONE_H
#define DROP_ZONE_H

#include "picture_name.h"

#include <QFrame>
#include <QPoint>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class PreviewWindow;
class QAction;
class QLabel;
class SourceImage;

// The area that takes image files, dropped, pasted or chosen, and opens a palette window for
// each; it owns the one palette window that exists at a time.
class DropZone : public QFrame
{
    Q_OBJECT

public:
    // Asks the person for an image file: its path, or none if they chose none.
    using FileChooser = std::function<QString(QWidget *parent)>;

    explicit DropZone(QWidget *parent = nullptr);
    ~DropZone() override;

    // The road of every picture, whichever way it comes: opened by open_picture, then its
    // palette in a new palette window, which names it picture_name (screen readers say it, and
    // the palette copied for other programs bears it). A failure prints the one error line; a
    // picture that can't be opened leaves the open palette window as it was. Tells whether a
    // window opened.
    bool show_palette(const std::function<SourceImage()> &open_picture,
                      const PictureName &picture_name = PictureName());
    // Puts a new palette window for the image in place of the current one; throws ImageError.
    void process_image(const SourceImage &image, const PictureName &picture_name = PictureName());
    void close_preview_window();

    // The file at path down the road of a drop, whatever its name: the decoder tells its format.
    bool open_file(const QString &path);
    // What the clipboard holds: copied files as a drop of them, or the pixels of a copied image.
    bool paste();
    // Opens the file that the chooser gives; nothing happens when none is chosen.
    void choose_file();
    // In place of the file dialog, so that tests choose without a person.
    void set_file_chooser(FileChooser chooser) { file_chooser = std::move(chooser); }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    // Space and Enter open the chooser, as a click does.
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // The palette window's first exposure, once it has its own frame.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void open_beside_drop_window();
    void place_preview_window();
    void place_preview_window_by_its_frame();
    QPoint palette_window_position_for(QSize frame) const;
    QRect plus_on_screen() const;
    void remember_where_the_user_moved_it();

    // Ctrl+V here and in the palette window: the drop zone owns it, so that a paste in the
    // palette window survives that window's replacement.
    QAction *const paste_action;
    FileChooser file_chooser;
    QLabel *const plus_label; // which the palette window never covers

    // A top-level window without a Qt parent, so the drop zone owns it itself. After it has
    // been closed it stays here until the next successful drop replaces it.
    std::unique_ptr<PreviewWindow> preview_window;
    // Where the drop zone put the current palette window, and where the user last moved one to
    // in this run: the next one opens there.
    QPoint placed_at;
    std::optional<QPoint> moved_to;
};

#endif // DROP_ZONE_H
