#include "clustering/kmeans.h"

#include "bounded_lloyd.h"
#include "cluster_measures.h"
#include "kmeans_seeding.h"
#include "workspace_pool.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace {

// Below this much work per run, starting threads costs more than it saves.
constexpr std::size_t min_samples_for_threads = 2048;

void check_arguments(const ColorSamples &samples, const KMeansSettings &settings)
{
    const std::size_t n = samples.size();
    if (samples.red.size() != n || samples.green.size() != n || samples.blue.size() != n)
        throw std::invalid_argument("k-means needs three components and a count per sample");
    if (settings.n_clusters < 1 || settings.n_init < 1 || settings.max_iterations < 1)
        throw std::invalid_argument("k-means needs at least one cluster, run and iteration");
    // Whole numbers in range, NaN caught by both comparisons failing. The test of each value
    // is folded in without a branch, so that the loop goes a vector at a time.
    const auto outside = [](const std::vector<double> &values, double low, double high) {
        bool any = false;
        for (const double v : values)
            any |= !(v >= low) | !(v <= high) | (std::trunc(v) != v);
        return any;
    };
    if (outside(samples.red, 0, 255) || outside(samples.green, 0, 255)
        || outside(samples.blue, 0, 255))
        throw std::invalid_argument("k-means needs whole colour components from 0 to 255");
    if (outside(samples.counts, 1, ColorSamples::max_total_count))
        throw std::invalid_argument("k-means needs whole positive counts");
    const double total = std::accumulate(samples.counts.begin(), samples.counts.end(), 0.0);
    if (total > ColorSamples::max_total_count)
        throw std::invalid_argument("k-means takes at most 2^32 samples");
    if (total < settings.n_clusters)
        throw std::invalid_argument("k-means needs at least as many samples as clusters");
}

class Runs
{
public:
    Runs(const ColorSamples &samples, const KMeansSettings &settings)
        : samples(samples),
          settings(settings),
          tolerance(convergence_tolerance(samples)),
          results(settings.n_init)
    {
    }

    // The runs share out among threads, each run writing only its own result: how many threads
    // there are changes the time taken, never the outcome.
    void run_all()
    {
        const unsigned most_threads = settings.max_threads > 0
                ? settings.max_threads
                : std::max(1u, std::thread::hardware_concurrency());
        const unsigned helpers = samples.size() < min_samples_for_threads
                ? 0
                : std::min(most_threads, unsigned(settings.n_init)) - 1;
        std::vector<std::jthread> threads;
        threads.reserve(helpers);
        for (unsigned t = 0; t < helpers; ++t) {
            try {
                threads.emplace_back([this] { work_or_keep_failure(); });
            } catch (const std::system_error &) {
                break; // no thread to be had: fewer threads, the same result
            }
        }
        work_or_keep_failure();
        for (std::jthread &thread : threads)
            thread.join();
        // A failure on another thread (out of memory, say) reaches the caller as it would have
        // on this one, instead of ending the program.
        if (failure)
            std::rethrow_exception(failure);
    }

    // The work arrays go back to the clustering's pool, for the next call.
    ~Runs()
    {
        for (std::unique_ptr<Workspace> &workspace : used)
            workspaces().give_back(std::move(workspace), samples.size());
    }

    // The run with the least inertia; the earliest on a tie. Its iterations count those of all.
    KMeansResult best() const
    {
        const auto winner = std::min_element(
                results.begin(), results.end(),
                [](const KMeansResult &a, const KMeansResult &b) { return a.inertia < b.inertia; });
        KMeansResult best = *winner;
        best.iterations = 0;
        for (const KMeansResult &result : results)
            best.iterations += result.iterations;
        // The winner is the best of the runs its thread did, whose labels that thread kept.
        const auto run = int(winner - results.begin());
        for (const std::unique_ptr<Workspace> &workspace : used)
            if (workspace->best_run == run)
                best.labels = workspace->best_labels;
        return best;
    }

private:
    void work_or_keep_failure()
    {
        try {
            work();
        } catch (...) {
            const std::lock_guard lock(failure_mutex);
            if (!failure)
                failure = std::current_exception();
            next_run = settings.n_init; // the others stop after their current run
        }
    }

    // Each thread takes one set of work arrays for all the runs it does, and keeps the labels of
    // its best run only: labels for every run, allocated on one thread and freed on another,
    // had the C library hand their pages back and fault them in again at every call.
    void work()
    {
        std::unique_ptr<Workspace> workspace = workspaces().take();
        workspace->seeding.prepare(samples);
        workspace->iterations.prepare(samples, std::size_t(settings.n_clusters));
        workspace->best_run = -1;
        double best_inertia = std::numeric_limits<double>::infinity();
        for (int run = next_run++; run < settings.n_init; run = next_run++) {
            results[run] = single_run(run, workspace->seeding, workspace->iterations);
            // Runs come to a thread in increasing order: the earliest wins a tie.
            if (results[run].inertia < best_inertia) {
                best_inertia = results[run].inertia;
                workspace->best_run = run;
                workspace->iterations.copy_labels(workspace->best_labels);
            }
        }
        const std::lock_guard lock(used_mutex);
        used.push_back(std::move(workspace));
    }

    // The clustering's own, shared by its calls: nothing outside it changes.
    static WorkspacePool &workspaces()
    {
        static WorkspacePool pool;
        return pool;
    }

    KMeansResult single_run(int run, KMeansSeeding &seeding, BoundedLloyd &iterations) const
    {
        std::mt19937_64 engine(settings.seed);
        engine.discard(std::uint64_t(run) * seeding_draws(settings.n_clusters));
        const std::vector<ColorPoint> centres = seeding.centres(settings.n_clusters, engine);
        return iterations.run(centres, settings.max_iterations, tolerance);
    }

    const ColorSamples &samples;
    const KMeansSettings &settings;
    const double tolerance;
    std::vector<KMeansResult> results;
    std::atomic<int> next_run = 0;
    std::mutex failure_mutex;
    std::exception_ptr failure;
    std::mutex used_mutex;
    std::vector<std::unique_ptr<Workspace>> used; // by the threads that took part
};

} // namespace

KMeansResult kmeans(const ColorSamples &samples, const KMeansSettings &settings)
{
    check_arguments(samples, settings);
    Runs runs(samples, settings);
    runs.run_all();
    return runs.best();
}
