/*
 * Builds the chain of texts behind a LauncherError: the root message comes first, contexts are
 * inserted at the front as the error rises, and causes are appended at the back.
 * render_error_chain joins them with ": ".
 */
#include "conventions/launcher_error.hpp"

LauncherError LauncherError::message(std::string text) {
    LauncherError e;
    e.elements_.push_back(std::move(text));
    return e;
}

LauncherError LauncherError::os(std::uint32_t code, std::string text) {
    LauncherError e = message(std::move(text));
    e.os_code_ = code;
    return e;
}

LauncherError& LauncherError::context(std::string text) {
    // Inserting at the front puts the newest context first: "read" followed by context("load")
    // renders as "load: read".
    elements_.insert(elements_.begin(), std::move(text));
    return *this;
}

// For rvalues, so that an error being returned can take a context in the same expression.
LauncherError LauncherError::with_context(std::string text) && {
    context(std::move(text));
    return std::move(*this);
}

LauncherError& LauncherError::cause(std::string text) {
    elements_.push_back(std::move(text));
    return *this;
}

std::string render_error_chain(const LauncherError& error) {
    std::string out;
    const auto& chain = error.chain();
    for (std::size_t i = 0; i < chain.size(); ++i) {
        if (i > 0) out += ": ";
        out += chain[i];
    }
    return out;
}
