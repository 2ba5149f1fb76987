// name_colors: reads colour codes, one a line, and prints each with its everyday name,
// "f2cb68<TAB>pale orange"; a line that is no code is printed with "?".

#include "naming/color_name.h"

#include <charconv>
#include <iostream>
#include <string>

namespace {

bool parse_code(std::string_view code, int &red, int &green, int &blue)
{
    if (code.starts_with('#'))
        code.remove_prefix(1);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(code.data(), code.data() + code.size(), value, 16);
    if (code.size() != 6 || error != std::errc() || end != code.data() + code.size())
        return false;
    red = static_cast<int>(value >> 16);
    green = static_cast<int>((value >> 8) & 0xff);
    blue = static_cast<int>(value & 0xff);
    return true;
}

} // namespace

int main()
{
    std::string line;
    while (std::getline(std::cin, line)) {
        int red = 0, green = 0, blue = 0;
        std::cout << line << '\t'
                  << (parse_code(line, red, green, blue) ? color_name(red, green, blue) : "?")
                  << '\n';
    }
    return 0;
}
