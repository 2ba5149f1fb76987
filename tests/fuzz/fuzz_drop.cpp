// libFuzzer target: the bytes of a dropped file, taken down the whole road of a drop behind the
// window: decoding, palette extraction and the palette window (offscreen). A failure prints the
// error line, the expected outcome for most inputs; anything else is a finding.

#include "decoding/open_image.h"
#include "drop_zone.h"
#include "fuzz_input.h"

#include <QApplication>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    start_application<QApplication>(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput input(data, size);
    DropZone zone;
    zone.show_palette([&] { return decode_image(input.file()); });
    return 0;
}
