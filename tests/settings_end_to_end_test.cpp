// Runs the real window program on an X server, closes its window the way a window manager
// does, and checks the settings file it leaves beside itself.

#include "settings/section_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Each test starts a copy of the program as a child process and watches for its window over a
// separate client connection to the same display. Once the window is viewable, it gets a delete
// request and the child must exit with status 0. Only after that exit is the settings file read,
// so a half-written file is not mistaken for the result. The wait for the window also watches the
// child, so an early exit ends it at once. A test that needs earlier settings has to save them
// before the run.
extern char** environ;

namespace rangeconv {
namespace {

namespace fs = std::filesystem;
using testing_support::ScratchDir;
using namespace std::chrono_literals;

constexpr const char* kWindowTitle = ".dat&.out converter - v2.0";
constexpr const char* kSettingsName = "rangeconv-gui.ini";
// Applies to each wait separately: a run may spend this long on the window appearing and as long
// again on the program ending.
constexpr auto kPatience = 20s;
constexpr auto kPollStep = 50ms;

// Polls until the condition holds or patience runs out; gives whether it held.
bool pollUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
        // Tested before the deadline, so the condition is tried at least once, and a change during
        // the last sleep still counts.
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kPollStep);
    }
}

template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

// XCB replies are allocated with malloc and belong to the caller. A null reply may be wrapped too,
// since unique_ptr does not call its deleter on null.
template <typename Reply> ReplyPtr<Reply> own(Reply* reply) {
    return ReplyPtr<Reply>(reply, &std::free);
}

/// A client connection to the X server named by DISPLAY.
class XConnection {
  public:
    XConnection() : connection_(xcb_connect(nullptr, &screenNumber_)) {}
    ~XConnection() { xcb_disconnect(connection_); }
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    // xcb_connect gives a non-null connection even when it fails, so failure shows only here.
    // Check this before using root() or atom().
    bool ok() const { return xcb_connection_has_error(connection_) == 0; }
    xcb_connection_t* get() const { return connection_; }

    // Steps to the screen that DISPLAY selects: for ":0.1" screenNumber_ is 1 and the iterator
    // advances once. Needs a working connection, as the setup data is null otherwise.
    xcb_window_t root() const {
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screenNumber_ && it.rem > 0; ++i)
            xcb_screen_next(&it);
        return it.data->root;
    }

    // The 0 asks the server to create the atom if it does not exist yet, so XCB_ATOM_NONE means
    // that the request itself failed.
    xcb_atom_t atom(const char* name) const {
        auto reply = own(xcb_intern_atom_reply(
            connection_,
            xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr));
        return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }

  private:
    // Must stay declared before connection_. Members are initialised in this order, and
    // xcb_connect writes the screen number here; the other way round, the 0 would overwrite it.
    int screenNumber_ = 0;
    xcb_connection_t* connection_;
};

/// Finds and closes top-level windows by their title.
class WindowFinder {
  public:
    // Keeps a reference, so the connection must outlive the finder. The atoms are fetched once
    // here, which spares every poll two round trips.
    explicit WindowFinder(const XConnection& x)
        : x_(x), netWmName_(x.atom("_NET_WM_NAME")), utf8String_(x.atom("UTF8_STRING")) {}

    /// A viewable window with this title among the root's children and, should a window
    /// manager have reparented them, their children.
    std::optional<xcb_window_t> findViewable(const std::string& title) const {
        return search(x_.root(), title, 2);
    }

  private:
    // Depth first, testing each child before its own children. With depth 2 it goes from the root
    // to a window manager's frame and on to the window inside it. A window may vanish between two
    // requests; its replies are then null and it counts as no match.
    std::optional<xcb_window_t> search(xcb_window_t parent, const std::string& title,
                                       int depth) const {
        auto tree = own(xcb_query_tree_reply(x_.get(), xcb_query_tree(x_.get(), parent), nullptr));
        if (!tree)
            return std::nullopt;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        const int count = xcb_query_tree_children_length(tree.get());
        for (int i = 0; i < count; ++i) {
            if (isViewable(children[i]) && titleOf(children[i]) == title)
                return children[i];
            if (depth > 1)
                if (auto found = search(children[i], title, depth - 1))
                    return found;
        }
        return std::nullopt;
    }

    bool isViewable(xcb_window_t window) const {
        auto attributes = own(xcb_get_window_attributes_reply(
            x_.get(), xcb_get_window_attributes(x_.get(), window), nullptr));
        // Viewable means that the window and all its ancestors are mapped; a mapped window in an
        // unmapped frame does not count.
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    std::string titleOf(xcb_window_t window) const {
        std::string title = property(window, netWmName_, utf8String_);
        return title.empty() ? property(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING) : title;
    }

    std::string property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) const {
        // The length is counted in 32-bit units, so 1024 reads at most 4096 bytes of the title.
        auto reply = own(xcb_get_property_reply(
            x_.get(), xcb_get_property(x_.get(), 0, window, name, type, 0, 1024), nullptr));
        // A missing property comes back with format 0. One of another type comes back without a
        // value, so it too ends as an empty string and titleOf() moves on to WM_NAME.
        if (!reply || reply->format != 8)
            return {};
        return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    }

    const XConnection& x_;
    xcb_atom_t netWmName_;
    xcb_atom_t utf8String_;
};

/// What a window manager sends when the user closes a window. Gives whether the server took
/// the request.
bool sendDeleteWindow(const XConnection& x, xcb_window_t window) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = x.atom("WM_PROTOCOLS");
    event.data.data32[0] = x.atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events that client selected.
    const xcb_void_cookie_t cookie = xcb_send_event_checked(
        x.get(), 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    // Flushes the request and waits for the server's verdict. No error means the event was
    // accepted, not that the program has acted on it.
    auto error = own(xcb_request_check(x.get(), cookie));
    return error == nullptr;
}

/// A started program that is killed and reaped unless it has already been waited for.
class ChildProcess {
  public:
    ChildProcess() = default;
    ~ChildProcess() {
        // The guard matters: kill with pid 0 would signal the test's own process group. The wait
        // after it keeps a zombie from being left behind.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int ignored = 0;
            ::waitpid(pid_, &ignored, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    /// Starts exe in folder with argv[0] as given and the environment changed by extra
    /// ("NAME=value" entries, replacing those of the same name). Gives the error number.
    int start(const fs::path& exe, const fs::path& folder, const std::string& argv0,
              const std::vector<std::string>& extra) {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            bool replaced = false;
            // Compares up to and including the first '=', so "QT_QPA_PLATFORM=xcb" does not
            // displace QT_QPA_PLATFORMTHEME. Every entry must contain '=': without one, npos + 1
            // wraps to 0 and the empty prefix matches every variable.
            for (const std::string& change : extra)
                replaced = replaced || text.starts_with(change.substr(0, change.find('=') + 1));
            if (!replaced)
                environment.push_back(text);
        }
        environment.insert(environment.end(), extra.begin(), extra.end());
        // Points into the strings of environment, which must not change from here until the
        // program is spawned.
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);

        std::string arg0 = argv0;
        char* argv[] = {arg0.data(), nullptr};

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child changes folder before it executes exe, so a relative exe would be looked up
        // from folder.
        int result = posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        if (result == 0)
            result = posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        // A failed spawn leaves pid_ unspecified; 0 keeps the destructor and poll() from acting on
        // a stray number.
        if (result != 0)
            pid_ = 0;
        return result;
    }

    /// The wait status once the program has ended, or nothing if it is still running.
    std::optional<int> poll() {
        // A program can be reaped only once, so later calls answer from the remembered status.
        if (pid_ <= 0)
            return status_;
        int status = 0;
        // WNOHANG makes waitpid return 0 while the program is still running, which leaves status_
        // empty.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = 0;
            status_ = status;
        }
        return status_;
    }

    /// Polls for the end of the program; nothing if it did not end in time.
    std::optional<int> waitForExit() {
        // The result can be ignored, since poll() remembers the status and gives it again below.
        pollUntil([this] { return poll().has_value(); });
        return poll();
    }

  private:
    pid_t pid_ = 0;
    std::optional<int> status_;
};

std::string describeStatus(int status) {
    if (WIFEXITED(status))
        return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "signal " + std::to_string(WTERMSIG(status));
    return "wait status " + std::to_string(status);
}

/// The lines of a freshly written description of the main window in its initial state.
void expectFreshDescription(const SectionLines& lines) {
    const SectionLines head = {
        "object Form1: TForm1",
        "  Tag = 0",
        "  Left = 580",
        "  Top = 152",
        "  Cursor = crDefault",
        "  Hint = ''",
        "  HelpType = htContext",
        "  HelpKeyword = ''",
        "  HelpContext = 0",
        "  HorzScrollBar.ButtonSize = 0",
        "  HorzScrollBar.Color = clBtnHighlight",
    };
    // Guards the iterator range below. A failure here leaves only this function, not the calling
    // test.
    ASSERT_GT(lines.size(), head.size());
    EXPECT_EQ(SectionLines(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(head.size())),
              head);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  OnClose = FormClose"), lines.end());
    EXPECT_EQ(lines.back(), "end");
}

class SettingsEndToEndTest : public ::testing::Test {
  protected:
    SettingsEndToEndTest() : folder_("settings_e2e") {}

    fs::path settingsFile() const { return folder_.path() / kSettingsName; }

    // Runs the program from its own copy in the scratch folder and closes its window.
    void runAndCloseWindow() {
        ASSERT_TRUE(x_.ok()) << "no X server: run this test under scripts/x_server.sh";

        const fs::path exe = folder_.path() / "rangeconv-gui";
        fs::copy_file(RANGECONV_GUI_BIN, exe);

        // Local to this function, so a failed assertion below still kills and reaps the program
        // before the fixture removes its members.
        ChildProcess child;
        const int error =
            child.start(exe, folder_.path(), "./rangeconv-gui",
                        {"QT_QPA_PLATFORM=xcb",
                         std::string("LSAN_OPTIONS=suppressions=") + RANGECONV_LSAN_SUPPRESSIONS});
        ASSERT_EQ(error, 0) << "cannot start " << exe << ": " << std::strerror(error);

        const WindowFinder finder(x_);
        std::optional<xcb_window_t> window;
        // True for either outcome. If window is still empty afterwards, the child has ended, so
        // its status can be dereferenced in the message.
        const bool shown = pollUntil([&] {
            window = finder.findViewable(kWindowTitle);
            return window.has_value() || child.poll().has_value();
        });
        ASSERT_TRUE(shown) << "the window never appeared";
        ASSERT_TRUE(window.has_value())
            << "the program ended before showing its window: " << describeStatus(*child.poll());

        ASSERT_TRUE(sendDeleteWindow(x_, *window));

        const std::optional<int> status = child.waitForExit();
        ASSERT_TRUE(status.has_value()) << "the program did not end after its window closed";
        // Compared as text so that a failure reads "exit status 1" rather than the raw wait status
        // 256.
        EXPECT_EQ(describeStatus(*status), describeStatus(0));
    }

    ScratchDir folder_;
    XConnection x_;
};

TEST_F(SettingsEndToEndTest, FirstCloseWritesOneCompressedSectionForTheWindow) {
    runAndCloseWindow();
    // A fatal assertion in a helper returns only from that helper, so the test has to stop itself.
    if (HasFatalFailure())
        return;

    ASSERT_TRUE(fs::exists(settingsFile()));
    const std::string bytes = testing_support::readBytes(settingsFile().string());
    ASSERT_GE(bytes.size(), 2u);
    // 0x78 0x9C is a zlib header: deflate with a 32 KB window at the default level. The cast is
    // needed because 0x9C is negative where char is signed.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x78);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0x9C);

    TSectionFile store;
    ASSERT_TRUE(store.LoadFromFile(settingsFile()));
    ASSERT_EQ(store.Sections().size(), 1u);
    EXPECT_EQ(store.Sections()[0].name, "Form1");
    expectFreshDescription(store.Sections()[0].lines);
}

TEST_F(SettingsEndToEndTest, CloseReplacesItsSectionAndKeepsTheOthers) {
    const SectionLines other = {"Left=12", "  indented and it's quoted", "x = [not a header"};
    {
        TSectionFile store;
        store.AddSection("Other") = other;
        // Differs in case from the "Form1" of a first run. The program must find this section
        // regardless of case, replace its lines and keep the name as spelled here.
        store.AddSection("FORM1") = {"stale description"};
        ASSERT_TRUE(store.SaveToFile(settingsFile()));
    }

    runAndCloseWindow();
    if (HasFatalFailure())
        return;

    // Checks the decompressed bytes first, so section order and CR LF line ends are tested without
    // relying on LoadFromFile.
    std::string text;
    TSectionFile::DecompressStream(testing_support::readBytes(settingsFile().string()), text);
    std::string otherBytes = "[Other]\r\n";
    for (const std::string& line : other)
        otherBytes += line + "\r\n";
    EXPECT_EQ(text.substr(0, otherBytes.size()), otherBytes);
    const std::string freshStart = "[FORM1]\r\nobject Form1: TForm1\r\n";
    EXPECT_EQ(text.substr(otherBytes.size(), freshStart.size()), freshStart);

    TSectionFile store;
    ASSERT_TRUE(store.LoadFromFile(settingsFile()));
    // A third section would mean that "Form1" had been added beside "FORM1" instead of replacing
    // it.
    ASSERT_EQ(store.Sections().size(), 2u);
    EXPECT_EQ(store.Sections()[0], (TSectionFile::Section{"Other", other}));
    EXPECT_EQ(store.Sections()[1].name, "FORM1");
    expectFreshDescription(store.Sections()[1].lines);
    EXPECT_EQ(std::find(store.Sections()[1].lines.begin(), store.Sections()[1].lines.end(),
                        "stale description"),
              store.Sections()[1].lines.end());
}

} // namespace
} // namespace rangeconv
