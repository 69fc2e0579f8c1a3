// The launch step built with the windowed failure notice, with real children
// (the Python stand-ins) and the message box recorded instead of shown.
#include <windows.h>

#include <gtest/gtest.h>

#include "bootstrap/application_output.hpp"
#include "bootstrap/gui_launch.hpp"
#include "conventions/paths.hpp"
#include "conventions/utf.hpp"
#include "platform/console_control.hpp"
#include "platform/files.hpp"
#include "support/fake_desktop.hpp"
#include "support/scoped_env.hpp"
#include "support/test_support.hpp"

namespace {

using Args = std::vector<std::wstring>;

// What a failing application writes: a traceback with Chinese, a few bytes
// that are no UTF-8, Windows line ends.
const std::string kTraceback =
    "Traceback (most recent call last):\r\n"
    "  File \"D:\\\xe5\xba\x94\xe7\x94\xa8\\quorrel_app\\__main__.py\", line 3, in <module>\r\n"
    "    import \xe7\x95\x8c\xe9\x9d\xa2\r\n"
    "ModuleNotFoundError: No module named '\xe7\x95\x8c\xe9\x9d\xa2'\r\n"
    "bad bytes: \xff\xfe \xe7\x95 end\r\n";
// The same as the box shows it.
const std::string kTracebackShown =
    "Traceback (most recent call last):\n"
    "  File \"D:\\应用\\quorrel_app\\__main__.py\", line 3, in <module>\n"
    "    import 界面\n"
    "ModuleNotFoundError: No module named '界面'\n"
    "bad bytes: \xef\xbf\xbd\xef\xbf\xbd \xef\xbf\xbd end";

// Builds the path of a fixture program under the build directory's tests\fixtures\standins folder.
// Nothing checks that the file exists, so a missing fixture shows up as a CopyFileW failure in
// SetUp.
std::wstring standin(const wchar_t* name) { return build_dir() + L"\\tests\\fixtures\\standins\\" + name; }

// Each test gets a fresh temporary directory with data and shared folders, a run layout derived
// from them, and two environment variables held for the fixture's lifetime. Members initialize in
// declaration order, so dir must come before data and shared, layout before managed and output,
// and said and log before the ScopedEnv members that read them.
class WindowedNoticeTest : public ::testing::Test {
protected:
    TempDir dir;
    std::wstring data = dir / L"data";
    std::wstring shared = dir / L"shared";
    RunLayout layout = make_run_layout(data, shared);
    std::wstring managed = layout.managed_python_dir + L"\\cpython-3.13.5-windows-x86_64-none";
    std::wstring said = dir / L"said.txt";
    std::wstring log = dir / L"standins.log";
    std::wstring output = layout.application_output_file;
    // Names said.txt for the child programs; SetUp fills it with kTraceback before any launch.
    ScopedEnv say{L"KESTROVA_STANDIN_SAY_FILE", said};
    // The children record here which kind of stream each of their standard handles is;
    // streams_seen reads this log.
    ScopedEnv record{L"KESTROVA_STANDIN_LOG", log};
    // One console object serves every launch of a test, handed to fake_desktop on each call.
    FakeConsole console{2};

    void SetUp() override {
        // The venv's python.exe and the managed python.exe both get the console-form child, and
        // pythonw.exe gets the windowed child, so whichever interpreter the launch picks is a
        // known program.
        ASSERT_TRUE(create_directories(parent_path(layout.venv_python)));
        ASSERT_TRUE(create_directories(managed));
        ASSERT_TRUE(CopyFileW(standin(L"python_standin.exe").c_str(), layout.venv_python.c_str(), FALSE));
        ASSERT_TRUE(CopyFileW(standin(L"python_standin.exe").c_str(), (managed + L"\\python.exe").c_str(), FALSE));
        ASSERT_TRUE(CopyFileW(standin(L"pythonw_standin.exe").c_str(), (managed + L"\\pythonw.exe").c_str(), FALSE));
        // Every child writes exactly these bytes, so the output file and captured stderr can be
        // compared with kTraceback byte for byte.
        put_file(said, kTraceback);
    }

    // The stand-in's record of its streams, then the log emptied.
    std::string streams_seen() {
        // The log is deleted after reading, so each launch in a looping test is judged only on its
        // own record.
        auto text = read_file(log);
        (void)delete_file(log);
        if (!text) return "<no record>";
        auto at = text->find("\"stdin\"");
        // Keeps the text from the "stdin" key up to the next closing brace, so a record holding
        // "stdin":"char","stdout":"disk","stderr":"disk" between braces yields exactly that. If
        // the key is missing, the whole text is returned so a failing expectation shows it.
        return at == std::string::npos ? *text : text->substr(at, text->find('}', at) - at);
    }

    // Without `boxes`, the real message box.
    Result<std::int32_t> launch(const Args& arguments, std::uint32_t exit_code, FakeErrorBoxes* boxes) {
        // The exit code travels to the child in decimal and only for this launch; 0xC0000005 goes
        // as 3221225477.
        ScopedEnv code(L"KESTROVA_STANDIN_EXIT", std::to_wstring(exit_code));
        RunEffects effects;
        effects.desktop = fake_desktop(console, boxes);
        // Only show_error_box is swapped for the real one from notice_desktop_ops; the rest of the
        // desktop stays fake.
        if (!boxes) effects.desktop.show_error_box = notice_desktop_ops().show_error_box;
        return launch_gui_with_arguments(layout, std::nullopt, arguments, effects,
                                         kWindowedFailureNotice);
    }
};

// Snapshots the three standard handles when constructed; the defaulted comparison checks all
// three, so a test can tell whether the launch put back every handle it replaced.
struct StandardHandles {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    bool operator==(const StandardHandles&) const = default;
};

// Output files are named app-output-<pid>.log. The accepted names show the match is case-sensitive
// and needs one or more digits, including the largest 32-bit value. Empty digits, trailing
// letters, extra suffixes, other extensions, a leading prefix and a minus sign are all rejected.
TEST(ApplicationOutputName, OneFilePerLauncherProcess) {
    EXPECT_EQ(application_output_name(4242), L"app-output-4242.log");
    for (const wchar_t* name : {L"app-output-1.log", L"app-output-4294967295.log"}) {
        EXPECT_TRUE(is_application_output_name(name)) << to_utf8(name);
    }
    for (const wchar_t* name : {L"app-output-.log", L"app-output-1x.log", L"app-output-1.log.tmp", L"app-output-1.txt",
                                L"APP-OUTPUT-1.LOG", L"x-app-output-1.log", L"app-output--1.log"}) {
        EXPECT_FALSE(is_application_output_name(name)) << to_utf8(name);
    }
}

TEST_F(WindowedNoticeTest, OutputGoesToTheFileAndNonZeroCodesShowTheNotice) {
    const struct {
        std::uint32_t code;
        const char* first_line;  // nothing: no box
    } cases[] = {{1, "Quorrel 异常退出（退出码 1）"}, {0xC0000005u, "Quorrel 异常退出（退出码 0xC0000005）"}, {0, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Each exit code runs both with no arguments and with gui --x, so both paths must produce
        // the same streams, file and box.
        for (const Args& arguments : {Args{}, Args{L"gui", L"--x"}}) {
            FakeErrorBoxes boxes;
            const StandardHandles before;
            // Our own handles are back before the box; another instance
            // starting meanwhile cannot remove the file it shows.
            boxes.while_shown = [&] {
                // Runs while the fake box is up: the handles must already be restored, and
                // deleting the output file must fail because it is still held open.
                EXPECT_EQ(StandardHandles(), before);
                EXPECT_FALSE(DeleteFileW(output.c_str()));
            };
            auto code = launch(arguments, c.code, &boxes);
            ASSERT_TRUE(code) << render_error_chain(code.error());
            // The result is an int32, so 0xC0000005 comes back negative; casting to uint32
            // compares it with the case's code.
            EXPECT_EQ(static_cast<std::uint32_t>(*code), c.code);
            EXPECT_EQ(StandardHandles(), before);
            // Stdin stays a character device, while stdout and stderr both point at the output
            // file.
            EXPECT_EQ(streams_seen(), "\"stdin\":\"char\",\"stdout\":\"disk\",\"stderr\":\"disk\"");
            auto written = read_file(output);
            ASSERT_TRUE(written);
            // The file keeps the child's bytes unchanged, CRLF line ends and non-UTF-8 bytes
            // included; only the box text gets the converted kTracebackShown.
            EXPECT_EQ(*written, kTraceback);
            if (!c.first_line) {
                EXPECT_TRUE(boxes.shown.empty());
                continue;
            }
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(boxes.shown[0].title, L"Quorrel");
            // The box text is the first line, a blank line, the converted traceback, a blank line,
            // then a label and the display path of the output file.
            EXPECT_EQ(to_utf8(boxes.shown[0].text), std::string(c.first_line) + "\n\n" + kTracebackShown +
                                                          "\n\n完整输出：" + display_path(output));
        }
    }
}

// With the cli argument the child writes straight to this process's stderr. For every exit code no
// box appears and no output file is created.
TEST_F(WindowedNoticeTest, ConsoleFormWritesToTheConsoleAsBeforeAndShowsNoBox) {
    for (std::uint32_t exit_code : {0u, 1u, 0xC0000005u}) {
        FakeErrorBoxes boxes;
        Result<std::int32_t> code;
        std::string seen = capture_stderr_bytes([&] { code = launch({L"cli"}, exit_code, &boxes); });
        ASSERT_TRUE(code);
        EXPECT_EQ(static_cast<std::uint32_t>(*code), exit_code);
        EXPECT_EQ(seen, kTraceback);
        EXPECT_TRUE(boxes.shown.empty());
        EXPECT_FALSE(path_exists(output));
        EXPECT_NE(streams_seen().find("\"stderr\":\"disk\""), std::string::npos);
    }
}

// At start, files named like app-output-<digits>.log are removed unless another process holds
// them. Names that fail the pattern stay, and this process's own output file from before is
// replaced by the new run's output.
TEST_F(WindowedNoticeTest, OutputsOfEarlierStartsGoUnlessStillHeld) {
    for (const wchar_t* name : {L"app-output-1.log", L"app-output-2.log", L"app-output-x.log", L"app-output-.log",
                                L"app-output-3.txt", L"other.log"}) {
        put_file(data + L"\\" + name, "earlier");
    }
    put_file(output, "this process's, from before");
    // An instance still running holds its file as the launcher does.
    HANDLE held = CreateFileW((data + L"\\app-output-2.log").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    FakeErrorBoxes boxes;
    auto code = launch({}, 0, &boxes);
    // Closed right after the launch, so the later checks and TempDir cleanup can reach the file.
    CloseHandle(held);
    ASSERT_TRUE(code);
    EXPECT_FALSE(path_exists(data + L"\\app-output-1.log"));
    for (const wchar_t* name : {L"app-output-2.log", L"app-output-x.log", L"app-output-.log", L"app-output-3.txt",
                                L"other.log"}) {
        EXPECT_EQ(read_file(data + L"\\" + name).value_or("<gone>"), "earlier") << to_utf8(name);
    }
    EXPECT_EQ(read_file(output).value_or("<gone>"), kTraceback);
}

TEST_F(WindowedNoticeTest, WithoutTheFileTheApplicationRunsOnTheNullDeviceAndTheBoxHasTheFirstLine) {
    // A directory at the output path makes opening the file fail, which forces the fallback being
    // tested.
    ASSERT_TRUE(create_directories(output));  // in the way of the file
    FakeErrorBoxes boxes;
    const StandardHandles before;
    auto code = launch({}, 3, &boxes);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 3);
    EXPECT_EQ(StandardHandles(), before);
    // With no file, all three child streams are character devices, meaning the null device. The
    // box then holds only the first line, with no traceback and no path.
    EXPECT_EQ(streams_seen(), "\"stdin\":\"char\",\"stdout\":\"char\",\"stderr\":\"char\"");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(to_utf8(boxes.shown[0].text), "Quorrel 异常退出（退出码 3）");
}

TEST_F(WindowedNoticeTest, AStartFailureShowsNoBoxAndGivesTheStreamsBack) {
    // Overwriting pythonw.exe with text makes process creation fail, so the launch returns an
    // error instead of an exit code.
    put_file(managed + L"\\pythonw.exe", "not a program");
    FakeErrorBoxes boxes;
    const StandardHandles before;
    auto code = launch({}, 0, &boxes);
    ASSERT_FALSE(code);
    // rfind with position 0 tests that the rendered chain begins with the start-failure prefix.
    EXPECT_EQ(render_error_chain(code.error()).rfind("启动 Quorrel GUI 失败: ", 0), 0u);
    EXPECT_EQ(StandardHandles(), before);
    EXPECT_TRUE(boxes.shown.empty());
}

// The real message box: user32 comes in only when a box is due. Without a
// display (these tests) the box fails at once and the code still comes back.
TEST_F(WindowedNoticeTest, User32IsLoadedOnlyForABox) {
    // If user32 is already loaded, this test cannot observe it being loaded.
    if (GetModuleHandleW(L"user32.dll")) GTEST_SKIP() << "user32 is already loaded in this test program";
    auto code = launch({}, 0, nullptr);
    ASSERT_TRUE(code);
    // Exit code 0 calls for no box, so user32 must still be absent after the launch.
    EXPECT_EQ(GetModuleHandleW(L"user32.dll"), nullptr);
    wchar_t display[8];
    // When DISPLAY is set, a real box could appear and wait for input, so the rest is skipped. A
    // value longer than the buffer still returns a nonzero size.
    if (GetEnvironmentVariableW(L"DISPLAY", display, 8) > 0) GTEST_SKIP() << "a display would show the box";
    code = launch({}, 1, nullptr);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 1);
    // Exit code 1 calls for a box, so user32 is now loaded. The box itself fails without a
    // display, yet the code still comes back.
    EXPECT_NE(GetModuleHandleW(L"user32.dll"), nullptr);
}

}  // namespace
