#ifndef DROP_ZONE_H
#define DROP_ZONE_H

#include <QFrame>
#include <QPoint>

#include <functional>
#include <memory>
#include <optional>

class PreviewWindow;
class SourceImage;

// The area that takes dropped image files and opens a palette window for each; it owns the one
// palette window that exists at a time.
class DropZone : public QFrame
{
    Q_OBJECT

public:
    explicit DropZone(QWidget *parent = nullptr);
    ~DropZone() override;

    // The road of every picture, whichever way it comes: opened by open_picture, then its
    // palette in a new palette window. A failure prints the one error line; a picture that
    // can't be opened leaves the open palette window as it was. Tells whether a window opened.
    // The picture's name, such as its file name, is what screen readers say the window shows.
    bool show_palette(const std::function<SourceImage()> &open_picture,
                      const QString &picture_name = QString());
    // Puts a new palette window for the image in place of the current one; throws ImageError.
    void process_image(const SourceImage &image, const QString &picture_name = QString());
    void close_preview_window();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void place_preview_window();
    void remember_where_the_user_moved_it();

    // A top-level window without a Qt parent, so the drop zone owns it itself. After it has
    // been closed it stays here until the next successful drop replaces it.
    std::unique_ptr<PreviewWindow> preview_window;
    // Where the drop zone put the current palette window, and where the user last moved one to
    // in this run: the next one opens there.
    QPoint placed_at;
    std::optional<QPoint> moved_to;
};

#endif // DROP_ZONE_H
