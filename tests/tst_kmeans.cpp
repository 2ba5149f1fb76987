#include "kmeans.h"

#include <QTest>

#include <algorithm>
#include <stdexcept>

namespace {

struct Blob
{
    ColorPoint centre;
    int size;
};

// Points in tight, well-separated groups around the given centres.
std::vector<ColorPoint> blobs(const std::vector<Blob> &groups)
{
    std::vector<ColorPoint> points;
    for (const Blob &blob : groups)
        for (int i = 0; i < blob.size; ++i)
            points.push_back({ blob.centre[0] + i % 3, blob.centre[1] + i % 2, blob.centre[2] });
    return points;
}

std::vector<double> unit_weights(std::size_t n)
{
    return std::vector<double>(n, 1.0);
}

double squared_distance(const ColorPoint &a, const ColorPoint &b)
{
    return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1])
            + (a[2] - b[2]) * (a[2] - b[2]);
}

} // namespace

class TestKMeans : public QObject
{
    Q_OBJECT

private slots:
    void finds_separated_groups();
    void weights_stand_for_repeated_points();
    void labels_name_the_nearest_centre();
    void keeps_empty_clusters_when_colours_run_out();
    void same_input_gives_same_result();
    void rejects_fewer_samples_than_clusters();
};

void TestKMeans::finds_separated_groups()
{
    const std::vector<Blob> groups{ { { 10, 10, 10 }, 40 },
                                    { { 200, 30, 30 }, 25 },
                                    { { 30, 200, 60 }, 15 },
                                    { { 40, 40, 220 }, 20 } };
    const std::vector<ColorPoint> points = blobs(groups);
    const KMeansResult result = kmeans(points, unit_weights(points.size()), { 4, 10, 42, 300 });

    // Each group ends in a cluster of its own, centred on its mean.
    std::size_t first = 0;
    for (const Blob &blob : groups) {
        const int label = result.labels[first];
        for (std::size_t i = first; i < first + blob.size; ++i)
            QCOMPARE(result.labels[i], label);
        QVERIFY(squared_distance(result.centres[label], blob.centre) < 4.0);
        first += blob.size;
    }
    std::vector<int> distinct = result.labels;
    std::sort(distinct.begin(), distinct.end());
    QCOMPARE(std::unique(distinct.begin(), distinct.end()) - distinct.begin(), 4);
    QVERIFY(result.iterations >= 10); // at least one iteration per run
}

void TestKMeans::weights_stand_for_repeated_points()
{
    // Integer coordinates and weights keep every sum exact, so both forms must agree exactly.
    const std::vector<ColorPoint> distinct{ { 0, 0, 0 },     { 10, 0, 0 },     { 0, 12, 0 },
                                            { 90, 90, 90 },  { 100, 95, 80 },  { 250, 3, 7 },
                                            { 240, 10, 0 },  { 5, 250, 250 },  { 128, 128, 0 },
                                            { 60, 200, 20 }, { 200, 200, 200 } };
    const std::vector<double> weights{ 5, 1, 3, 7, 2, 4, 4, 1, 6, 2, 3 };
    std::vector<ColorPoint> repeated;
    for (std::size_t i = 0; i < distinct.size(); ++i)
        repeated.insert(repeated.end(), std::size_t(weights[i]), distinct[i]);

    const KMeansSettings settings{ 5, 10, 42, 300 };
    const KMeansResult weighted = kmeans(distinct, weights, settings);
    const KMeansResult expanded = kmeans(repeated, unit_weights(repeated.size()), settings);

    QVERIFY(qFuzzyCompare(weighted.inertia, expanded.inertia));
    QCOMPARE(weighted.centres, expanded.centres);
    std::size_t first = 0;
    for (std::size_t i = 0; i < distinct.size(); ++i) {
        QCOMPARE(expanded.labels[first], weighted.labels[i]);
        first += std::size_t(weights[i]);
    }
}

void TestKMeans::labels_name_the_nearest_centre()
{
    std::vector<ColorPoint> points;
    for (int i = 0; i < 300; ++i)
        points.push_back({ double(i * 37 % 256), double(i * 91 % 256), double(i * 13 % 256) });
    const KMeansResult result = kmeans(points, unit_weights(points.size()), { 10, 3, 42, 300 });

    double inertia = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double own = squared_distance(points[i], result.centres[result.labels[i]]);
        for (int k = 0; k < 10; ++k) {
            const double other = squared_distance(points[i], result.centres[k]);
            QVERIFY(own < other || (own == other && result.labels[i] <= k));
        }
        inertia += own;
    }
    QCOMPARE(result.inertia, inertia);
}

void TestKMeans::keeps_empty_clusters_when_colours_run_out()
{
    const std::vector<ColorPoint> points{ { 255, 0, 0 }, { 0, 0, 255 }, { 0, 255, 0 } };
    const KMeansResult result = kmeans(points, { 50, 30, 20 }, { 10, 10, 42, 300 });

    QCOMPARE(result.centres.size(), std::size_t(10));
    QCOMPARE(result.inertia, 0.0);
    for (std::size_t i = 0; i < points.size(); ++i)
        QCOMPARE(result.centres[result.labels[i]], points[i]);
    // The spare centres sit on colours of the data, so every centre is a real colour.
    for (const ColorPoint &centre : result.centres)
        QVERIFY(std::find(points.begin(), points.end(), centre) != points.end());
}

void TestKMeans::same_input_gives_same_result()
{
    std::vector<ColorPoint> points;
    for (int i = 0; i < 500; ++i)
        points.push_back({ double(i % 256), double(i * 7 % 256), double(i * 11 % 256) });
    const KMeansSettings settings{ 10, 10, 42, 300 };
    const KMeansResult first = kmeans(points, unit_weights(points.size()), settings);
    const KMeansResult second = kmeans(points, unit_weights(points.size()), settings);
    QCOMPARE(first.centres, second.centres);
    QCOMPARE(first.labels, second.labels);
    QCOMPARE(first.inertia, second.inertia);
}

void TestKMeans::rejects_fewer_samples_than_clusters()
{
    const std::vector<ColorPoint> points{ { 1, 2, 3 }, { 4, 5, 6 } };
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, kmeans(points, { 4, 5 }, { 10, 10, 42, 300 }));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, kmeans({}, {}, { 1, 10, 42, 300 }));
    // Ten samples are enough for ten clusters, even as two distinct points.
    QCOMPARE(kmeans(points, { 4, 6 }, { 10, 10, 42, 300 }).centres.size(), std::size_t(10));
}

QTEST_GUILESS_MAIN(TestKMeans)
#include "tst_kmeans.moc"
