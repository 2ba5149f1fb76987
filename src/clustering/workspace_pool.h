#ifndef WORKSPACE_POOL_H
#define WORKSPACE_POOL_H

#include "bounded_lloyd.h"
#include "kmeans_seeding.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

// The work arrays of one thread's runs, and the labels of the best run it has done.
struct Workspace
{
    KMeansSeeding seeding;
    BoundedLloyd iterations;
    std::vector<int> best_labels;
    int best_run = -1;
};

// Work arrays kept from one clustering to the next. Fresh ones cost a page fault for every page
// of their few megabytes, each time: far more than the clustering of a small photo itself. A
// workspace comes back after its call and waits for the next; at most one per thread that ever
// ran at once is kept, and none for samples beyond max_kept_samples, so what stays is bounded.
class WorkspacePool
{
public:
    // Far more distinct colours than a picture fitted within 150 x 150 has.
    static constexpr std::size_t max_kept_samples = 1 << 16;

    std::unique_ptr<Workspace> take();
    void give_back(std::unique_ptr<Workspace> workspace, std::size_t n_samples);

private:
    std::mutex mutex;
    std::vector<std::unique_ptr<Workspace>> kept;
};

#endif // WORKSPACE_POOL_H
