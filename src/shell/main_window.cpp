#include "main_window.h"

#include "drop_zone.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace {

constexpr QSize window_size(220, 220);
constexpr int window_margin = 10;

} // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), dropzone(new DropZone)
{
    setWindowTitle(QStringLiteral("Color Palette"));
    setFixedSize(window_size);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(window_margin, window_margin, window_margin, window_margin);
    layout->addWidget(dropzone);
    setCentralWidget(central);

    setStyleSheet(QStringLiteral("QMainWindow { background-color: palette(window); }"));
}

void MainWindow::open_file(const QString &path)
{
    dropzone->open_file(path);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The palette window has no parent: without this it would keep the program running.
    dropzone->close_preview_window();
    event->accept();
}
