#include "place_highlighter.h"

#include "swatch_place.h"

#include <QFocusEvent>
#include <QLabel>

namespace {

// The focus that the window gives its first swatch as it opens, or a click, shows nothing: the
// picture opens plain, and under the pointer the hover already shows the place.
bool came_by_keys(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
}

} // namespace

PlaceHighlighter::PlaceHighlighter(QLabel *preview, const QImage &swatch_map, QObject *parent)
    : QObject(parent),
      preview(preview),
      swatch_map(swatch_map),
      plain(preview->pixmap()),
      picture(plain.toImage())
{
}

void PlaceHighlighter::watch(QWidget *swatch, int index)
{
    swatches.insert(swatch, index);
    swatch->installEventFilter(this);
}

void PlaceHighlighter::show_place(int index)
{
    if (index == shown)
        return;
    shown = index;
    if (index < 0) {
        preview->setPixmap(plain);
        return;
    }
    QPixmap place = QPixmap::fromImage(swatch_place(picture, swatch_map, index));
    place.setDevicePixelRatio(plain.devicePixelRatio());
    preview->setPixmap(place);
}

bool PlaceHighlighter::eventFilter(QObject *watched, QEvent *event)
{
    const auto swatch = swatches.constFind(watched);
    if (swatch != swatches.constEnd())
        follow(*swatch, event);
    return false; // the swatch still sees every event
}

// The swatch under the pointer comes first, then the one that the keys moved to.
void PlaceHighlighter::follow(int index, const QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
        hovered = index;
        break;
    case QEvent::Leave:
        if (hovered == index)
            hovered = -1;
        break;
    case QEvent::FocusIn:
        focused_by_keys =
                came_by_keys(static_cast<const QFocusEvent *>(event)->reason()) ? index : -1;
        break;
    case QEvent::FocusOut:
        if (focused_by_keys == index)
            focused_by_keys = -1;
        break;
    default:
        return;
    }
    show_place(hovered >= 0 ? hovered : focused_by_keys);
}
