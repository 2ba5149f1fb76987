/*
 * Sends synthetic drag events to the main window's native handle and reads the answer back from
 * each event. That handle is null until the window has been created, so it must be shown first.
 * The free functions look at what a drop led to, finding palette windows among the application's
 * top-level widgets and reading their swatches and menu.
 */
#include "drop_driver.h"

#include "color_button.h"
#include "main_window.h"
#include "preview_window.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QGridLayout>
#include <QMenu>
#include <QMimeData>
#include <QWindow>

namespace {

constexpr QPoint drop_point(110, 110); // the middle of the drop zone

} // namespace

bool DropDriver::drag_enter(const QList<QUrl> &urls) const
{
    // The events keep only a pointer to this data, so it must outlive them.
    QMimeData mime_data;
    mime_data.setUrls(urls);
    QDragEnterEvent enter(drop_point, Qt::CopyAction, &mime_data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.windowHandle(), &enter);
    const bool accepted = enter.isAccepted();
    // Ends the drag without a drop, so the next one starts afresh.
    QDragLeaveEvent leave;
    QApplication::sendEvent(window.windowHandle(), &leave);
    return accepted;
}

std::optional<Qt::DropAction>
DropDriver::drop_offering(const QList<QUrl> &urls, Qt::DropActions actions,
                          Qt::KeyboardModifiers modifiers,
                          const std::function<void()> &meanwhile) const
{
    QMimeData mime_data;
    mime_data.setUrls(urls);
    QWindow *handle = window.windowHandle();
    QDragEnterEvent enter(drop_point, actions, &mime_data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(handle, &enter);
    if (!enter.isAccepted())
        return std::nullopt;
    // The default is an empty function, and calling one would throw.
    if (meanwhile)
        meanwhile();
    QDropEvent drop(drop_point, actions, &mime_data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(handle, &drop);
    if (!drop.isAccepted())
        return std::nullopt;
    return drop.dropAction();
}

bool DropDriver::drop_file(const QString &path) const
{
    return drop(local_urls({ path }));
}

QList<PreviewWindow *> open_palette_windows()
{
    QList<PreviewWindow *> open;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<PreviewWindow *>(widget); window && window->isVisible())
            open << window;
    return open;
}

QList<ColorButton *> shown_swatches()
{
    // Needs an open palette window: with none, value(0) is null.
    const auto *grid = open_palette_windows().value(0)->findChild<QGridLayout *>();
    QList<ColorButton *> swatches;
    // Reads two columns row by row: item 3 is at row 1, column 1.
    for (int i = 0; i < grid->count(); ++i)
        swatches << qobject_cast<ColorButton *>(grid->itemAtPosition(i / 2, i % 2)->widget());
    return swatches;
}

QStringList shown_codes()
{
    QStringList codes;
    for (const ColorButton *swatch : shown_swatches())
        codes << swatch->hex_color;
    return codes;
}

QString copied_by(const PreviewWindow &window, const QString &entry)
{
    for (QAction *action : window.findChild<QMenu *>()->actions()) {
        if (action->text() == entry) {
            // The action's handlers run before trigger() returns, so the clipboard can be read at
            // once.
            action->trigger();
            return QGuiApplication::clipboard()->text();
        }
    }
    // No entry has this text; the clipboard is untouched.
    return QString();
}

QList<QUrl> local_urls(const QStringList &paths)
{
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    return urls;
}
