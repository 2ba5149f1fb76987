#ifndef PROFILE_CONTEXT_H
#define PROFILE_CONTEXT_H

#include <QtGlobal>

#include <lcms2_plugin.h>

#include <cstddef>

// A LittleCMS context of its own for one embedded profile, whose every allocation is counted and
// refused beyond what a profile of that size can honestly need. A profile's tables are in its
// bytes (a table of 1-byte entries takes 2 bytes an entry in memory, its 2- and 4-byte ones as
// many as in the file); LittleCMS copies the profile before reading it, and copies the tables
// again while it makes a transform of them, whose own tables take a few hundred kilobytes. So no
// single allocation is beyond twice the profile plus 4 MB, and all of them together beyond four
// times it plus 16 MB (a CMYK profile of 7.1 MB, a table of 33 points a side, takes 27.8 MB at
// most). A profile that declares a table of half a gigabyte and holds none fails as a damaged
// one does, before the table is allocated, and its picture is taken as one without a profile.
class ProfileContext
{
public:
    explicit ProfileContext(qsizetype profile_size);
    ~ProfileContext();
    ProfileContext(const ProfileContext &) = delete;
    ProfileContext &operator=(const ProfileContext &) = delete;

    // Null where LittleCMS could not make the context: nothing may then use LittleCMS's global
    // one, whose allocations are not counted.
    cmsContext get() const { return context; }

    // The most that LittleCMS held at once in this context, in bytes.
    std::size_t peak_bytes() const { return account.peak; }

    struct Account
    {
        std::size_t single_limit;
        std::size_t total_limit;
        std::size_t total = 0;
        std::size_t peak = 0;
    };

private:
    Account account;
    cmsPluginMemHandler plugin;
    cmsContext context;
};

#endif // PROFILE_CONTEXT_H
