#include "drop_driver.h"

#include "main_window.h"
#include "preview_window.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QWindow>

namespace {

constexpr QPoint drop_point(110, 110); // the middle of the drop zone

} // namespace

bool DropDriver::drag_enter(const QList<QUrl> &urls) const
{
    QMimeData mime_data;
    mime_data.setUrls(urls);
    QDragEnterEvent enter(drop_point, Qt::CopyAction, &mime_data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.windowHandle(), &enter);
    const bool accepted = enter.isAccepted();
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

QList<QUrl> local_urls(const QStringList &paths)
{
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    return urls;
}
