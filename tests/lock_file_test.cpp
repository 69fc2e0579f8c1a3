/*
 * Runs lock_has_requirements over a table of texts and the answer each must give, under a trace of
 * the case name so a failure says which text broke. Blank, comment-only, option and lone --hash
 * lines name nothing. A trailing backslash joins the next line to a requirement or an option, but
 * never to a comment: "--no-binary \\" followed by "x" stays one option, while "# note \\" leaves
 * the line after it to stand on its own.
 */
#include <gtest/gtest.h>

#include <string>

#include "conventions/lock_file.hpp"

namespace {

// The launcher's one question of a lock, read as the configure check reads
// it (scripts/configure/check_lock.py): a sync runs only when it names something.
TEST(LockFileTest, NamesARequirementOrNot) {
    struct Case {
        const char* name;
        std::string text;
        // True when the text names at least one requirement.
        bool requirements;
    };
    // A full-length sha256 hash option, appended after names and also tried alone, where it counts
    // as no requirement.
    const std::string hash = "--hash=sha256:0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    const Case cases[] = {
        {"empty", "", false},
        {"blank lines and white space", "\n  \r\n\t\n", false},
        {"comments only", "# uv export --format requirements.txt\n   # indented\n", false},
        {"BOM and a comment", "\xEF\xBB\xBF# nothing\r\n", false},
        {"a lone --hash line", hash + "\n", false},
        {"an option", "--only-binary :all:\n", false},
        {"a comment ending in a backslash does not continue", "# note \\\nidna==3.10 " + hash + "\n", true},
        {"a commented requirement continued", "# idna==3.10 \\\n    " + hash + "\n", false},
        {"one requirement", "idna==3.10 " + hash, true},
        {"BOM then a requirement", "\xEF\xBB\xBFidna==3.10 " + hash + "\r\n", true},
        {"continued, CRLF", "idna==3.10 \\\r\n    " + hash + " \\\r\n    " + hash + "\r\n", true},
        {"continued into the end of the text", "idna==3.10 \\", true},
        {"a continuation line that is a comment", "idna==3.10 \\\n# c\n    " + hash + "\n", true},
        {"after options and comments", "--no-binary x\n# c\nrequests[socks]==2.32.3 ; python_version >= '3.9' " +
                                           hash + "\n", true},
        {"an option continued onto a name still is one option", "--no-binary \\\nx\n", false},
        {"a '#' inside a word is no comment", "pkg#x\n", true},
        // ASCII white space only, as the configure check reads it.
        {"an ideographic space is no blank", "\xE3\x80\x80\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lock_has_requirements(c.text), c.requirements);
    }
}

}  // namespace
