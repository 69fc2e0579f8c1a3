#pragma once
// The one error type of the launcher: a root cause plus contexts added on the
// way up, newest outermost. No windows.h here: the core builds errors too.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

class LauncherError {
public:
    // A launcher message as the root cause.
    static LauncherError message(std::string text);
    // An operating-system error whose text is already rendered
    // ("{message} (os error {code})"); see os_error() in the platform layer.
    static LauncherError os(std::uint32_t code, std::string text);

    // Adds a context outside everything present (the newest is outermost).
    LauncherError& context(std::string text);
    LauncherError with_context(std::string text) &&;
    // Adds an underlying cause inside the root (innermost): an inner error
    // kept as its own texts instead of flattened into the root's.
    LauncherError& cause(std::string text);

    // Outermost first, root (and its underlying causes) last.
    const std::vector<std::string>& chain() const { return elements_; }
    // The OS code of the root cause, when it is an operating-system error.
    std::optional<std::uint32_t> os_code() const { return os_code_; }

    bool operator==(const LauncherError&) const = default;

private:
    std::vector<std::string> elements_;
    std::optional<std::uint32_t> os_code_;
};

template <typename T>
using Result = std::expected<T, LauncherError>;
using Status = std::expected<void, LauncherError>;

// The one-line form: outermost, then ": " and each inner text, the root last.
std::string render_error_chain(const LauncherError& error);
