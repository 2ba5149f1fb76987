/*
 * Hands LittleCMS its malloc, free and realloc handlers, which charge blocks to the account passed
 * as the context's user data and answer null when a request would pass either limit. The header in
 * front of a block lets release settle the account without asking the context.
 */
#include "profile_context.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr std::size_t megabyte = 1 << 20;

// Each block starts with what it was counted against, so that it is given back to the same
// account: LittleCMS allocates its context itself through a stand-in that carries no user data.
struct alignas(std::max_align_t) BlockHeader
{
    ProfileContext::Account *account;
    std::size_t size;
};

BlockHeader *header_of(void *block)
{
    return static_cast<BlockHeader *>(block) - 1;
}

void *allocate(cmsContext context, cmsUInt32Number size)
{
    auto *account = static_cast<ProfileContext::Account *>(cmsGetContextUserData(context));
    // A block requested without an account is neither limited nor counted; the null in its header
    // tells release to leave the totals alone.
    if (account && (size > account->single_limit || account->total + size > account->total_limit))
        return nullptr;
    auto *header = static_cast<BlockHeader *>(std::malloc(sizeof(BlockHeader) + size));
    if (!header)
        return nullptr;
    *header = { account, size };
    if (account) {
        account->total += size;
        account->peak = std::max(account->peak, account->total);
    }
    return header + 1;
}

void release(cmsContext, void *block)
{
    if (!block)
        return;
    BlockHeader *header = header_of(block);
    if (header->account)
        header->account->total -= header->size;
    std::free(header);
}

void *reallocate(cmsContext context, void *block, cmsUInt32Number size)
{
    if (!block)
        return allocate(context, size);
    // Old and new block are both counted during the copy, so the total needs room for both. On
    // refusal the old block stays valid, as with realloc.
    void *moved = allocate(context, size);
    if (!moved)
        return nullptr;
    std::memcpy(moved, block, std::min<std::size_t>(header_of(block)->size, size));
    release(context, block);
    return moved;
}

} // namespace

// A 1 MB profile gets limits of 6 MB and 20 MB. The context keeps the account's address, so the
// account is declared before it.
ProfileContext::ProfileContext(qsizetype profile_size)
    : account{ 2 * std::size_t(profile_size) + 4 * megabyte,
               4 * std::size_t(profile_size) + 16 * megabyte },
      plugin{ { cmsPluginMagicNumber, LCMS_VERSION, cmsPluginMemHandlerSig, nullptr },
              allocate,
              release,
              reallocate,
              nullptr,
              nullptr,
              nullptr },
      context(cmsCreateContext(&plugin, &account))
{
}

ProfileContext::~ProfileContext()
{
    if (context)
        cmsDeleteContext(context);
}
