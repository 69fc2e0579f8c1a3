#pragma once
// Whole-file reads in a fixed order, done by helper threads a few files ahead
// of the consumer, so that opening and reading overlap the work on the
// previous file. At most `window` files are held at once.
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/launcher_error.hpp"

class ReadAhead {
public:
    ReadAhead(std::vector<std::wstring> paths, unsigned threads, std::size_t window);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The bytes (or the read error) of paths[i]; call with i = 0, 1, 2, ...
    Result<std::string> take(std::size_t i);

private:
    void work();

    std::vector<std::wstring> paths_;
    std::vector<std::optional<Result<std::string>>> slots_;
    std::size_t window_;
    std::size_t next_ = 0;      // first path no reader has claimed
    std::size_t consumed_ = 0;  // paths handed to the consumer
    bool stop_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::thread> readers_;
};
