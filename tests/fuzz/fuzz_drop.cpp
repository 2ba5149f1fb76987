// libFuzzer target: the bytes of a dropped file, taken down the whole road of a drop behind the
// window: decoding, palette extraction and the palette window (offscreen). Failures with a
// description are the expected outcome for most inputs; anything else is a finding.

#include "extract_colors.h"
#include "image_file.h"
#include "preview_window.h"
#include "source_image.h"

#include <QApplication>
#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <exception>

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
    try {
        const SourceImage image = decode_image(file);
        const Palette palette = extract_colors(image);
        const PreviewWindow window(image, palette);
    } catch (const std::exception &) {
        // What the drop handler prints; not a finding.
    }
    return 0;
}
