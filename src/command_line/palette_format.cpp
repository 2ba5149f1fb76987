/*
 * Finds a palette format by its name in a fixed table, and tells the binary formats from the rest.
 */
#include "palette_format.h"

#include <array>
#include <utility>

namespace {

using namespace Qt::Literals::StringLiterals;

// The size is written out, so a new format needs it raised as well as an entry added.
constexpr std::array<std::pair<QLatin1StringView, PaletteFormat>, 8> format_names{ {
        { "hex"_L1, PaletteFormat::hex },
        { "css"_L1, PaletteFormat::css },
        { "gpl"_L1, PaletteFormat::gpl },
        { "json"_L1, PaletteFormat::json },
        { "jsonl"_L1, PaletteFormat::jsonl },
        { "ase"_L1, PaletteFormat::ase },
        { "aco"_L1, PaletteFormat::aco },
        { "png"_L1, PaletteFormat::png },
} };

} // namespace

std::optional<PaletteFormat> palette_format_named(const QString &name)
{
    // The comparison heeds case: "png" is found, "PNG" gives nullopt.
    for (const auto &[format_name, format] : format_names) {
        if (name == format_name)
            return format;
    }
    return std::nullopt;
}

bool is_binary(PaletteFormat format)
{
    // A format not named here counts as text, so a new binary one must be added.
    return format == PaletteFormat::ase || format == PaletteFormat::aco
            || format == PaletteFormat::png;
}
