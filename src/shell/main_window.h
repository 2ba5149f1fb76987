#ifndef MAIN_WINDOW_H
#define MAIN_WINDOW_H

#include <QMainWindow>

class DropZone;

// The small square window that the user drops image files on.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);

    // The file given on the command line ("Open With"), as if it had been dropped.
    void open_file(const QString &path);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    DropZone *const dropzone;
};

#endif // MAIN_WINDOW_H
