#ifndef MAIN_WINDOW_H
#define MAIN_WINDOW_H

#include <QMainWindow>
#include <QString>

class DropZone;

// The small square window that the user drops image files on.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);

    // The file given on the command line ("Open With"), as if it had been dropped.
    void open_file(const QString &path);
    // The same, once the window is on the screen: its palette window opens beside it, where the
    // window manager has put it.
    void open_file_when_shown(const QString &path);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DropZone *const dropzone;
    QString file_to_open; // until the window is on the screen
};

#endif // MAIN_WINDOW_H
