#ifndef DROP_DRIVER_H
#define DROP_DRIVER_H

#include <QList>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class ColorButton;
class MainWindow;
class PreviewWindow;

// Drives a main window as a person does: drags go to the window, and Qt routes them to the
// widget under the pointer, so that a drop zone that takes no drops fails.
class DropDriver
{
public:
    explicit DropDriver(MainWindow &window) : window(window) { }

    // Whether the drop zone takes a drag of these URLs.
    bool drag_enter(const QList<QUrl> &urls) const;
    // The action that the drop zone took the drop with, or none if it refused it. Anything
    // given as meanwhile happens after the drag entered and before the drop.
    std::optional<Qt::DropAction> drop_offering(const QList<QUrl> &urls, Qt::DropActions actions,
                                                Qt::KeyboardModifiers modifiers,
                                                const std::function<void()> &meanwhile = {}) const;
    bool drop(const QList<QUrl> &urls) const
    {
        return drop_offering(urls, Qt::CopyAction, Qt::NoModifier).has_value();
    }
    bool drop_file(const QString &path) const;

private:
    MainWindow &window;
};

// The palette windows on screen, whoever owns them.
QList<PreviewWindow *> open_palette_windows();
// The swatches of the open palette window, in their order.
QList<ColorButton *> shown_swatches();
// What the swatches of the open palette window show, in their order.
QStringList shown_codes();
// The text that the palette window's menu entry puts on the clipboard.
QString copied_by(const PreviewWindow &window, const QString &entry);
QList<QUrl> local_urls(const QStringList &paths);

#endif // DROP_DRIVER_H
