/*
 * Reader threads, at most one per path, claim paths in order, read each whole file with the lock
 * released and park the result in its slot; take waits for slot i, empties it, records consumed_
 * and wakes the readers. Without readers, take reads the file itself.
 */
#include "bootstrap/read_ahead.hpp"

#include <system_error>

#include "platform/files.hpp"

ReadAhead::ReadAhead(std::vector<std::wstring> paths, unsigned threads, std::size_t window)
    : paths_(std::move(paths)), slots_(paths_.size()), window_(window ? window : 1) {
    // A thread that cannot be started just means fewer readers (none: the
    // consumer reads for itself).
    try {
        for (unsigned t = 0; t < threads && t < paths_.size(); ++t) readers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
    }
}

ReadAhead::~ReadAhead() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    for (auto& reader : readers_) reader.join();
}

void ReadAhead::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // Claims stay within window of the consumer: with window 2 and nothing taken, paths 0 and
        // 1 are claimed, and path 2 waits until take(0) sets consumed_ to 1.
        changed_.wait(lock, [this] { return stop_ || next_ >= paths_.size() || next_ < consumed_ + window_; });
        if (stop_ || next_ >= paths_.size()) return;
        std::size_t i = next_++;
        lock.unlock();
        auto bytes = read_file(paths_[i]);
        lock.lock();
        slots_[i] = std::move(bytes);
        changed_.notify_all();
    }
}

Result<std::string> ReadAhead::take(std::size_t i) {
    std::unique_lock lock(mutex_);
    if (readers_.empty()) {
        lock.unlock();
        return read_file(paths_[i]);
    }
    changed_.wait(lock, [&] { return slots_[i].has_value(); });
    Result<std::string> bytes = std::move(*slots_[i]);
    slots_[i].reset();
    // This assumes calls in order: consumed_ is set from i, not counted up.
    consumed_ = i + 1;
    changed_.notify_all();
    return bytes;
}
