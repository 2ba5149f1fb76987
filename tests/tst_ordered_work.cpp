#include "ordered_work.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

// Counts the items in work at once, and the furthest one started.
struct Watch
{
    std::atomic<int> running{ 0 };
    std::atomic<int> most_running{ 0 };
    std::atomic<std::size_t> furthest{ 0 };

    void started(std::size_t item)
    {
        const int now = ++running;
        int most = most_running;
        while (now > most && !most_running.compare_exchange_weak(most, now)) { }
        std::size_t far = furthest;
        while (item > far && !furthest.compare_exchange_weak(far, item)) { }
    }
};

} // namespace

// The pool that reads the command line's files: results in the order of the items whatever
// order they finish in, failures in their turn, and no more in hand than it promises.
class TestOrderedWork : public QObject
{
    Q_OBJECT

private slots:
    void hands_out_in_order_data();
    void hands_out_in_order();
    void throws_in_turn();
    void stops_after_the_items_in_hand();
    void one_thread_is_the_callers();
};

void TestOrderedWork::hands_out_in_order_data()
{
    QTest::addColumn<unsigned>("threads");
    QTest::addColumn<int>("count");
    QTest::newRow("one thread") << 1u << 12;
    QTest::newRow("four threads") << 4u << 40;
    QTest::newRow("more threads than items") << 8u << 3;
    QTest::newRow("no items") << 4u << 0;
}

void TestOrderedWork::hands_out_in_order()
{
    QFETCH(unsigned, threads);
    QFETCH(int, count);

    Watch watch;
    // The earlier items take longest, so the later ones are done first.
    OrderedWork<int> work(
            [&](std::size_t item) {
                watch.started(item);
                std::this_thread::sleep_for(std::chrono::milliseconds((count - int(item)) % 5));
                --watch.running;
                return int(item) * 10;
            },
            std::size_t(count), threads);
    for (int expected = 0; expected < count; ++expected) {
        const std::optional<int> result = work.next();
        QVERIFY(result);
        QCOMPARE(*result, expected * 10);
    }
    QVERIFY(!work.next());
    QVERIFY(watch.most_running <= int(threads));
}

void TestOrderedWork::throws_in_turn()
{
    OrderedWork<int> work(
            [](std::size_t item) {
                if (item == 2)
                    throw std::runtime_error("item 2");
                return int(item);
            },
            5, 3);
    QCOMPARE(work.next(), std::optional(0));
    QCOMPARE(work.next(), std::optional(1));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, work.next());
    QCOMPARE(work.next(), std::optional(3));
    QCOMPARE(work.next(), std::optional(4));
    QVERIFY(!work.next());
}

// A reader that went away after the first result: the threads run at most two items a thread
// ahead of it, and the pool ends without the rest.
void TestOrderedWork::stops_after_the_items_in_hand()
{
    constexpr unsigned threads = 2;
    Watch watch;
    std::atomic<int> done{ 0 };
    {
        OrderedWork<int> work(
                [&](std::size_t item) {
                    watch.started(item);
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    --watch.running;
                    ++done;
                    return int(item);
                },
                1000, threads);
        QCOMPARE(work.next(), std::optional(0));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        QVERIFY(watch.furthest <= 2 * threads);
    }
    QVERIFY(done <= int(2 * threads) + 1);
}

void TestOrderedWork::one_thread_is_the_callers()
{
    const std::thread::id caller = std::this_thread::get_id();
    OrderedWork<bool> work([&](std::size_t) { return std::this_thread::get_id() == caller; }, 3, 1);
    while (const std::optional<bool> on_caller = work.next())
        QVERIFY(*on_caller);
}

QTEST_APPLESS_MAIN(TestOrderedWork)
#include "tst_ordered_work.moc"
