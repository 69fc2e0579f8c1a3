#pragma once
// A scripted stand-in for process starts: records every child, answers from
// a queue of results (exit codes or errors), 0 when the queue is empty. Its
// runner goes into the run's effects in place of the real process start.
#include <deque>
#include <functional>
#include <vector>

#include "storage/child_runner.hpp"

class FakeChildren {
public:
    FakeChildren() = default;
    FakeChildren(const FakeChildren&) = delete;
    FakeChildren& operator=(const FakeChildren&) = delete;

    ChildRunner runner() {
        return [this](const ChildProcess& child) -> Result<std::uint32_t> {
            started.push_back(child);
            if (on_start) on_start(child);
            if (results.empty()) return 0u;
            auto next = results.front();
            results.pop_front();
            return next;
        };
    }

    std::vector<ChildProcess> started;
    std::deque<Result<std::uint32_t>> results;
    std::function<void(const ChildProcess&)> on_start;
};
