#ifndef PICTURE_INPUT_H
#define PICTURE_INPUT_H

#include "picture/source_image.h"

class QString;

// The picture that a file of the command line holds, opened as a dropped file is, with the
// same checks and size cap; "-" reads the bytes of one from standard input, and a pipe given by
// name (a named pipe, /dev/stdin, <(...)) is read the same way, in memory only.
// Throws ImageError with a description.
SourceImage open_picture(const QString &file);

// Whether the file is read as a stream: "-", or a pipe given by name.
bool is_stream(const QString &file);

#endif // PICTURE_INPUT_H
