#ifndef PICTURE_NAME_H
#define PICTURE_NAME_H

#include <QString>

// What a palette window calls its picture: on its own, as a title ("sunset.jpg", "Pasted
// image"), and within a sentence ("sunset.jpg", "the pasted image").
class PictureName
{
public:
    // A file's name, the same in either place; none leaves the picture unnamed. Not explicit: a
    // file's name is what most callers have.
    PictureName(const QString &file_name = QString());
    // A picture from the clipboard, which has no name of its own.
    static PictureName pasted_image();

    // Empty for a picture without a name.
    const QString &on_its_own() const { return name; }
    // "the picture" for a picture without a name.
    const QString &in_sentence() const { return phrase; }

private:
    PictureName(const QString &name, const QString &phrase);

    QString name;
    QString phrase;
};

#endif // PICTURE_NAME_H
