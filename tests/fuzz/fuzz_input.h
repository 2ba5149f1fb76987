#ifndef FUZZ_INPUT_H
#define FUZZ_INPUT_H

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

// The application object of a fuzzing target, on Qt's offscreen platform: it lives for the whole
// run, as it does in the tool itself, and loads Qt's image plugins.
template <typename Application>
void start_application(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static Application application(*argc, *argv);
}

// The fuzzer's bytes as a file open for reading, without a copy.
class FuzzInput
{
public:
    FuzzInput(const std::uint8_t *data, std::size_t size)
        : bytes(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size))),
          buffer(&bytes)
    {
        buffer.open(QIODevice::ReadOnly);
    }

    QIODevice &file() { return buffer; }

private:
    QByteArray bytes;
    QBuffer buffer;
};

#endif // FUZZ_INPUT_H
