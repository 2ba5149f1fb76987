#include "palette_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace {

using namespace Qt::Literals::StringLiterals;

// The unnamed palette of a picture that came without a name.
constexpr auto unnamed = "Color Palette"_L1;
// Two columns, as the palette window shows them.
constexpr int gimp_columns = 2;

QString lines(const QStringList &lines)
{
    return lines.join(u'\n') + u'\n';
}

} // namespace

QString palette_codes(const Palette &palette)
{
    return lines(hex_codes(colors_of(palette)));
}

QString css_palette(const Palette &palette)
{
    QStringList rule{ u":root {"_s };
    for (std::size_t i = 0; i < palette.size(); ++i)
        rule << u"  --color-%1: #%2;"_s.arg(i + 1).arg(hex_code(palette[i].color));
    rule << u"}"_s;
    return lines(rule);
}

QString gimp_palette(const Palette &palette, const QString &name)
{
    QStringList file{ u"GIMP Palette"_s, u"Name: "_s + palette_title(name),
                      u"Columns: %1"_s.arg(gimp_columns), u"#"_s };
    // Components right-aligned in three places, as GIMP writes its own palettes.
    for (const RgbColor &color : colors_of(palette))
        file << u"%1 %2 %3\t%4"_s.arg(color.red, 3)
                        .arg(color.green, 3)
                        .arg(color.blue, 3)
                        .arg(hex_code(color));
    return lines(file);
}

QString json_palette(const Palette &palette)
{
    const QJsonDocument codes(QJsonArray::fromStringList(hex_codes(colors_of(palette))));
    return QString::fromUtf8(codes.toJson(QJsonDocument::Compact)) + u'\n';
}

// A line break in a file's name would end the GIMP header's Name line early.
QString palette_title(const QString &name)
{
    const QString line = name.simplified();
    return line.isEmpty() ? QString(unnamed) : line;
}
