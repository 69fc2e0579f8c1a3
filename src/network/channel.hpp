#pragma once
// A small unbounded channel: many senders, one receiver. Both ends share the
// state, so a sender that outlives the receiver (a detached probe worker that
// is still connecting) stays safe; its message is then dropped.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <utility>

enum class ReceiveError { Timeout, Disconnected };

template <typename T>
class Channel {
    struct State {
        std::mutex mutex;
        std::condition_variable ready;
        std::deque<T> queue;
        int senders = 0;
        bool receiver_alive = true;
    };

public:
    class Sender {
    public:
        Sender() = default;
        explicit Sender(std::shared_ptr<State> state) : state_(std::move(state)) { attach(); }
        Sender(const Sender& o) : state_(o.state_) { attach(); }
        Sender(Sender&& o) noexcept : state_(std::move(o.state_)) {}
        Sender& operator=(Sender o) noexcept {
            std::swap(state_, o.state_);
            return *this;
        }
        ~Sender() { reset(); }

        // False when the receiver is gone; the message is dropped.
        bool send(T message) const {
            if (!state_) return false;
            std::lock_guard lock(state_->mutex);
            if (!state_->receiver_alive) return false;
            state_->queue.push_back(std::move(message));
            state_->ready.notify_one();
            return true;
        }
        void reset() {
            if (!state_) return;
            {
                std::lock_guard lock(state_->mutex);
                if (--state_->senders == 0) state_->ready.notify_all();
            }
            state_.reset();
        }

    private:
        void attach() {
            if (!state_) return;
            std::lock_guard lock(state_->mutex);
            ++state_->senders;
        }
        std::shared_ptr<State> state_;
    };

    class Receiver {
    public:
        explicit Receiver(std::shared_ptr<State> state) : state_(std::move(state)) {}
        Receiver(Receiver&&) noexcept = default;
        Receiver(const Receiver&) = delete;
        Receiver& operator=(const Receiver&) = delete;
        ~Receiver() {
            if (!state_) return;
            std::lock_guard lock(state_->mutex);
            state_->receiver_alive = false;
            state_->queue.clear();
        }

        // The next message; Timeout at the deadline, Disconnected once the
        // queue is empty and no sender is left.
        std::expected<T, ReceiveError> receive_until(std::chrono::steady_clock::time_point deadline) {
            std::unique_lock lock(state_->mutex);
            for (;;) {
                if (!state_->queue.empty()) {
                    T message = std::move(state_->queue.front());
                    state_->queue.pop_front();
                    return message;
                }
                if (state_->senders == 0) return std::unexpected(ReceiveError::Disconnected);
                if (state_->ready.wait_until(lock, deadline) == std::cv_status::timeout && state_->queue.empty()) {
                    return std::unexpected(ReceiveError::Timeout);
                }
            }
        }

    private:
        std::shared_ptr<State> state_;
    };

    static std::pair<Sender, Receiver> open() {
        auto state = std::make_shared<State>();
        return {Sender(state), Receiver(state)};
    }
};
