// Command-line splitting and quoting: any argument vector survives
// quote-then-split unchanged, and any command line splits without harm into
// arguments that survive the same round.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "conventions/command_line.hpp"

namespace {

using Args = std::vector<std::wstring>;

// Mostly the units the rules care about, sometimes any UTF-16 unit.
wchar_t next_unit(FuzzedDataProvider& in) {
    static constexpr wchar_t kInteresting[] = {L' ', L'\t', L'"', L'\\', L'a', L'\n', L'\v', L'\x4E2D'};
    if (in.ConsumeBool()) return kInteresting[in.ConsumeIntegralInRange<std::size_t>(0, 7)];
    return static_cast<wchar_t>(in.ConsumeIntegralInRange<std::uint32_t>(1, 0xFFFF));
}

std::wstring next_text(FuzzedDataProvider& in, std::size_t max) {
    std::wstring text;
    for (std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, max); n > 0 && in.remaining_bytes() > 0; --n) {
        text += next_unit(in);
    }
    return text;
}

void expect_round_trip(const std::wstring& program, const Args& arguments) {
    Args expected = {program};
    expected.insert(expected.end(), arguments.begin(), arguments.end());
    if (split_command_line(build_command_line(program, arguments)) != expected) {
        std::fprintf(stderr, "property failed: split(quote(args)) != args\n");
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    // A program path: no quotes (paths cannot hold them), not empty.
    std::wstring program = L"C:\\Program Files\\" + next_text(in, 8);
    std::erase(program, L'"');

    Args arguments;
    for (std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, 6); n > 0; --n) arguments.push_back(next_text(in, 24));
    expect_round_trip(program, arguments);

    std::wstring line = next_text(in, 4096);
    Args split = split_command_line(line);
    if (line.empty() != split.empty()) {
        std::fprintf(stderr, "property failed: a line split into nothing, or nothing into something\n");
        std::abort();
    }
    if (!split.empty()) expect_round_trip(program, Args(split.begin() + 1, split.end()));
    return 0;
}
