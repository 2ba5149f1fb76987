/*
 * Carries file names between bytes and QString even where they aren't valid UTF-8. text_of_bytes
 * turns each byte outside a valid sequence into a lone low surrogate, U+DC80 to U+DCFF, which
 * valid UTF-8 can't produce, and bytes_of_text turns it back into that byte. readable_text is for
 * display: its replacement characters no longer tell which byte stood there.
 */
#include "decoding/file_name_bytes.h"

namespace {

constexpr char16_t first_escaped = 0xdc80;
constexpr char16_t last_escaped = 0xdcff;

bool is_continuation(char byte, unsigned char lowest = 0x80, unsigned char highest = 0xbf)
{
    const auto value = static_cast<unsigned char>(byte);
    return value >= lowest && value <= highest;
}

// The length of the valid UTF-8 sequence at the start of bytes, or 0 where there is none:
// no overlong form, no surrogate, nothing beyond U+10FFFF.
qsizetype sequence_length(QByteArrayView bytes)
{
    const auto lead = static_cast<unsigned char>(bytes.front());
    if (lead < 0x80)
        return 1;
    const auto fits = [&](qsizetype length) { return bytes.size() >= length; };
    if (lead >= 0xc2 && lead <= 0xdf)
        return fits(2) && is_continuation(bytes[1]) ? 2 : 0;
    if (lead >= 0xe0 && lead <= 0xef) {
        // After 0xe0 a second byte below 0xa0 would be overlong; after 0xed one above 0x9f would
        // encode a surrogate. ED B2 80, for one, would decode to U+DC80 and be mistaken for an
        // escaped byte.
        const unsigned char lowest = lead == 0xe0 ? 0xa0 : 0x80;
        const unsigned char highest = lead == 0xed ? 0x9f : 0xbf;
        return fits(3) && is_continuation(bytes[1], lowest, highest) && is_continuation(bytes[2])
                ? 3
                : 0;
    }
    if (lead >= 0xf0 && lead <= 0xf4) {
        const unsigned char lowest = lead == 0xf0 ? 0x90 : 0x80;
        const unsigned char highest = lead == 0xf4 ? 0x8f : 0xbf;
        return fits(4) && is_continuation(bytes[1], lowest, highest) && is_continuation(bytes[2])
                        && is_continuation(bytes[3])
                ? 4
                : 0;
    }
    return 0;
}

bool is_escaped_byte(QStringView text, qsizetype i)
{
    const char16_t unit = text[i].unicode();
    // After a high surrogate the unit is half of a real character: U+1F480 is stored as D83D DC80,
    // and its second half must not become byte 0x80.
    const bool after_high_surrogate = i > 0 && text[i - 1].isHighSurrogate();
    return unit >= first_escaped && unit <= last_escaped && !after_high_surrogate;
}

} // namespace

QString text_of_bytes(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    qsizetype valid_start = 0;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const qsizetype length = sequence_length(bytes.sliced(i));
        if (length > 0) {
            i += length;
            continue;
        }
        text += QString::fromUtf8(bytes.sliced(valid_start, i - valid_start));
        // The byte is at least 0x80 here, since lower ones count as sequences of length 1: 0xe9
        // becomes U+DCE9. The scan resumes at the very next byte, which may start a valid
        // sequence.
        text += QChar(char16_t(first_escaped - 0x80 + static_cast<unsigned char>(bytes[i])));
        valid_start = ++i;
    }
    text += QString::fromUtf8(bytes.sliced(valid_start));
    return text;
}

QByteArray bytes_of_text(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    qsizetype valid_start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!is_escaped_byte(text, i))
            continue;
        bytes += text.sliced(valid_start, i - valid_start).toUtf8();
        bytes += char(text[i].unicode() - first_escaped + 0x80);
        valid_start = i + 1;
    }
    bytes += text.sliced(valid_start).toUtf8();
    return bytes;
}

QString readable_text(QStringView text)
{
    QString readable = text.toString();
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Tests the untouched text, whose indexes match because one unit replaces one.
        if (is_escaped_byte(text, i))
            readable[i] = QChar::ReplacementCharacter;
    }
    return readable;
}
