/*
 * Points the standard output descriptor at a temporary file and later back, flushing stdio's
 * buffer before each switch so that no text lands on the wrong side.
 */
#include "stdout_capture.h"

#include <cstdio>
#include <unistd.h>

StdoutCapture::StdoutCapture()
{
    if (!file.open())
        qFatal("cannot create a file to capture standard output");
    std::fflush(stdout);
    saved_stdout = dup(STDOUT_FILENO);
    dup2(file.handle(), STDOUT_FILENO);
}

StdoutCapture::~StdoutCapture()
{
    finish();
}

QString StdoutCapture::finish()
{
    if (saved_stdout < 0)
        return {};
    std::fflush(stdout);
    dup2(saved_stdout, STDOUT_FILENO);
    close(saved_stdout);
    saved_stdout = -1;
    file.seek(0);
    return QString::fromUtf8(file.readAll());
}
