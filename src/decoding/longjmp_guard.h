#ifndef LONGJMP_GUARD_H
#define LONGJMP_GUARD_H

#include "picture/image_error.h"

#include <QString>

#include <csetjmp>
#include <utility>

// Runs step, a call into a C library (libpng, libjpeg) that reports an error by a longjmp to
// jump once its handler has copied the error's text into message; step holds nothing that needs
// destroying. The error leaves as an ImageError that names the kind of file. setjmp is called
// here, so the jump lands in a frame that lives as long as the step.
template <typename Step>
void run_guarded(std::jmp_buf &jump, const char *message, const char *kind, Step &&step)
{
    if (setjmp(jump))
        throw ImageError(QStringLiteral("Damaged %1 file: %2")
                                 .arg(QLatin1StringView(kind), QString::fromLatin1(message)));
    std::forward<Step>(step)();
}

#endif // LONGJMP_GUARD_H
