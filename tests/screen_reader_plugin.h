#ifndef SCREEN_READER_PLUGIN_H
#define SCREEN_READER_PLUGIN_H

#include <QAccessibleBridgePlugin>

class ScreenReaderBridge;

// Gives Qt the tests' screen reader bridge. Built into the tests as a static plugin, it is
// loaded as the bridges of a platform are, on every platform, the headless one included.
class ScreenReaderPlugin : public QAccessibleBridgePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QAccessibleBridgeFactoryInterface_iid FILE "screen_reader_plugin.json")

public:
    QAccessibleBridge *create(const QString &key) override;

    // The bridge that Qt has made of this plugin, or none where the platform takes no bridges.
    static ScreenReaderBridge *bridge();

private:
    ScreenReaderBridge *made = nullptr; // Qt's to delete
};

#endif // SCREEN_READER_PLUGIN_H
