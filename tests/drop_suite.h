#ifndef DROP_SUITE_H
#define DROP_SUITE_H

#include "drop_driver.h"
#include "main_window.h"

#include <QObject>
#include <QTemporaryDir>

#include <memory>

// What every suite of drops starts each test from: a main window on screen, a driver for it and
// a folder for the files; and what each test must end with: no palette window left open.
class DropSuite : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

protected:
    std::unique_ptr<QTemporaryDir> files;
    std::unique_ptr<MainWindow> main_window;
    std::unique_ptr<DropDriver> driver;
};

#endif // DROP_SUITE_H
