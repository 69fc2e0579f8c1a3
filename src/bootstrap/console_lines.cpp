/*
 * Builds each console line in full before handing it to write_stderr in a single call.
 */
#include "bootstrap/console_lines.hpp"

#include "bootstrap/app_descriptor.hpp"
#include "platform/console.hpp"

std::string app_tag() { return "[" + std::string(kApp.display_name) + "]"; }

void write_console(std::string_view text) { write_stderr(text); }

void print_tagged(std::string_view message) {
    std::string line = app_tag();
    line += ' ';
    line += message;
    line += '\n';
    write_console(line);
}

void print_plain(std::string_view message) {
    std::string line(message);
    line += '\n';
    write_console(line);
}
