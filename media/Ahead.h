#pragma once
// Items made on a thread of their own, a few ahead of the one who takes them: the producer runs
// on the thread and hands its items over in order; the consumer takes them in the same order and
// works on one while the next are made. Used for decoding ahead (media/FrameAhead.h) and for
// scaling ahead (encoder/ScaleAhead.h).
//
// Threads: the constructor, Next and the destructor on the consumer's thread; the producer (and
// Hand, which it calls) on the thread the constructor starts. Blocking: Next waits for the next
// item; Hand waits while `depth` items are ready. The destructor tells the producer to stop (Hand
// returns false from then on) and joins the thread, so the producer's work on its current item
// ends first. Ownership: owns the thread and the items handed over; the producer's captures are
// the owner's business (an owner that gives it its own members declares this object after them).

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace torvane {

template <class T>
class TAhead {
  public:
    // produce runs on the thread: it hands its items over with Hand and returns at its end, or
    // when Hand returns false. What it throws reaches the consumer after the items handed before.
    TAhead(std::size_t depth, std::function<void(TAhead&)> produce)
        : Depth_(depth), Produce_(std::move(produce)), Thread_([this] { Run(); }) {}

    ~TAhead() {
        {
            const std::lock_guard lock(Lock_);
            Stopping_ = true;
        }
        Changed_.notify_all();
        Thread_.join();
    }

    TAhead(const TAhead&) = delete;
    TAhead& operator=(const TAhead&) = delete;

    // On the producer's thread: hands an item over, waiting while `depth` items are ready; false
    // (the item dropped) when the consumer wants no more.
    bool Hand(T item) {
        std::unique_lock lock(Lock_);
        Changed_.wait(lock, [this] { return Ready_.size() < Depth_ || Stopping_; });
        if (Stopping_) return false;
        Ready_.push_back(std::move(item));
        lock.unlock();
        Changed_.notify_all();
        return true;
    }

    // The next item, valid until the next call; null after the last. Throws what the producer
    // threw, once the items handed before it are taken.
    T* Next() {
        std::unique_lock lock(Lock_);
        Changed_.wait(lock, [this] { return !Ready_.empty() || Ended_; });
        if (Ready_.empty()) {
            Current_ = T{};
            if (Error_) std::rethrow_exception(Error_);
            return nullptr;
        }
        Current_ = std::move(Ready_.front());
        Ready_.pop_front();
        lock.unlock();
        Changed_.notify_all();
        return &Current_;
    }

  private:
    void Run() {
        std::exception_ptr error;
        try {
            Produce_(*this);
        } catch (...) {
            error = std::current_exception();
        }
        {
            const std::lock_guard lock(Lock_);
            Error_ = error;
            Ended_ = true;
        }
        Changed_.notify_all();
    }

    const std::size_t Depth_;
    const std::function<void(TAhead&)> Produce_;
    std::mutex Lock_;
    std::condition_variable Changed_;
    std::deque<T> Ready_;       // under Lock_
    bool Ended_ = false;        // under Lock_: the producer returned or threw
    bool Stopping_ = false;     // under Lock_: the consumer wants no more
    std::exception_ptr Error_;  // under Lock_: what the producer threw
    T Current_{};               // the consumer's item
    std::thread Thread_;
};

}  // namespace torvane
