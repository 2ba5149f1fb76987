#ifndef DRAG_SOURCE_H
#define DRAG_SOURCE_H

#include <QList>
#include <QUrl>
#include <QWidget>

class QMouseEvent;

// A window that drags files as a file manager does: a press on it starts a drag carrying their
// URLs, offered as a copy or a move. It reports on standard output each action that a target
// under the pointer takes the drag with ("target copy"), then the action of the release
// ("result copy", or "result ignore" where no target took it), and ends when the target has
// finished with the drop.
class DragSource : public QWidget
{
    Q_OBJECT

public:
    explicit DragSource(const QList<QUrl> &urls, QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    const QList<QUrl> urls;
};

#endif // DRAG_SOURCE_H
