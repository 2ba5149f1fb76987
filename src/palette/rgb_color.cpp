/*
 * Turns colours into hex codes and everyday names.
 */
#include "rgb_color.h"

#include "naming/color_name.h"

QString hex_code(const RgbColor &color)
{
    // Padding to two digits keeps the code six long: 8 becomes "08".
    return QStringLiteral("%1%2%3")
            .arg(color.red, 2, 16, QLatin1Char('0'))
            .arg(color.green, 2, 16, QLatin1Char('0'))
            .arg(color.blue, 2, 16, QLatin1Char('0'));
}

QStringList hex_codes(const std::vector<RgbColor> &colors)
{
    QStringList codes;
    for (const RgbColor &color : colors)
        codes << hex_code(color);
    return codes;
}

QString everyday_name(const RgbColor &color)
{
    const std::string_view name = color_name(color.red, color.green, color.blue);
    // The length is passed because a string_view need not end in a null.
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}
