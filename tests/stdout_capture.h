#ifndef STDOUT_CAPTURE_H
#define STDOUT_CAPTURE_H

#include <QString>
#include <QTemporaryFile>

// Sends the process's standard output to a file for as long as it lives, so that a test can
// read what the code under test printed.
class StdoutCapture
{
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture &) = delete;
    StdoutCapture &operator=(const StdoutCapture &) = delete;

    // Stops the capture and returns everything written since it began.
    QString finish();

private:
    QTemporaryFile file;
    int saved_stdout = -1;
};

#endif // STDOUT_CAPTURE_H
