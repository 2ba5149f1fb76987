// libFuzzer target at the readers' own speed: a file's bytes through decode_image alone, no
// widgets and no clustering. A refusal (ImageError) is the expected outcome for most inputs;
// anything else is a finding.

#include "decoding/open_image.h"
#include "fuzz_input.h"
#include "picture/image_error.h"

#include <QGuiApplication>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    start_application<QGuiApplication>(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput input(data, size);
    try {
        const QImage pixels = decode_image(input.file()).rgb();
        // Every pixel read once, as the clustering reads them.
        volatile std::size_t sum = qHashBits(pixels.constBits(), std::size_t(pixels.sizeInBytes()));
        (void)sum;
    } catch (const ImageError &) {
    }
    return 0;
}
