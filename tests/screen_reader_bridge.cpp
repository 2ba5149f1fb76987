/*
 * Appends each event's type and object to a list, where count() looks for equal pairs and which
 * clear() empties between a test's steps.
 */
#include "screen_reader_bridge.h"

#include <algorithm>

void ScreenReaderBridge::setRootObject(QAccessibleInterface *) { }

void ScreenReaderBridge::notifyAccessibilityUpdate(QAccessibleEvent *event)
{
    events.append({ event->type(), event->object() });
}

qsizetype ScreenReaderBridge::count(QAccessible::Event type, const QObject *object) const
{
    return std::count(events.begin(), events.end(), std::pair(type, object));
}

void ScreenReaderBridge::clear()
{
    events.clear();
}
