#include "screen_reader_plugin.h"

#include "screen_reader_bridge.h"

#include <QCoreApplication>
#include <QPluginLoader>
#include <QtPlugin>

Q_IMPORT_PLUGIN(ScreenReaderPlugin)

QAccessibleBridge *ScreenReaderPlugin::create(const QString &)
{
    made = new ScreenReaderBridge;
    return made;
}

ScreenReaderBridge *ScreenReaderPlugin::bridge()
{
    // Qt makes its bridges when it first has something to give them, such as the root object.
    QAccessible::setRootObject(QCoreApplication::instance());
    const QObjectList plugins = QPluginLoader::staticInstances();
    for (QObject *plugin : plugins)
        if (const auto *ours = qobject_cast<ScreenReaderPlugin *>(plugin))
            return ours->made;
    return nullptr;
}
