#ifndef FILE_NAME_BYTES_H
#define FILE_NAME_BYTES_H

#include <QByteArray>
#include <QString>

// A file's name is bytes, which need not be valid UTF-8 (a Latin-1 name from an old archive),
// whether it comes as a command-line argument or in a dropped file's URL. Qt's conversion would
// put U+FFFD in place of such bytes and lose the file; here each byte that is not part of valid
// UTF-8 is held as U+DC80 plus the byte, a lone surrogate that no valid text holds (as Python's
// "surrogateescape"), and comes back as the same byte, so the name opens the file it named and
// is printed as it was given.
QString text_of_bytes(QByteArrayView bytes);
QByteArray bytes_of_text(QStringView text);

// The text with each such byte as U+FFFD, for a name shown in a window or written into a
// palette file, whose text must be valid.
QString readable_text(QStringView text);

#endif // FILE_NAME_BYTES_H
