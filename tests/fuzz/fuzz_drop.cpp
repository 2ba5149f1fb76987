// libFuzzer target: the bytes of a dropped file, taken down the whole road of a drop behind the
// window: decoding, palette extraction and the palette window (offscreen). A failure prints the
// error line, the expected outcome for most inputs; anything else is a finding.

#include "decoding/open_image.h"
#include "drop_zone.h"

#include <QApplication>
#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Lives for the whole run, as the application object does in the tool itself.
    static QApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QByteArray bytes =
            QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    DropZone zone;
    zone.show_palette([&] { return decode_image(file); });
    return 0;
}
