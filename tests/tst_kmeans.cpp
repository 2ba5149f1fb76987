// White-box: the clustering's own parts are checked against plain implementations, so this
// suite sees the library's private headers.
#include "bounded_lloyd.h"
#include "cluster_measures.h"
#include "clustering/kmeans.h"
#include "extract_colors.h"
#include "fixtures.h"
#include "kmeans_seeding.h"

#include <QTest>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

struct Blob
{
    RgbColor centre;
    int size;
};

void add(ColorSamples &samples, const RgbColor &color, std::uint32_t count)
{
    samples.add(color.red, color.green, color.blue, count);
}

ColorSamples unit_samples(const std::vector<RgbColor> &colors)
{
    ColorSamples samples;
    for (const RgbColor &color : colors)
        add(samples, color, 1);
    return samples;
}

// Samples in tight, well-separated groups around the given centres.
ColorSamples blobs(const std::vector<Blob> &groups)
{
    std::vector<RgbColor> colors;
    for (const Blob &blob : groups)
        for (int i = 0; i < blob.size; ++i)
            colors.push_back(
                    { blob.centre.red + i % 3, blob.centre.green + i % 2, blob.centre.blue });
    return unit_samples(colors);
}

// Colours spread over the cube by a fixed rule: many distinct values, no structure to find.
ColorSamples scattered(int n)
{
    std::vector<RgbColor> colors;
    for (int i = 0; i < n; ++i)
        colors.push_back({ i * 37 % 256, i * 91 % 256, i * 13 % 256 });
    return unit_samples(colors);
}

ColorPoint point(const ColorSamples &samples, std::size_t i)
{
    return { samples.red[i], samples.green[i], samples.blue[i] };
}

double squared_distance(const ColorPoint &a, const ColorPoint &b)
{
    return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1])
            + (a[2] - b[2]) * (a[2] - b[2]);
}

// Plain Lloyd iterations, written for clarity: every distance measured, every sum added up
// afresh. The product's bounded iterations must give exactly this.
class PlainLloyd
{
public:
    explicit PlainLloyd(const ColorSamples &samples) : samples(samples) { }

    KMeansResult run(std::vector<ColorPoint> centres, int max_iterations, double tolerance) const
    {
        KMeansResult result;
        result.labels.assign(samples.size(), -1);
        for (int iteration = 0; iteration < max_iterations; ++iteration) {
            const bool changed = assign(centres, result.labels);
            std::vector<ColorPoint> moved = means(centres, result.labels);
            ++result.iterations;
            double shift = 0.0;
            for (std::size_t k = 0; k < centres.size(); ++k)
                shift += squared_distance(centres[k], moved[k]);
            centres = moved;
            if (!changed || shift <= tolerance)
                break;
        }
        assign(centres, result.labels);
        result.centres = centres;
        result.inertia = inertia(samples, centres, result.labels);
        return result;
    }

private:
    bool assign(const std::vector<ColorPoint> &centres, std::vector<int> &labels) const
    {
        bool changed = false;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            int nearest = 0;
            for (std::size_t k = 1; k < centres.size(); ++k)
                if (squared_distance(point(samples, i), centres[k])
                    < squared_distance(point(samples, i), centres[nearest]))
                    nearest = int(k);
            changed = changed || labels[i] != nearest;
            labels[i] = nearest;
        }
        return changed;
    }

    std::vector<ColorPoint> means(const std::vector<ColorPoint> &centres,
                                  std::vector<int> &labels) const
    {
        std::vector<ColorPoint> sums(centres.size(), ColorPoint{});
        std::vector<double> masses(centres.size(), 0.0);
        const auto add = [&](std::size_t i, double sign) {
            for (int c = 0; c < 3; ++c)
                sums[labels[i]][c] += sign * samples.counts[i] * point(samples, i)[c];
            masses[labels[i]] += sign * samples.counts[i];
        };
        for (std::size_t i = 0; i < samples.size(); ++i)
            add(i, 1.0);
        // An empty cluster takes the sample farthest from its centre; each sample moves once.
        std::vector<double> distances(samples.size());
        for (std::size_t i = 0; i < samples.size(); ++i)
            distances[i] = squared_distance(point(samples, i), centres[labels[i]]);
        for (std::size_t empty = 0; empty < centres.size(); ++empty) {
            if (masses[empty] > 0.0)
                continue;
            const auto farthest = std::max_element(distances.begin(), distances.end());
            if (*farthest <= 0.0)
                break;
            const auto i = std::size_t(farthest - distances.begin());
            add(i, -1.0);
            labels[i] = int(empty);
            add(i, 1.0);
            *farthest = 0.0;
        }
        std::vector<ColorPoint> result = centres;
        for (std::size_t k = 0; k < centres.size(); ++k)
            if (masses[k] > 0.0)
                for (int c = 0; c < 3; ++c)
                    result[k][c] = sums[k][c] / masses[k];
        return result;
    }

    const ColorSamples &samples;
};

// Greedy k-means++ written for clarity: each draw adds the weights up from the first sample, and
// every candidate's distances are measured in full. The product's seeding must pick exactly the
// same centres from the same engine.
class PlainSeeding
{
public:
    explicit PlainSeeding(const ColorSamples &samples) : samples(samples) { }

    std::vector<ColorPoint> run(int n_clusters, std::mt19937_64 &engine) const
    {
        const std::vector<double> by_count(samples.size(), 1.0);
        std::vector<ColorPoint> centres{ point(samples, draw(by_count, engine)) };
        std::vector<double> closest = nearest(
                std::vector<double>(samples.size(), std::numeric_limits<double>::infinity()),
                centres.back());
        while (int(centres.size()) < n_clusters) {
            std::vector<std::size_t> candidates;
            for (int c = 0; c < seeding_candidates(n_clusters); ++c)
                candidates.push_back(draw(closest, engine));
            std::size_t best = candidates.front();
            double best_potential = std::numeric_limits<double>::infinity();
            for (const std::size_t candidate : candidates) {
                const double potential = total(nearest(closest, point(samples, candidate)));
                if (potential < best_potential) {
                    best_potential = potential;
                    best = candidate;
                }
            }
            centres.push_back(point(samples, best));
            closest = nearest(closest, centres.back());
        }
        return centres;
    }

private:
    std::vector<double> nearest(std::vector<double> closest, const ColorPoint &centre) const
    {
        for (std::size_t i = 0; i < samples.size(); ++i)
            closest[i] = std::min(closest[i], squared_distance(point(samples, i), centre));
        return closest;
    }

    double total(const std::vector<double> &closest) const
    {
        double sum = 0.0;
        for (std::size_t i = 0; i < samples.size(); ++i)
            sum += samples.counts[i] * closest[i];
        return sum;
    }

    // The first sample whose running weight passes a uniform fraction of the whole, the fraction
    // made of the engine's top 53 bits; the last sample when none does.
    std::size_t draw(const std::vector<double> &closest, std::mt19937_64 &engine) const
    {
        const double target = double(engine() >> 11) * 0x1.0p-53 * total(closest);
        double running = 0.0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            running += samples.counts[i] * closest[i];
            if (running > target)
                return i;
        }
        return samples.size() - 1;
    }

    const ColorSamples &samples;
};

enum class Start {
    seeded, // greedy k-means++
    crowded, // every centre on the same sample
    nudged_midpoints, // between neighbouring lattice colours, off by far less than a float's step
};

std::vector<ColorPoint> start_centres(Start start, KMeansSeeding &seeding,
                                      const ColorSamples &samples, int n_clusters, int run,
                                      std::mt19937_64 &engine)
{
    switch (start) {
    case Start::seeded:
        return seeding.centres(n_clusters, engine);
    case Start::crowded:
        return std::vector<ColorPoint>(n_clusters, point(samples, std::size_t(run)));
    case Start::nudged_midpoints:
        break;
    }
    std::vector<ColorPoint> centres;
    for (int k = 0; k < n_clusters; ++k) {
        const double nudge = (k % 2 == 0 ? 1 : -1) * (run + 1) * 1e-9;
        centres.push_back({ 25.5 + 51 * (k % 5) + nudge, 25.5 + 51 * ((k / 5 + run) % 5) - nudge,
                            42.5 + 85 * (k % 3) + nudge });
    }
    return centres;
}

// A run of the bounded iterations with its labels, as the whole call gives the winner's.
KMeansResult run_with_labels(BoundedLloyd &iterations, const std::vector<ColorPoint> &centres,
                             int max_iterations, double tolerance)
{
    KMeansResult result = iterations.run(centres, max_iterations, tolerance);
    iterations.copy_labels(result.labels);
    return result;
}

ColorSamples photo_samples(QSize size)
{
    return distinct_colors(fixtures::photo_like_image(size).convertToFormat(QImage::Format_RGB32));
}

} // namespace

Q_DECLARE_METATYPE(ColorSamples)
Q_DECLARE_METATYPE(Start)

class TestKMeans : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void finds_separated_groups();
    void weights_stand_for_repeated_points();
    void labels_name_the_nearest_centre();
    void keeps_empty_clusters_when_colours_run_out();
    void seeding_matches_plain_seeding_data();
    void seeding_matches_plain_seeding();
    void bounded_iterations_match_plain_ones_data();
    void bounded_iterations_match_plain_ones();
    void parallel_runs_match_runs_in_sequence();
    void work_arrays_kept_from_larger_samples_change_nothing();
    void rejects_unusable_input_data();
    void rejects_unusable_input();
    void ten_samples_make_ten_clusters_even_as_two_colours();
};

// A build of the clustering for one instruction set runs only where the processor has it.
void TestKMeans::initTestCase()
{
#ifdef REQUIRED_CPU_FEATURE
    if (!__builtin_cpu_supports(REQUIRED_CPU_FEATURE))
        QSKIP("the processor lacks " REQUIRED_CPU_FEATURE);
#endif
}

void TestKMeans::finds_separated_groups()
{
    const std::vector<Blob> groups{ { { 10, 10, 10 }, 40 },
                                    { { 200, 30, 30 }, 25 },
                                    { { 30, 200, 60 }, 15 },
                                    { { 40, 40, 220 }, 20 } };
    const KMeansResult result = kmeans(blobs(groups), { 4, 10, 42, 300 });

    // Each group ends in a cluster of its own, centred on its mean.
    std::size_t first = 0;
    for (const Blob &blob : groups) {
        const int label = result.labels[first];
        for (std::size_t i = first; i < first + blob.size; ++i)
            QCOMPARE(result.labels[i], label);
        const ColorPoint centre{ double(blob.centre.red), double(blob.centre.green),
                                 double(blob.centre.blue) };
        QVERIFY(squared_distance(result.centres[label], centre) < 4.0);
        first += blob.size;
    }
    std::vector<int> distinct = result.labels;
    std::sort(distinct.begin(), distinct.end());
    QCOMPARE(std::unique(distinct.begin(), distinct.end()) - distinct.begin(), 4);
    QVERIFY(result.iterations >= 10); // at least one iteration per run
}

void TestKMeans::weights_stand_for_repeated_points()
{
    const std::vector<RgbColor> distinct{ { 0, 0, 0 },     { 10, 0, 0 },     { 0, 12, 0 },
                                          { 90, 90, 90 },  { 100, 95, 80 },  { 250, 3, 7 },
                                          { 240, 10, 0 },  { 5, 250, 250 },  { 128, 128, 0 },
                                          { 60, 200, 20 }, { 200, 200, 200 } };
    const std::vector<std::uint32_t> counts{ 5, 1, 3, 7, 2, 4, 4, 1, 6, 2, 3 };
    ColorSamples weighted;
    std::vector<RgbColor> repeated;
    for (std::size_t i = 0; i < distinct.size(); ++i) {
        add(weighted, distinct[i], counts[i]);
        repeated.insert(repeated.end(), counts[i], distinct[i]);
    }

    const KMeansSettings settings{ 5, 10, 42, 300 };
    const KMeansResult by_count = kmeans(weighted, settings);
    const KMeansResult expanded = kmeans(unit_samples(repeated), settings);

    // Whole numbers keep every sum exact, so both forms must agree exactly.
    QCOMPARE(by_count.inertia, expanded.inertia);
    QCOMPARE(by_count.centres, expanded.centres);
    std::size_t first = 0;
    for (std::size_t i = 0; i < distinct.size(); ++i) {
        QCOMPARE(expanded.labels[first], by_count.labels[i]);
        first += counts[i];
    }
}

void TestKMeans::labels_name_the_nearest_centre()
{
    const ColorSamples samples = scattered(300);
    const KMeansResult result = kmeans(samples, { 10, 3, 42, 300 });

    double inertia = 0.0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double own = squared_distance(point(samples, i), result.centres[result.labels[i]]);
        for (int k = 0; k < 10; ++k) {
            const double other = squared_distance(point(samples, i), result.centres[k]);
            QVERIFY(own < other || (own == other && result.labels[i] <= k));
        }
        inertia += own;
    }
    QCOMPARE(result.inertia, inertia);
}

void TestKMeans::keeps_empty_clusters_when_colours_run_out()
{
    ColorSamples samples;
    samples.add(255, 0, 0, 50);
    samples.add(0, 0, 255, 30);
    samples.add(0, 255, 0, 20);
    const KMeansResult result = kmeans(samples, { 10, 10, 42, 300 });

    QCOMPARE(result.centres.size(), std::size_t(10));
    QCOMPARE(result.inertia, 0.0);
    for (std::size_t i = 0; i < samples.size(); ++i)
        QCOMPARE(result.centres[result.labels[i]], point(samples, i));
    // The spare centres sit on colours of the data, so every centre is a real colour.
    for (const ColorPoint &centre : result.centres) {
        bool on_a_colour = false;
        for (std::size_t i = 0; i < samples.size(); ++i)
            on_a_colour = on_a_colour || centre == point(samples, i);
        QVERIFY(on_a_colour);
    }
}

void TestKMeans::seeding_matches_plain_seeding_data()
{
    QTest::addColumn<ColorSamples>("samples");
    QTest::addColumn<int>("n_clusters");

    QTest::newRow("photo, 10 clusters") << photo_samples({ 150, 100 }) << 10;
    // Two candidates for each centre, and five: fewer than one group of candidates, and more.
    QTest::newRow("scattered, 2 clusters") << scattered(700) << 2;
    QTest::newRow("scattered, 25 clusters") << scattered(2000) << 25;
    // Once every colour is a centre, nothing is left to draw by distance.
    QTest::newRow("fewer colours than clusters") << scattered(6) << 10;
}

void TestKMeans::seeding_matches_plain_seeding()
{
    QFETCH(ColorSamples, samples);
    QFETCH(int, n_clusters);

    std::mt19937_64 plain_engine(42);
    std::mt19937_64 engine(42);
    // One seeding for every run, as each thread of the clustering keeps its own.
    KMeansSeeding seeding(samples);
    for (int run = 0; run < 5; ++run)
        QCOMPARE(seeding.centres(n_clusters, engine),
                 PlainSeeding(samples).run(n_clusters, plain_engine));
}

void TestKMeans::bounded_iterations_match_plain_ones_data()
{
    QTest::addColumn<ColorSamples>("samples");
    QTest::addColumn<int>("n_clusters");
    QTest::addColumn<Start>("start");

    QTest::newRow("photo, 10 clusters") << photo_samples({ 150, 100 }) << 10 << Start::seeded;
    QTest::newRow("photo, 2 clusters") << photo_samples({ 60, 40 }) << 2 << Start::seeded;
    QTest::newRow("scattered, 10 clusters") << scattered(2000) << 10 << Start::seeded;
    // As many clusters as one vector of lanes holds, and more: then the screening looks each
    // sample's cluster up one at a time.
    QTest::newRow("scattered, 16 clusters") << scattered(2000) << 16 << Start::seeded;
    QTest::newRow("scattered, 20 clusters") << scattered(2000) << 20 << Start::seeded;
    QTest::newRow("one cluster") << scattered(500) << 1 << Start::seeded;
    // Samples on a lattice sit at equal distances from many centres: every tie must go the
    // same way.
    ColorSamples lattice;
    for (int r = 0; r < 256; r += 51)
        for (int g = 0; g < 256; g += 51)
            for (int b = 0; b < 256; b += 85)
                lattice.add(r, g, b, std::uint32_t(1 + (r + g + b) % 3));
    QTest::newRow("lattice, ties") << lattice << 8 << Start::seeded;
    // Centres a hair's breadth from the midpoints between lattice colours: distances that differ
    // far below what single precision can tell apart must still go to the nearer centre.
    QTest::newRow("lattice, near ties") << lattice << 8 << Start::nudged_midpoints;
    // Clusters left empty take the farthest samples, over and over.
    QTest::newRow("crowded start") << scattered(1000) << 10 << Start::crowded;
    QTest::newRow("fewer colours than clusters") << scattered(6) << 10 << Start::crowded;
    QTest::newRow("fewer colours than clusters, seeded") << scattered(6) << 10 << Start::seeded;
}

void TestKMeans::bounded_iterations_match_plain_ones()
{
    QFETCH(ColorSamples, samples);
    QFETCH(int, n_clusters);
    QFETCH(Start, start);

    const double tolerance = convergence_tolerance(samples);
    std::mt19937_64 engine(42);
    // One set of work arrays for every run, as each thread of the clustering keeps its own.
    KMeansSeeding seeding(samples);
    BoundedLloyd iterations(samples, std::size_t(n_clusters));
    const auto same = [](const KMeansResult &bounded, const KMeansResult &plain) {
        QCOMPARE(bounded.labels, plain.labels);
        QCOMPARE(bounded.centres, plain.centres); // bit for bit
        QCOMPARE(bounded.iterations, plain.iterations);
        QCOMPARE(bounded.inertia, plain.inertia);
    };
    for (int run = 0; run < 5; ++run) {
        const std::vector<ColorPoint> centres =
                start_centres(start, seeding, samples, n_clusters, run, engine);
        for (const int max_iterations : { 1, 3, 300 }) {
            const KMeansResult plain = PlainLloyd(samples).run(centres, max_iterations, tolerance);
            same(run_with_labels(iterations, centres, max_iterations, tolerance), plain);
            if (QTest::currentTestFailed())
                return;
        }
    }
}

void TestKMeans::parallel_runs_match_runs_in_sequence()
{
    // One engine for all runs, one run after the other: the result must be the same however the
    // runs are shared among threads.
    const ColorSamples samples = photo_samples({ 150, 120 });
    const KMeansSettings settings{ 10, 10, 42, 300 };
    std::mt19937_64 engine(settings.seed);
    KMeansResult best;
    best.inertia = std::numeric_limits<double>::infinity();
    int iterations = 0;
    const double tolerance = convergence_tolerance(samples);
    for (int run = 0; run < settings.n_init; ++run) {
        const std::vector<ColorPoint> start =
                KMeansSeeding(samples).centres(settings.n_clusters, engine);
        BoundedLloyd bounded(samples, start.size());
        const KMeansResult result =
                run_with_labels(bounded, start, settings.max_iterations, tolerance);
        iterations += result.iterations;
        if (result.inertia < best.inertia)
            best = result;
    }

    // A thread a core, one thread (a caller's that clusters several pictures at once), and more
    // threads than this machine has cores.
    for (const unsigned threads : { 0u, 1u, 3u }) {
        KMeansSettings limited = settings;
        limited.max_threads = threads;
        const KMeansResult parallel = kmeans(samples, limited);
        QCOMPARE(parallel.labels, best.labels);
        QCOMPARE(parallel.centres, best.centres);
        QCOMPARE(parallel.inertia, best.inertia);
        QCOMPARE(parallel.iterations, iterations);
    }
}

void TestKMeans::work_arrays_kept_from_larger_samples_change_nothing()
{
    const ColorSamples large = photo_samples({ 150, 120 });
    const ColorSamples small = scattered(700);
    const int n_clusters = 10;
    std::mt19937_64 engine(42);
    const std::vector<ColorPoint> start = KMeansSeeding(small).centres(n_clusters, engine);
    const double tolerance = convergence_tolerance(small);
    BoundedLloyd fresh_iterations(small, n_clusters);
    const KMeansResult fresh = run_with_labels(fresh_iterations, start, 300, tolerance);

    // One iteration from a crowded start leaves many samples unsettled: their flags and bounds
    // stay in the arrays for the next samples to trip over.
    KMeansSeeding seeding(large);
    std::mt19937_64 large_engine(7);
    seeding.centres(n_clusters + 6, large_engine);
    BoundedLloyd iterations(large, std::size_t(n_clusters) + 6);
    iterations.run(std::vector<ColorPoint>(n_clusters + 6, point(large, 0)), 1,
                   convergence_tolerance(large));
    seeding.prepare(small);
    iterations.prepare(small, n_clusters);
    std::mt19937_64 same_engine(42);
    QCOMPARE(seeding.centres(n_clusters, same_engine), start);
    const KMeansResult reused = run_with_labels(iterations, start, 300, tolerance);
    QCOMPARE(reused.labels, fresh.labels);
    QCOMPARE(reused.centres, fresh.centres);
    QCOMPARE(reused.iterations, fresh.iterations);

    // The same through the whole call, whose threads keep their work arrays between calls.
    const KMeansResult first = kmeans(small, { n_clusters, 10, 42, 300 });
    kmeans(large, { n_clusters + 6, 10, 42, 300 });
    const KMeansResult again = kmeans(small, { n_clusters, 10, 42, 300 });
    QCOMPARE(again.labels, first.labels);
    QCOMPARE(again.centres, first.centres);
}

void TestKMeans::rejects_unusable_input_data()
{
    QTest::addColumn<ColorSamples>("samples");
    QTest::addColumn<int>("n_clusters");

    ColorSamples two_colors;
    two_colors.add(1, 2, 3, 4);
    two_colors.add(4, 5, 6, 5);
    QTest::newRow("fewer samples than clusters") << two_colors << 10;
    QTest::newRow("no samples") << ColorSamples() << 1;
    ColorSamples fractional = two_colors;
    fractional.red[0] = 0.5;
    QTest::newRow("fractional component") << fractional << 2;
    ColorSamples too_many = two_colors;
    too_many.counts = { ColorSamples::max_total_count, 1.0 };
    QTest::newRow("more than 2^32 samples") << too_many << 2;
    ColorSamples mismatched = two_colors;
    mismatched.blue.pop_back();
    QTest::newRow("a component missing") << mismatched << 2;
}

void TestKMeans::rejects_unusable_input()
{
    QFETCH(ColorSamples, samples);
    QFETCH(int, n_clusters);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, kmeans(samples, { n_clusters, 10, 42, 300 }));
}

void TestKMeans::ten_samples_make_ten_clusters_even_as_two_colours()
{
    ColorSamples two_colors;
    two_colors.add(1, 2, 3, 5);
    two_colors.add(4, 5, 6, 5);
    QCOMPARE(kmeans(two_colors, { 10, 10, 42, 300 }).centres.size(), std::size_t(10));
}

QTEST_GUILESS_MAIN(TestKMeans)
#include "tst_kmeans.moc"
