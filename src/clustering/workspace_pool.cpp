/*
 * Lends out work arrays, the last returned first, and makes new ones when none is waiting; the
 * borrower owns them until they are given back.
 */
#include "workspace_pool.h"

std::unique_ptr<Workspace> WorkspacePool::take()
{
    {
        const std::lock_guard lock(mutex);
        if (!kept.empty()) {
            std::unique_ptr<Workspace> workspace = std::move(kept.back());
            kept.pop_back();
            return workspace;
        }
    }
    // Made after the lock is released, so that other threads needn't wait for it.
    return std::make_unique<Workspace>();
}

void WorkspacePool::give_back(std::unique_ptr<Workspace> workspace, std::size_t n_samples)
{
    // Returning here frees the workspace, since the parameter owns it.
    if (n_samples > max_kept_samples)
        return;
    const std::lock_guard lock(mutex);
    kept.push_back(std::move(workspace));
}
