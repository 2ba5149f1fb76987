#include "main_window.h"

#include "drop_zone.h"

#include <QAction>
#include <QCloseEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

namespace {

constexpr QSize window_size(220, 220);
constexpr int window_margin = 10;

// The platform's keys to quit, Ctrl+Q on Linux desktops; Ctrl+Q too where it has none.
QList<QKeySequence> quit_keys()
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (keys.isEmpty())
        keys << QKeySequence(Qt::CTRL | Qt::Key_Q);
    return keys;
}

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

    // Ctrl+Q in either window: the palette window is a window of its own, so the key is the
    // application's. Closing this window closes both and ends the program.
    auto *quit = new QAction(this);
    quit->setShortcuts(quit_keys());
    quit->setShortcutContext(Qt::ApplicationShortcut);
    connect(quit, &QAction::triggered, this, &QWidget::close);
    addAction(quit);
}

void MainWindow::open_file(const QString &path)
{
    dropzone->open_file(path);
}

void MainWindow::open_file_when_shown(const QString &path)
{
    file_to_open = path;
    winId(); // the window, before it is shown
    windowHandle()->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed()
        && !file_to_open.isEmpty()) {
        windowHandle()->removeEventFilter(this);
        // Once the exposure has been handled, not inside it.
        QTimer::singleShot(0, this, [this] { open_file(std::exchange(file_to_open, QString())); });
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The palette window has no parent: without this it would keep the program running.
    dropzone->close_preview_window();
    event->accept();
}
