/*
 * Writes a palette as ASE, ACO or PNG bytes, built in memory and returned. The two swatch formats
 * share write_name and differ in their components: ASE takes floats from 0 to 1, ACO 16-bit
 * integers. The PNG is palette_image's picture with a title added.
 */
#include "palette_files.h"

#include "palette_text.h"
#include "swatch_layout.h"

#include <QBuffer>
#include <QDataStream>
#include <QPainter>

namespace {

// Both formats are big-endian, with 16-bit components 0 to 65535.
constexpr int component_scale = 257;
constexpr quint16 aco_rgb_space = 0;
constexpr quint16 ase_group_start = 0xc001;
constexpr quint16 ase_group_end = 0xc002;
constexpr quint16 ase_color_entry = 0x0001;
constexpr quint16 ase_normal_color = 2; // neither global nor spot

// A name as both formats hold it: its length in UTF-16 units with the closing null, the units
// big-endian, then the null.
void write_name(QDataStream &out, const QString &name)
{
    // "ff0800" is written with length 7 and takes 16 bytes in all.
    out << quint16(name.size() + 1);
    for (const QChar unit : name)
        out << quint16(unit.unicode());
    out << quint16(0);
}

// The length counts the body alone, not the six bytes of type and length before it.
QByteArray ase_block(quint16 type, const QByteArray &body)
{
    QByteArray block;
    QDataStream out(&block, QIODevice::WriteOnly);
    out << type << quint32(body.size());
    block += body;
    return block;
}

QByteArray ase_color(const RgbColor &color)
{
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    // Without this, QDataStream writes a float as a 64-bit double.
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    write_name(out, hex_code(color));
    // Raw, because the four characters go out with neither a length nor a closing null.
    out.writeRawData("RGB ", 4);
    out << float(color.red / 255.0) << float(color.green / 255.0) << float(color.blue / 255.0)
        << ase_normal_color;
    return ase_block(ase_color_entry, body);
}

QByteArray ase_group_name(const QString &name)
{
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    write_name(out, name);
    return body;
}

void write_aco_color(QDataStream &out, const RgbColor &color)
{
    // Multiplying by 257 maps 255 to exactly 65535. The closing zero fills the fourth component,
    // which RGB doesn't use.
    out << aco_rgb_space << quint16(color.red * component_scale)
        << quint16(color.green * component_scale) << quint16(color.blue * component_scale)
        << quint16(0);
}

// Where the palette window has the swatch.
QRect swatch_rect(std::size_t index)
{
    using namespace swatch_layout;
    // Index 3 is column 1, row 1, so its corner is at (128, 44).
    const int column = int(index) % columns;
    const int row = int(index) / columns;
    return { QPoint(column * (swatch_size.width() + spacing),
                    row * (swatch_size.height() + spacing)),
             swatch_size };
}

} // namespace

QByteArray ase_palette(const Palette &palette, const QString &name)
{
    QByteArray file;
    QDataStream out(&file, QIODevice::WriteOnly);
    out.writeRawData("ASEF", 4);
    // The count covers blocks, not colours: the group's start and end add two.
    out << quint16(1) << quint16(0) << quint32(palette.size() + 2);
    // From here on blocks are appended to the array directly. The stream still stands at the end
    // of the header, so writing through it again would overwrite them.
    file += ase_block(ase_group_start, ase_group_name(palette_title(name)));
    for (const Swatch &swatch : palette)
        file += ase_color(swatch.color);
    file += ase_block(ase_group_end, {});
    return file;
}

QByteArray aco_palette(const Palette &palette)
{
    QByteArray file;
    QDataStream out(&file, QIODevice::WriteOnly);
    out << quint16(1) << quint16(palette.size());
    for (const Swatch &swatch : palette)
        write_aco_color(out, swatch.color);
    out << quint16(2) << quint16(palette.size());
    for (const Swatch &swatch : palette) {
        write_aco_color(out, swatch.color);
        // Version 2 holds the name's length in 32 bits.
        out << quint16(0);
        // The zero before it is the upper half of the 32-bit length; write_name supplies the lower
        // half.
        write_name(out, hex_code(swatch.color));
    }
    return file;
}

QImage palette_image(const Palette &palette)
{
    QRect bounds;
    for (std::size_t i = 0; i < palette.size(); ++i)
        bounds |= swatch_rect(i);
    // Three swatches give 248 by 80 pixels. An empty palette gives one transparent pixel, since an
    // image of size zero would be null.
    QImage image(bounds.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const RgbColor &color = palette[i].color;
        painter.fillRect(swatch_rect(i), QColor(color.red, color.green, color.blue));
    }
    return image;
}

QByteArray png_palette(const Palette &palette, const QString &name)
{
    QImage image = palette_image(palette);
    // Set before saving, so that the title is written into the PNG's text.
    image.setText(QStringLiteral("Title"), palette_title(name));
    QByteArray file;
    QBuffer buffer(&file);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return file;
}
