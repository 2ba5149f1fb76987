/*
 * Both ways of making a name end in the private constructor, which stores title and sentence form
 * as given.
 */
#include "picture_name.h"

PictureName::PictureName(const QString &file_name)
    : PictureName(file_name, file_name.isEmpty() ? QStringLiteral("the picture") : file_name)
{
}

PictureName PictureName::pasted_image()
{
    return { QStringLiteral("Pasted image"), QStringLiteral("the pasted image") };
}

PictureName::PictureName(const QString &name, const QString &phrase)
    : name(name), phrase(phrase) { }
