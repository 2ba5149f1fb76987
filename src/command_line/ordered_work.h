#ifndef ORDERED_WORK_H
#define ORDERED_WORK_H

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

// work(0) … work(count - 1) on a few threads at once, their results handed out in that order,
// each as soon as it and every one before it is done: a pipeline reads the first file's palette
// while the next ones are still being made. The threads run at most two items ahead of the one
// awaited for each thread, so what waits is small and what is in hand at once is one item a
// thread. With one thread (or one item) the work runs on the caller's thread, in next().
template <typename Result>
class OrderedWork
{
public:
    using Work = std::function<Result(std::size_t)>;

    OrderedWork(Work work, std::size_t count, unsigned threads)
        : work(std::move(work)), count(count), window(2 * std::size_t(std::max(threads, 1u)))
    {
        if (threads <= 1 || count <= 1)
            return;
        workers.reserve(threads);
        for (unsigned i = 0; i < threads; ++i) {
            try {
                workers.emplace_back([this] { take_items(); });
            } catch (const std::system_error &) {
                break; // no thread to be had: fewer of them, the same results
            }
        }
    }

    // The running items finish; none starts after.
    ~OrderedWork()
    {
        {
            const std::lock_guard lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        workers.clear(); // joins
    }

    OrderedWork(const OrderedWork &) = delete;
    OrderedWork &operator=(const OrderedWork &) = delete;

    // The next result in order, once it is done; empty after the last. What the work threw is
    // thrown here, in its turn.
    std::optional<Result> next()
    {
        if (workers.empty())
            return next_here();
        std::unique_lock lock(mutex);
        if (handed_out == count)
            return std::nullopt;
        changed.wait(lock, [this] { return !waiting.empty() && waiting.front().done(); });
        Slot slot = std::move(waiting.front());
        waiting.pop_front();
        ++handed_out;
        lock.unlock();
        changed.notify_all(); // room for one more item ahead
        if (slot.failure)
            std::rethrow_exception(slot.failure);
        return std::move(slot.result);
    }

private:
    struct Slot
    {
        std::optional<Result> result;
        std::exception_ptr failure;

        bool done() const { return result || failure; }
    };

    std::optional<Result> next_here()
    {
        if (handed_out == count)
            return std::nullopt;
        return work(handed_out++);
    }

    void take_items()
    {
        for (;;) {
            std::unique_lock lock(mutex);
            changed.wait(lock, [this] {
                return stopping || taken == count || taken < handed_out + window;
            });
            if (stopping || taken == count)
                return;
            const std::size_t item = taken++;
            waiting.resize(std::max(waiting.size(), item - handed_out + 1));
            lock.unlock();
            Slot slot;
            try {
                slot.result.emplace(work(item));
            } catch (...) {
                slot.failure = std::current_exception();
            }
            lock.lock();
            waiting[item - handed_out] = std::move(slot);
            lock.unlock();
            changed.notify_all();
        }
    }

    const Work work;
    const std::size_t count;
    const std::size_t window;
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t taken = 0; // items started
    std::size_t handed_out = 0; // results that next() has returned
    std::deque<Slot> waiting; // from item handed_out on, done or not
    bool stopping = false;
    std::vector<std::jthread> workers; // last: joined before the rest goes
};

#endif // ORDERED_WORK_H
