#include "color_button.h"
#include "crafted_files.h"
#include "decoding/open_image.h"
#include "drop_driver.h"
#include "fixtures.h"
#include "main_window.h"
#include "palette_text.h"
#include "preview_window.h"

#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>
#include <vector>

namespace {

using namespace Qt::Literals::StringLiterals;

// Ten colours of ten different counts in a 10 x 10 picture: the palette is these colours, the
// most pixels first, and each count is the colour's share in percent.
std::vector<std::pair<QRgb, int>> ten_runs()
{
    return { { 0xffff0000, 19 }, { 0xff00ff00, 15 }, { 0xff0000ff, 13 }, { 0xffffff00, 11 },
             { 0xff00ffff, 10 }, { 0xffff00ff, 9 },  { 0xffffffff, 8 },  { 0xff000000, 6 },
             { 0xff808080, 5 },  { 0xffff8000, 4 } };
}

Palette ten_palette()
{
    std::vector<RgbColor> colors;
    std::vector<long long> pixels;
    for (const auto &[color, count] : ten_runs()) {
        colors.push_back({ qRed(color), qGreen(color), qBlue(color) });
        pixels.push_back(count);
    }
    return palette_of(colors, pixels);
}

// The first n of eleven colours, each with its own count, in a column: a picture of exactly n
// distinct colours.
QImage picture_of_distinct_colors(int n)
{
    std::vector<std::pair<QRgb, int>> runs = ten_runs();
    runs.push_back({ 0xff800080, 2 });
    runs.resize(std::size_t(n));
    return fixtures::image_of_runs(runs, 1);
}

QByteArray ten_codes()
{
    return palette_codes(ten_palette()).toUtf8();
}

// The jsonl record of the ten colours' picture, its shares their counts.
QByteArray jsonl_of_ten(const QByteArray &file)
{
    return R"({"file":")" + file + R"(","colors":[)"
            + R"({"hex":"ff0000","name":"bright red","share":0.19},)"
              R"({"hex":"00ff00","name":"bright green","share":0.15},)"
              R"({"hex":"0000ff","name":"blue","share":0.13},)"
              R"({"hex":"ffff00","name":"yellow","share":0.11},)"
              R"({"hex":"00ffff","name":"pale blue","share":0.1},)"
              R"({"hex":"ff00ff","name":"purple pink","share":0.09},)"
              R"({"hex":"ffffff","name":"white","share":0.08},)"
              R"({"hex":"000000","name":"black","share":0.06},)"
              R"({"hex":"808080","name":"grey","share":0.05},)"
              R"({"hex":"ff8000","name":"orange","share":0.04}]})"
              "\n";
}

// Every line of text, with the file's name and a tab before it.
QByteArray headed(const QByteArray &file, const QByteArray &text)
{
    QByteArray result;
    for (const QByteArray &line : text.split('\n'))
        if (!line.isEmpty())
            result += file + '\t' + line + '\n';
    return result;
}

QByteArray usage_error(const QByteArray &error)
{
    return "color-palette: " + error + "\nTry 'color-palette --help'.\n";
}

// The environment of a session with no display at all: an application object that needs one
// would abort.
QProcessEnvironment without_display()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "NO_COLOR" })
        environment.remove(QString::fromLatin1(name));
    return environment;
}

struct Outcome
{
    QByteArray out;
    QByteArray err;
    int exit_status = -1;
};

// A pseudo-terminal whose other side the program writes to, as to a person's shell.
class PseudoTerminal
{
public:
    PseudoTerminal()
    {
        terminal = posix_openpt(O_RDWR | O_NOCTTY);
        if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0)
            qFatal("no pseudo-terminal");
        name = QString::fromLocal8Bit(ptsname(terminal));
        // Held open, so that what the program wrote stays to be read after it ends; raw, so that
        // line breaks arrive as written.
        program_side = open(ptsname(terminal), O_RDWR | O_NOCTTY);
        termios settings{};
        tcgetattr(program_side, &settings);
        cfmakeraw(&settings);
        tcsetattr(program_side, TCSANOW, &settings);
        fcntl(terminal, F_SETFL, O_NONBLOCK);
    }
    ~PseudoTerminal()
    {
        close(program_side);
        close(terminal);
    }
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    QByteArray written()
    {
        QByteArray bytes;
        char buffer[4096];
        for (ssize_t read_bytes; (read_bytes = read(terminal, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, read_bytes);
        return bytes;
    }

    QString name;

private:
    int terminal = -1;
    int program_side = -1;
};

} // namespace

// The terminal route, through the real program: what it prints, where, and its exit status.
class TestPrintCommand : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void prints_data();
    void prints();
    void jsonl_reads_back();
    void several_jobs_keep_the_order_of_the_files();
    void matches_palette_window_data();
    void matches_palette_window();
    void lists_each_distinct_colour_once_data();
    void lists_each_distinct_colour_once();
    void colors_on_a_terminal_data();
    void colors_on_a_terminal();
    void png_shows_the_swatches_in_order();
    void binary_formats_refuse_a_terminal_data();
    void binary_formats_refuse_a_terminal();
    void fails_on_its_streams_data();
    void fails_on_its_streams();
    void streams_as_a_script_has_them_data();
    void streams_as_a_script_has_them();
    void loads_no_widgets_data();
    void loads_no_widgets();

private:
    Outcome run(const QStringList &arguments, const QByteArray &input = {}) const;
    void start(QProcess &program, const QStringList &arguments) const;

    QTemporaryDir files;
};

void TestPrintCommand::initTestCase()
{
    QVERIFY(files.isValid());
    const QImage ten = fixtures::image_of_runs(ten_runs(), 10);
    fixtures::write_file(files.path(), u"ten.png"_s, fixtures::encoded(ten, "png"));
    fixtures::write_file(files.path(), u"ten.bmp"_s, fixtures::encoded(ten, "bmp"));
    fixtures::write_file(files.path(), u"ten.jpg"_s, fixtures::encoded(ten, "jpeg"));
    fixtures::write_file(files.path(), u"ten.gif"_s,
                         fixtures::gif({ ten.convertToFormat(QImage::Format_Indexed8) }, -1));
    const QImage two = fixtures::image_of_runs({ { 0xffff0800, 6 }, { 0xff102030, 4 } }, 1);
    fixtures::write_file(files.path(), u"two.png"_s, fixtures::encoded(two, "png"));
    fixtures::write_file(files.path(), u"not a picture.png"_s, "plain text\n");
    QVERIFY(QDir(files.path()).mkdir(u"folder"_s));
    // Longer than any file of a picture, without a byte on the disk.
    QFile sparse(QDir(files.path()).filePath(u"long.bmp"_s));
    QVERIFY(sparse.open(QIODevice::WriteOnly) && sparse.resize(max_file_bytes + 1));
}

void TestPrintCommand::start(QProcess &program, const QStringList &arguments) const
{
    program.setProcessEnvironment(without_display());
    program.setWorkingDirectory(files.path());
    program.start(QStringLiteral(COLOR_PALETTE_PROGRAM), arguments);
}

Outcome TestPrintCommand::run(const QStringList &arguments, const QByteArray &input) const
{
    QProcess program;
    start(program, arguments);
    program.write(input);
    program.closeWriteChannel();
    if (!program.waitForFinished(60'000) || program.exitStatus() != QProcess::NormalExit)
        return { {}, program.readAllStandardError(), -1 };
    return { program.readAllStandardOutput(), program.readAllStandardError(), program.exitCode() };
}

void TestPrintCommand::prints_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<int>("exit_status");

    const Palette ten = ten_palette();
    QTest::newRow("one file") << QStringList{ u"--print"_s, u"ten.png"_s } << QByteArray()
                              << QByteArray("ff0000\t19%\tbright red\n00ff00\t15%\tbright green\n"
                                            "0000ff\t13%\tblue\nffff00\t11%\tyellow\n"
                                            "00ffff\t10%\tpale blue\nff00ff\t9%\tpurple pink\n"
                                            "ffffff\t8%\twhite\n000000\t6%\tblack\n"
                                            "808080\t5%\tgrey\nff8000\t4%\torange\n")
                              << QByteArray() << 0;
    QTest::newRow("hex") << QStringList{ u"--print"_s, u"--format"_s, u"hex"_s, u"ten.png"_s }
                         << QByteArray() << ten_codes() << QByteArray() << 0;
    QTest::newRow("css") << QStringList{ u"--print"_s, u"--format=css"_s, u"ten.png"_s }
                         << QByteArray() << css_palette(ten).toUtf8() << QByteArray() << 0;
    QTest::newRow("gpl, named after the file")
            << QStringList{ u"--print"_s, u"--format=gpl"_s, u"ten.png"_s } << QByteArray()
            << gimp_palette(ten, u"ten.png"_s).toUtf8() << QByteArray() << 0;
    QTest::newRow("json") << QStringList{ u"--print"_s, u"--format=json"_s, u"ten.png"_s }
                          << QByteArray() << json_palette(ten).toUtf8() << QByteArray() << 0;
    QTest::newRow("jsonl") << QStringList{ u"--print"_s, u"--format=jsonl"_s, u"ten.png"_s }
                           << QByteArray() << jsonl_of_ten("ten.png") << QByteArray() << 0;
    QTest::newRow("several, one of them bad")
            << QStringList{ u"--print"_s, u"--format=hex"_s, u"ten.png"_s, u"not a picture.png"_s,
                            u"ten.bmp"_s }
            << QByteArray() << headed("ten.png", ten_codes()) + headed("ten.bmp", ten_codes())
            << QByteArray("not a picture.png: Error loading image: Unsupported image format\n")
            << 1;
    QTest::newRow("several in jsonl, one missing")
            << QStringList{ u"--print"_s, u"--format=jsonl"_s, u"missing.png"_s, u"ten.bmp"_s }
            << QByteArray()
            << QByteArray(R"({"file":"missing.png","error":"File not found"})"
                          "\n")
                    + jsonl_of_ten("ten.bmp")
            << QByteArray("missing.png: Error loading image: File not found\n") << 1;
    QTest::newRow("standard input")
            << QStringList{ u"--print"_s, u"--format=gpl"_s, u"-"_s }
            << fixtures::encoded(fixtures::image_of_runs(ten_runs(), 10), "png")
            << gimp_palette(ten, QString()).toUtf8() << QByteArray() << 0;
    QTest::newRow("standard input, not a picture")
            << QStringList{ u"--print"_s, u"-"_s } << QByteArray("plain text\n") << QByteArray()
            << QByteArray("-: Error loading image: Unsupported image format\n") << 1;
    QTest::newRow("missing file") << QStringList{ u"--print"_s, u"missing.png"_s } << QByteArray()
                                  << QByteArray()
                                  << QByteArray(
                                             "missing.png: Error loading image: File not found\n")
                                  << 1;
    QTest::newRow("a folder") << QStringList{ u"--print"_s, u"folder"_s } << QByteArray()
                              << QByteArray()
                              << QByteArray("folder: Error loading image: Not a regular file\n")
                              << 1;
    QTest::newRow("unknown option")
            << QStringList{ u"--print"_s, u"--colour"_s, u"ten.png"_s } << QByteArray()
            << QByteArray() << usage_error("Unknown option 'colour'.") << 2;
    QTest::newRow("no file") << QStringList{ u"--print"_s } << QByteArray() << QByteArray()
                             << usage_error("No file given.") << 2;
    QTest::newRow("unknown format")
            << QStringList{ u"--print"_s, u"--format=xml"_s, u"ten.png"_s } << QByteArray()
            << QByteArray()
            << usage_error("Unknown format 'xml': hex, css, gpl, json, jsonl, ase, aco or png.")
            << 2;
    // Readers take one palette a file.
    QTest::newRow("binary format, several files")
            << QStringList{ u"--print"_s, u"--format=aco"_s, u"ten.png"_s, u"two.png"_s }
            << QByteArray() << QByteArray()
            << usage_error("--format aco writes the palette of one file.") << 2;
    // Big-endian throughout; the group is named after the picture, each colour by its code.
    QTest::newRow("ase") << QStringList{ u"--print"_s, u"--format=ase"_s, u"two.png"_s }
                         << QByteArray()
                         << QByteArray::fromHex(
                                    "41534546 0001 0000 00000004" // "ASEF", 1.0, four blocks
                                    // group start, "two.png"
                                    "c001 00000012 0008 0074 0077 006f 002e 0070 006e 0067 0000"
                                    // "ff0800", "RGB ", 1.0, 8/255, 0.0 as floats, normal
                                    "0001 00000022 0007 0066 0066 0030 0038 0030 0030 0000"
                                    "52474220 3f800000 3d008081 00000000 0002"
                                    // "102030"
                                    "0001 00000022 0007 0031 0030 0032 0030 0033 0030 0000"
                                    "52474220 3d808081 3e008081 3e40c0c1 0002"
                                    "c002 00000000") // group end
                         << QByteArray() << 0;
    QTest::newRow("aco") << QStringList{ u"--print"_s, u"--format=aco"_s, u"two.png"_s }
                         << QByteArray()
                         << QByteArray::fromHex(
                                    // version 1, two colours: RGB, each component times 257
                                    "0001 0002 0000 ffff 0808 0000 0000 0000 1010 2020 3030 0000"
                                    // version 2: the same, each with its code as its name
                                    "0002 0002 0000 ffff 0808 0000 0000"
                                    "00000007 0066 0066 0030 0038 0030 0030 0000"
                                    "0000 1010 2020 3030 0000"
                                    "00000007 0031 0030 0032 0030 0033 0030 0000")
                         << QByteArray() << 0;
    QTest::newRow("format without print")
            << QStringList{ u"--format=hex"_s, u"ten.png"_s } << QByteArray() << QByteArray()
            << usage_error("--format goes with --print.") << 2;
    QTest::newRow("jobs without print")
            << QStringList{ u"--jobs=2"_s, u"ten.png"_s } << QByteArray() << QByteArray()
            << usage_error("--jobs goes with --print.") << 2;
    QTest::newRow("no jobs") << QStringList{ u"--print"_s, u"--jobs=0"_s, u"ten.png"_s }
                             << QByteArray() << QByteArray()
                             << usage_error("--jobs takes a whole number from 1 to 1000, not '0'.")
                             << 2;
    QTest::newRow("version") << QStringList{ u"--version"_s } << QByteArray()
                             << QByteArray("color-palette " COLOR_PALETTE_VERSION "\n")
                             << QByteArray() << 0;
}

void TestPrintCommand::prints()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);

    const Outcome outcome = run(arguments, input);
    QTEST(outcome.out, "out");
    QTEST(outcome.err, "err");
    QTEST(outcome.exit_status, "exit_status");
}

// Names that JSON must escape, or that are not ASCII, come back as they were.
void TestPrintCommand::jsonl_reads_back()
{
    const QByteArray picture = fixtures::encoded(fixtures::photo_like_image({ 90, 60 }), "png");
    const QStringList names{ u"quote \" and back\\slash.png"_s, u"t\tab.png"_s, u"ünïcødé.png"_s };
    for (const QString &name : names)
        fixtures::write_file(files.path(), name, picture);

    const Outcome outcome =
            run(QStringList{ u"--print"_s, u"--format=jsonl"_s } << names << u"gone.png"_s);
    QCOMPARE(outcome.exit_status, 1);
    const QList<QByteArray> lines = outcome.out.split('\n');
    QCOMPARE(lines.size(), names.size() + 2); // and the empty text after the last line break
    for (qsizetype i = 0; i < names.size(); ++i) {
        QJsonParseError error;
        const QJsonObject record = QJsonDocument::fromJson(lines[i], &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(record.value("file"_L1).toString(), names[i]);
        const QJsonArray colors = record.value("colors"_L1).toArray();
        QCOMPARE(colors.size(), 10);
        double total = 0;
        for (const QJsonValue &color : colors) {
            QVERIFY(QRegularExpression(u"^[0-9a-f]{6}$"_s)
                            .match(color["hex"_L1].toString())
                            .hasMatch());
            total += color["share"_L1].toDouble();
        }
        QVERIFY2(std::abs(total - 1.0) < 0.001, qPrintable(QString::number(total)));
    }
    const QJsonObject failure = QJsonDocument::fromJson(lines[names.size()]).object();
    QCOMPARE(failure,
             (QJsonObject{ { u"file"_s, u"gone.png"_s }, { u"error"_s, u"File not found"_s } }));
}

// Files read at once finish in any order; their palettes and failures come out in the order
// of the files, each failure's line after the palettes before it, as one job prints them.
void TestPrintCommand::several_jobs_keep_the_order_of_the_files()
{
    // The first takes longest, so the others are done before it.
    fixtures::write_file(files.path(), u"slow.png"_s,
                         fixtures::encoded(fixtures::photo_like_image({ 1600, 1200 }), "png"));
    const QStringList names{ u"slow.png"_s, u"two.png"_s,           u"gone.png"_s,
                             u"ten.bmp"_s,  u"not a picture.png"_s, u"ten.png"_s };
    const QStringList hex{ u"--print"_s, u"--format=hex"_s };
    const Outcome one_job = run(hex + QStringList{ u"--jobs=1"_s } + names);
    QVERIFY(one_job.out.startsWith("slow.png\t"));
    QCOMPARE(one_job.err,
             "gone.png: Error loading image: File not found\n"
             "not a picture.png: Error loading image: Unsupported image format\n");
    QCOMPARE(one_job.exit_status, 1);
    const Outcome three_jobs = run(hex + QStringList{ u"--jobs=3"_s } + names);
    QCOMPARE(three_jobs.out, one_job.out);
    QCOMPARE(three_jobs.err, one_job.err);
    QCOMPARE(three_jobs.exit_status, 1);
}

void TestPrintCommand::matches_palette_window_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // Beside the swatches: the GIMP palette names the picture and holds every code; the other
    // texts of the copy menu are made from the same palette.
    QTest::addColumn<QStringList>("formats");

    const QImage photo = fixtures::photo_like_image({ 640, 427 });
    const QByteArray jpeg = fixtures::encoded(photo, "jpeg", 90);
    const QStringList gpl{ u"gpl"_s };
    QTest::newRow("JPEG of the benchmark's size")
            << u"photo.jpg"_s << jpeg << QStringList{ u"hex"_s, u"css"_s, u"gpl"_s, u"json"_s };
    // Decoded at half its size, as a large photo is.
    QTest::newRow("large JPEG") << u"large.jpg"_s
                                << fixtures::encoded(fixtures::photo_like_image({ 1280, 853 }),
                                                     "jpeg", 90)
                                << gpl;
    QTest::newRow("turned JPEG") << u"turned.jpg"_s << fixtures::with_orientation(jpeg, 6) << gpl;
    QTest::newRow("PNG with transparent parts")
            << u"logo.png"_s << fixtures::grey_alpha_png(fixtures::photo_like_image({ 300, 200 }))
            << gpl;
    QTest::newRow("interlaced PNG")
            << u"interlaced.png"_s << fixtures::interlaced_png(photo) << gpl;
    const QImage indexed = fixtures::indexed_in_128_colors(photo, true);
    QTest::newRow("GIF with a transparent colour")
            << u"indexed.gif"_s << fixtures::gif({ indexed }, 0) << gpl;
    QTest::newRow("run-length bitmap")
            << u"encoded.bmp"_s << fixtures::bitmap(indexed, { .bits = 8, .run_length = true })
            << gpl;
    QTest::newRow("lossy WebP") << u"lossy.webp"_s << fixtures::encoded(photo, "webp", 80) << gpl;
}

// The palette of each format is the one the palette window shows, with the same shares, and the
// texts are those its copy menu gives: the same road from the file on.
void TestPrintCommand::matches_palette_window()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, formats);
    const QString file = fixtures::write_file(files.path(), name, bytes);

    MainWindow main_window;
    main_window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main_window));
    QVERIFY(DropDriver(main_window).drop_file(file));
    const PreviewWindow &window = *open_palette_windows().value(0);

    QString swatches;
    for (const ColorButton *swatch : shown_swatches()) {
        const QString share = swatch->accessibleDescription().section(u' ', 0, 0);
        // "Copy f2cb68, yellow orange \u00b7 27 % of the picture"
        const QString name = swatch->toolTip().section(u", "_s, 1).section(u" \u00b7"_s, 0, 0);
        swatches += u"%1\t%2%\t%3\n"_s.arg(swatch->hex_color, share, name);
    }
    QCOMPARE(QString::fromUtf8(run({ u"--print"_s, name }).out), swatches);

    const QHash<QString, QString> menu_entries{
        { u"hex"_s, u"Copy Palette"_s },
        { u"css"_s, u"Copy as CSS"_s },
        { u"gpl"_s, u"Copy as GIMP Palette"_s },
        { u"json"_s, u"Copy as JSON"_s },
    };
    for (const QString &format : formats) {
        const Outcome outcome = run({ u"--print"_s, u"--format"_s, format, name });
        QCOMPARE(QString::fromUtf8(outcome.out), copied_by(window, menu_entries[format]));
        QCOMPARE(outcome.exit_status, 0);
    }
}

void TestPrintCommand::lists_each_distinct_colour_once_data()
{
    QTest::addColumn<int>("colors");
    QTest::addColumn<int>("swatches");
    for (const auto &[colors, swatches] :
         { std::pair(1, 1), { 3, 3 }, { 9, 9 }, { 10, 10 }, { 11, 10 } })
        QTest::addRow("%d distinct colours", colors) << colors << swatches;
}

// A picture of fewer distinct colours than ten shows each of them once, most common first, in
// the window, its copy menu and on the terminal; from ten on, ten different colours.
void TestPrintCommand::lists_each_distinct_colour_once()
{
    QFETCH(int, colors);
    QFETCH(int, swatches);
    const QImage picture = picture_of_distinct_colors(colors);
    const QString name = u"distinct-%1.png"_s.arg(colors);
    const QString file =
            fixtures::write_file(files.path(), name, fixtures::encoded(picture, "png"));

    MainWindow main_window;
    main_window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main_window));
    QVERIFY(DropDriver(main_window).drop_file(file));
    const QStringList shown = shown_codes();
    QCOMPARE(shown.size(), swatches);
    QCOMPARE(QSet<QString>(shown.begin(), shown.end()).size(), swatches);
    if (colors <= 10)
        QCOMPARE(shown, palette_codes(ten_palette()).split(u'\n').mid(0, colors));

    const QString codes = shown.join(u'\n') + u'\n';
    QCOMPARE(copied_by(*open_palette_windows().value(0), u"Copy Palette"_s), codes);
    const Outcome printed = run({ u"--print"_s, u"--format=hex"_s, name });
    QCOMPARE(QString::fromUtf8(printed.out), codes);
    QCOMPARE(printed.exit_status, 0);
}

// Read back by Qt's PNG reader: the swatches in the window's grid, the first at the top left.
void TestPrintCommand::png_shows_the_swatches_in_order()
{
    const Outcome outcome = run({ u"--print"_s, u"--format=png"_s, u"ten.png"_s });
    QCOMPARE(outcome.exit_status, 0);
    const QImage picture = QImage::fromData(outcome.out, "PNG");
    QCOMPARE(picture.size(), QSize(120 + 8 + 120, 5 * 36 + 4 * 8));
    QCOMPARE(picture.text(u"Title"_s), u"ten.png"_s);
    QStringList codes;
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 2; ++column)
            codes << picture.pixelColor(column * 128 + 60, row * 44 + 18).name().mid(1);
    QCOMPARE(codes.join(u'\n') + u'\n', QString::fromUtf8(ten_codes()));
    // Transparent between the swatches.
    QCOMPARE(picture.pixelColor(124, 18).alpha(), 0);
}

void TestPrintCommand::binary_formats_refuse_a_terminal_data()
{
    QTest::addColumn<QString>("format");
    for (const char *format : { "ase", "aco", "png" })
        QTest::newRow(format) << QString::fromLatin1(format);
}

void TestPrintCommand::binary_formats_refuse_a_terminal()
{
    QFETCH(QString, format);
    PseudoTerminal terminal;
    QProcess program;
    program.setStandardOutputFile(terminal.name);
    program.setProcessEnvironment(without_display());
    program.setWorkingDirectory(files.path());
    program.start(QStringLiteral(COLOR_PALETTE_PROGRAM),
                  { u"--print"_s, u"--format"_s, format, u"ten.png"_s });
    QVERIFY(program.waitForFinished(60'000));
    QCOMPARE(program.exitCode(), 2);
    QCOMPARE(terminal.written(), QByteArray());
    QCOMPARE(program.readAllStandardError(),
             usage_error("Won't write a binary file to a terminal: redirect standard output to a"
                         " file or a pipe."));
}

void TestPrintCommand::colors_on_a_terminal_data()
{
    QTest::addColumn<QString>("no_color");
    QTest::addColumn<QString>("term");
    QTest::addColumn<QByteArray>("first_line");

    const QByteArray colored = "\x1b[48;2;255;0;0m      \x1b[0m ff0000\t19%\tbright red";
    const QByteArray plain = "ff0000\t19%\tbright red";
    QTest::newRow("NO_COLOR unset") << QString() << u"xterm"_s << colored;
    QTest::newRow("NO_COLOR set") << u"1"_s << u"xterm"_s << plain;
    // no-color.org: only a value that is not empty counts.
    QTest::newRow("NO_COLOR empty") << u""_s << u"xterm"_s << colored;
    // A terminal that says it shows no escapes.
    QTest::newRow("dumb terminal") << QString() << u"dumb"_s << plain;
}

void TestPrintCommand::colors_on_a_terminal()
{
    QFETCH(QString, no_color);
    QFETCH(QString, term);

    PseudoTerminal terminal;
    QProcess program;
    QProcessEnvironment environment = without_display();
    if (!no_color.isNull())
        environment.insert(u"NO_COLOR"_s, no_color);
    environment.insert(u"TERM"_s, term);
    program.setStandardOutputFile(terminal.name);
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(files.path());
    program.start(QStringLiteral(COLOR_PALETTE_PROGRAM), { u"--print"_s, u"ten.png"_s });
    QVERIFY(program.waitForFinished(60'000));
    QCOMPARE(program.exitCode(), 0);

    const QList<QByteArray> lines = terminal.written().split('\n');
    QCOMPARE(lines.size(), 11);
    QTEST(lines.constFirst(), "first_line");
}

void TestPrintCommand::fails_on_its_streams_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("err");

    // Standard input is read whole, the decoders needing to look back: an endless one must end.
    QTest::newRow("endless standard input")
            << u"/dev/zero"_s << QString() << QStringList{ u"--print"_s, u"-"_s }
            << QByteArray("-: Error loading image: Input too large: more than 1040 MB\n");
    // A file from a path has the same bound, so that what opens from one opens from the other.
    QTest::newRow("file longer than any picture")
            << QString() << QString() << QStringList{ u"--print"_s, u"long.bmp"_s }
            << QByteArray("long.bmp: Error loading image: Input too large: more than 1040 MB\n");
    // Palettes lost on a full disk are a failure, not a silent success.
    QTest::newRow("full disk") << QString() << u"/dev/full"_s
                               << QStringList{ u"--print"_s, u"ten.png"_s }
                               << QByteArray("color-palette: Error writing standard output\n");
}

void TestPrintCommand::fails_on_its_streams()
{
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QStringList, arguments);

    QProcess program;
    if (!input.isEmpty())
        program.setStandardInputFile(input);
    if (!output.isEmpty())
        program.setStandardOutputFile(output);
    start(program, arguments);
    QVERIFY(program.waitForFinished(120'000));
    QTEST(program.readAllStandardError(), "err");
    QCOMPARE(program.exitCode(), 1);
}

void TestPrintCommand::streams_as_a_script_has_them_data()
{
    QTest::addColumn<QString>("script"); // run by bash, the program as "$PROGRAM"
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<int>("exit_status");

    const QByteArray palette = "ff0000\t19%\tbright red\n00ff00\t15%\tbright green\n"
                               "0000ff\t13%\tblue\nffff00\t11%\tyellow\n"
                               "00ffff\t10%\tpale blue\nff00ff\t9%\tpurple pink\n"
                               "ffffff\t8%\twhite\n000000\t6%\tblack\n"
                               "808080\t5%\tgrey\nff8000\t4%\torange\n";
    const QByteArray unwritten = "color-palette: Error writing standard output\n";
    // A pipe that the person names is the picture they gave, read as standard input is.
    QTest::newRow("named pipe") << u"rm -f pipe; mkfifo pipe; cat ten.png > pipe &"
                                   " \"$PROGRAM\" --print pipe"_s
                                << palette << QByteArray() << 0;
    QTest::newRow("/dev/stdin on a pipe")
            << u"cat ten.png | \"$PROGRAM\" --print /dev/stdin"_s << palette << QByteArray() << 0;
    QTest::newRow("process substitution")
            << u"\"$PROGRAM\" --print <(cat ten.png)"_s << palette << QByteArray() << 0;
    // Standard input named twice is one stream: the first name has it all, as when the files
    // are read in turn, however many are read at once.
    QTest::newRow("standard input twice")
            << u"cat ten.png | \"$PROGRAM\" --print --format=hex --jobs=2 - /dev/stdin"_s
            << headed("-", ten_codes())
            << QByteArray("/dev/stdin: Error loading image: Unsupported image format\n") << 1;
    // A closed descriptor is neither taken for the output nor read as the picture.
    QTest::newRow("standard output closed")
            << u"\"$PROGRAM\" --print ten.png >&-"_s << QByteArray() << unwritten << 1;
    QTest::newRow("standard input closed")
            << u"\"$PROGRAM\" --print - <&-"_s << QByteArray()
            << QByteArray("-: Error loading image: Unsupported image format\n") << 1;
    // The reader has gone: the run ends at once, without reading the files after it (the
    // missing one would say so), whatever SIGPIPE's disposition. The palettes are ten times what
    // a pipe holds, so that however late head is to go, the program can't have written them all.
    QTest::newRow("reader gone, SIGPIPE ignored")
            << u"set -o pipefail; trap '' PIPE; \"$PROGRAM\" --print"
               " $(printf 'ten.png %.0s' {1..2500}) missing.png | head -n 1"_s
            << QByteArray("ten.png\tff0000\t19%\tbright red\n") << unwritten << 1;
    // A name that isn't UTF-8 opens its file, and is printed as its bytes; jsonl carries each
    // byte that isn't UTF-8 as an escaped lone surrogate (\udcXX), which Python's json and
    // os.fsencode turn back into the byte.
    QTest::newRow("name that isn't UTF-8")
            << u"cp ten.png $'latin1-\\xe9.png'; \"$PROGRAM\" --print --format=hex"
               " $'latin1-\\xe9.png' ten.png"_s
            << headed("latin1-\xe9.png", ten_codes()) + headed("ten.png", ten_codes())
            << QByteArray() << 0;
    QTest::newRow("name that isn't UTF-8, in jsonl")
            << u"cp ten.png $'latin1-\\xe9.png'; \"$PROGRAM\" --print --format=jsonl"
               " $'latin1-\\xe9.png' $'gone-\\xff.png'"_s
            << jsonl_of_ten("latin1-\\udce9.png")
                    + R"({"file":"gone-\udcff.png","error":"File not found"})"
                      "\n"
            << QByteArray("gone-\xff.png: Error loading image: File not found\n") << 1;
    QTest::newRow("version to a full disk")
            << u"\"$PROGRAM\" --version >/dev/full"_s << QByteArray() << unwritten << 1;
    QTest::newRow("help to a full disk")
            << u"\"$PROGRAM\" --help >/dev/full"_s << QByteArray() << unwritten << 1;
    // Text in the C locale keeps to ASCII.
    QTest::newRow("help in the C locale")
            << u"set -o pipefail; LC_ALL=C \"$PROGRAM\" --help | LC_ALL=C grep -o 'FILE[^]]*]'"_s
            << QByteArray("FILE...]\n") << QByteArray() << 0;
}

void TestPrintCommand::streams_as_a_script_has_them()
{
    QFETCH(QString, script);

    QProcess shell;
    QProcessEnvironment environment = without_display();
    environment.insert(u"PROGRAM"_s, QStringLiteral(COLOR_PALETTE_PROGRAM));
    shell.setProcessEnvironment(environment);
    shell.setWorkingDirectory(files.path());
    shell.start(u"bash"_s, { u"-c"_s, script });
    QVERIFY(shell.waitForFinished(60'000));
    QTEST(shell.readAllStandardOutput(), "out");
    QTEST(shell.readAllStandardError(), "err");
    QTEST(shell.exitCode(), "exit_status");
}

void TestPrintCommand::loads_no_widgets_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("--print") << QStringList{ u"--print"_s, u"ten.png"_s };
    QTest::newRow("--print of a JPEG") << QStringList{ u"--print"_s, u"ten.jpg"_s };
    QTest::newRow("--print of a GIF") << QStringList{ u"--print"_s, u"ten.gif"_s };
    QTest::newRow("--version") << QStringList{ u"--version"_s };
}

// The windows are a module of their own: the terminal route starts without loading it, or the
// widgets that it links. The tool's own readers decode every format, without Qt's image plugins.
void TestPrintCommand::loads_no_widgets()
{
    QFETCH(QStringList, arguments);
    QProcess program;
    QProcessEnvironment environment = without_display();
    environment.insert(u"LD_DEBUG"_s, u"files"_s); // the dynamic loader names each file it loads
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(files.path());
    program.start(QStringLiteral(COLOR_PALETTE_PROGRAM), arguments);
    QVERIFY(program.waitForFinished(60'000));
    QCOMPARE(program.exitCode(), 0);
    const QByteArray loaded = program.readAllStandardError();
    QVERIFY(loaded.contains("libQt6Core"));
    QVERIFY(!loaded.contains("libQt6Widgets"));
    QVERIFY(!loaded.contains("color-palette-windows"));
    QVERIFY(!loaded.contains("/imageformats/"));
}

QTEST_MAIN(TestPrintCommand)
#include "tst_print_command.moc"
