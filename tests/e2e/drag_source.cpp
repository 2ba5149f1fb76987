#include "drag_source.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextStream>

namespace {

constexpr QSize source_size(100, 100);

QString action_name(Qt::DropAction action)
{
    switch (action) {
    case Qt::CopyAction:
        return QStringLiteral("copy");
    case Qt::MoveAction:
        return QStringLiteral("move");
    case Qt::LinkAction:
        return QStringLiteral("link");
    default:
        return QStringLiteral("ignore");
    }
}

// One line at a time, flushed: the test reads these while the drag is still going on.
void report(const QString &what, Qt::DropAction action)
{
    QTextStream(stdout) << what << ' ' << action_name(action) << Qt::endl;
}

} // namespace

DragSource::DragSource(const QList<QUrl> &urls, QWidget *parent) : QWidget(parent), urls(urls)
{
    setWindowTitle(QStringLiteral("Drag source"));
    setFixedSize(source_size);
    setStyleSheet(QStringLiteral("background-color: #336699;"));
}

void DragSource::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    auto *mime_data = new QMimeData;
    mime_data->setUrls(urls);
    auto *drag = new QDrag(this);
    drag->setMimeData(mime_data);
    connect(drag, &QDrag::actionChanged, this,
            [](Qt::DropAction action) { report(QStringLiteral("target"), action); });
    const Qt::DropAction result = drag->exec(Qt::CopyAction | Qt::MoveAction);
    report(QStringLiteral("result"), result);
    // The target reads the URLs after the drop, and Qt deletes the drag when the target has
    // finished: leaving before would take the data away from the drop.
    if (result == Qt::IgnoreAction)
        QApplication::quit();
    else
        connect(drag, &QObject::destroyed, qApp, &QApplication::quit);
}
