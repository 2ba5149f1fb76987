#ifndef SCREEN_READER_BRIDGE_H
#define SCREEN_READER_BRIDGE_H

#include <QAccessible>
#include <QAccessibleBridge>
#include <QList>

#include <utility>

// What a screen reader is sent: Qt hands every accessibility event to the bridges to screen
// readers, and this one keeps each event's type and object, to be counted.
class ScreenReaderBridge : public QAccessibleBridge
{
public:
    void setRootObject(QAccessibleInterface *root) override;
    void notifyAccessibilityUpdate(QAccessibleEvent *event) override;

    // How many events of the type have been sent about the object since the last clear.
    qsizetype count(QAccessible::Event type, const QObject *object) const;
    void clear();

private:
    // The objects only to compare: some are gone by the time the events are counted.
    QList<std::pair<QAccessible::Event, const QObject *>> events;
};

#endif // SCREEN_READER_BRIDGE_H
