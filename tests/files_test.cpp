// What an output's name stands for, as portable::outputTarget decides it on POSIX systems, and
// the opening of what is written straight through.

#include "portable/files.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace rangeconv {
namespace {

namespace fs = std::filesystem;
using portable::OutputKind;
using testing_support::FifoReader;
using testing_support::readBytes;
using testing_support::ScratchDir;
using testing_support::UnixSocketReader;
using testing_support::writeBytes;

// The target is stored in the link as given and need not exist. A relative one is later resolved
// from the folder holding the link, not from the process's working directory.
void link(const std::string& target, const fs::path& at) {
    fs::create_symlink(target, at);
}

// One layout of files and what outputTarget must say of it. expected is compared only for Replace;
// a WriteThrough case must give back the very name it was asked about.
struct TargetCase {
    const char* name;
    std::function<void(const fs::path& work)> make;
    const char* output; ///< the name given, in work
    OutputKind kind;
    const char* expected; ///< where the output goes, in work; the system resolves both
};

// For a file that need not exist, the path with every link of its folders resolved, so that
// two spellings of one place compare equal while a wrong place does not.
fs::path place(const fs::path& path) {
    // Resolves the part of the path that exists and appends the rest, so a range.kml not yet
    // written still compares by its real folder: shortcut/range.kml becomes deep/inner/range.kml
    // when shortcut links to deep/inner.
    return fs::weakly_canonical(path);
}

TEST(OutputTarget, LinksLeadToTheFileTheyNameAndDevicesAreWrittenThrough) {
    const TargetCase cases[] = {
        {"nothing_yet", [](const fs::path&) {}, "range.kml", OutputKind::Replace, "range.kml"},
        {"file", [](const fs::path& w) { writeBytes(w / "range.kml", "old"); }, "range.kml",
         OutputKind::Replace, "range.kml"},
        {"folder", [](const fs::path& w) { fs::create_directory(w / "maps"); }, "maps",
         OutputKind::Replace, "maps"},
        {"link_to_file",
         [](const fs::path& w) {
             writeBytes(w / "range.kml", "old");
             link("range.kml", w / "link.kml");
         },
         "link.kml", OutputKind::Replace, "range.kml"},
        {"chain_of_links",
         [](const fs::path& w) {
             writeBytes(w / "range.kml", "old");
             link("range.kml", w / "second.kml");
             link("second.kml", w / "first.kml");
         },
         "first.kml", OutputKind::Replace, "range.kml"},
        {"link_to_nothing_yet", [](const fs::path& w) { link("range.kml", w / "link.kml"); },
         "link.kml", OutputKind::Replace, "range.kml"},
        {"chain_to_nothing_yet_in_another_folder",
         [](const fs::path& w) {
             fs::create_directory(w / "links");
             fs::create_directory(w / "other");
             link("../other/range.kml", w / "links/second.kml");
             // An absolute target leads on to a relative one, so both forms occur in one chain.
             // The "../other" of the second link counts from links, which gives other/range.kml in
             // work.
             link((w / "links/second.kml").string(), w / "links/first.kml");
         },
         "links/first.kml", OutputKind::Replace, "other/range.kml"},
        // ".." in a link inside a linked folder climbs from where that folder really is.
        {"relative_link_inside_a_linked_folder",
         [](const fs::path& w) {
             fs::create_directories(w / "deep/inner");
             fs::create_directory(w / "deep/sibling");
             // Taken by its spelling, shortcut/../sibling/range.kml would be sibling/range.kml
             // directly in work. The system enters deep/inner first, so ".." is deep and the file
             // is deep/sibling/range.kml.
             link("deep/inner", w / "shortcut");
             link("../sibling/range.kml", w / "deep/inner/link.kml");
         },
         "shortcut/link.kml", OutputKind::Replace, "deep/sibling/range.kml"},
        {"link_to_folder",
         [](const fs::path& w) {
             fs::create_directory(w / "maps");
             link("maps", w / "link");
         },
         "link", OutputKind::Replace, "maps"},
        {"fifo", [](const fs::path& w) { ASSERT_EQ(::mkfifo((w / "fifo").c_str(), 0600), 0); },
         "fifo", OutputKind::WriteThrough, "fifo"},
        // Opened by its own name, which the system follows.
        {"link_to_fifo",
         [](const fs::path& w) {
             // A failed ASSERT returns from this lambda only; the case then goes on to the checks
             // in the test's loop.
             ASSERT_EQ(::mkfifo((w / "fifo").c_str(), 0600), 0);
             link("fifo", w / "link");
         },
         "link", OutputKind::WriteThrough, "link"},
    };
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, because the cases reuse names such as range.kml and link.kml.
        const ScratchDir work("target");
        c.make(work.path());
        const std::string output = (work.path() / c.output).string();
        const portable::OutputTarget target = portable::outputTarget(output);
        EXPECT_EQ(target.kind, c.kind);
        // A name written through must come back letter for letter, with a link to a fifo left
        // unresolved. A file to be replaced may be spelled in different ways, so both sides are
        // resolved before they are compared.
        if (c.kind == OutputKind::WriteThrough)
            EXPECT_EQ(target.path, output);
        else
            EXPECT_EQ(place(target.path), place(work.path() / c.expected)) << target.path;
    }
}

TEST(OutputTarget, SocketIsWrittenThrough) {
    const ScratchDir work("target");
    const fs::path socket = work.path() / "socket";
    // The socket has to be in place before outputTarget is asked, since the kind depends on what
    // stands at the name.
    UnixSocketReader reader(socket);
    const portable::OutputTarget target = portable::outputTarget(socket.string());
    EXPECT_EQ(target.kind, OutputKind::WriteThrough);

    std::FILE* stream = portable::openForWritingThrough(target.path);
    ASSERT_NE(stream, nullptr);
    EXPECT_GE(std::fputs("line\r\n", stream), 0);
    // The line may sit in the stdio buffer until the close flushes it, so the close comes before
    // received() and its result is checked as well.
    EXPECT_EQ(std::fclose(stream), 0);
    EXPECT_EQ(reader.received(), "line\r\n");
}

TEST(OutputTarget, LoopOfLinksIsRefused) {
    const ScratchDir work("target");
    // This link dangles until the next line closes the loop: first leads to second and second back
    // to first, so following them never reaches a file.
    link("second", work.path() / "first");
    link("first", work.path() / "second");
    try {
        portable::outputTarget((work.path() / "first").string());
        ADD_FAILURE() << "no error";
    } catch (const portable::SystemError& e) {
        EXPECT_STREQ(e.what(), std::strerror(ELOOP));
    }
}

TEST(OutputTarget, DeviceNodesAreWrittenThroughAndBlockDevicesRefused) {
    const ScratchDir work("target");
    // The numbers of /dev/null; a block device of major 0, which no driver has.
    const fs::path null = work.path() / "null";
    const fs::path block = work.path() / "block";
    // Both nodes are attempted before the loop looks at either answer. A non-empty string is the
    // reason a node could not be made, as when the user lacks the privilege, and the whole test is
    // then skipped.
    for (const std::string& why : {testing_support::makeDeviceNode(null, S_IFCHR, 1, 3, 0620),
                                   testing_support::makeDeviceNode(block, S_IFBLK, 0, 0, 0600)})
        if (!why.empty())
            GTEST_SKIP() << why;
    const portable::OutputTarget target = portable::outputTarget(null.string());
    EXPECT_EQ(target.kind, OutputKind::WriteThrough);
    EXPECT_EQ(target.path, null.string());
    try {
        portable::outputTarget(block.string());
        ADD_FAILURE() << "no error";
    } catch (const portable::SystemError& e) {
        EXPECT_STREQ(e.what(), "Is a block device");
    }
}

TEST(OpenForWritingThrough, NeitherCreatesNorTruncates) {
    const ScratchDir work("through");
    const fs::path missing = work.path() / "missing";
    try {
        // The fclose matters only if the open unexpectedly succeeds; the stream is then closed
        // before the failure is recorded.
        std::fclose(portable::openForWritingThrough(missing.string()));
        ADD_FAILURE() << "no error";
    } catch (const portable::SystemError& e) {
        EXPECT_STREQ(e.what(), std::strerror(ENOENT));
    }
    // symlink_status does not follow links, so anything at all left at the name by the failed open
    // would be seen.
    EXPECT_FALSE(fs::exists(fs::symlink_status(missing)));

    // What is there already stays beyond what is written.
    const fs::path file = work.path() / "file";
    writeBytes(file, "abcdef");
    std::FILE* stream = portable::openForWritingThrough(file.string());
    ASSERT_NE(stream, nullptr);
    std::fputs("XY", stream);
    EXPECT_EQ(std::fclose(stream), 0);
    // Two bytes written from the start leave the other four: truncating would give "XY", appending
    // "abcdefXY".
    EXPECT_EQ(readBytes(file.string()), "XYcdef");
}

TEST(OpenForWritingThrough, FifoReachesItsReader) {
    const ScratchDir work("through");
    const fs::path fifo = work.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reader comes first: opening a fifo for writing alone waits for a reader, or fails with
    // ENXIO when opened non-blocking.
    FifoReader reader(fifo);
    std::FILE* stream = portable::openForWritingThrough(fifo.string());
    ASSERT_NE(stream, nullptr);
    std::fputs("line\r\n", stream);
    EXPECT_EQ(std::fclose(stream), 0);
    EXPECT_EQ(reader.stop(), std::vector<std::string>{"line\r\n"});
}

// What the saved results of the live page are watched by: a file that changes, however
// quickly after the last change and whatever its size, has another stamp.
TEST(FileStamp, MovesWithEveryChange) {
    const ScratchDir work("stamp");
    const fs::path file = work.path() / "coverage.out";
    // A missing file is an ordinary answer here, not an error.
    EXPECT_FALSE(portable::fileStamp(file.string()).exists);
    writeBytes(file, "12345");
    const portable::FileStamp first = portable::fileStamp(file.string());
    EXPECT_TRUE(first.exists);
    EXPECT_EQ(first.size, 5u);
    // An untouched file must give an equal stamp, or every look at it would pass for a change.
    EXPECT_EQ(portable::fileStamp(file.string()), first);

    // The same size, a millisecond later.
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::milliseconds(1));
    // Both stamps have size 5, so only the modification time can tell them apart, and whole
    // seconds would be too coarse. Setting the time directly spares the test a wait and any
    // dependence on the clock's steps.
    const portable::FileStamp later = portable::fileStamp(file.string());
    EXPECT_NE(later, first);
    EXPECT_EQ(later.size, 5u);
    writeBytes(file, "123456");
    EXPECT_EQ(portable::fileStamp(file.string()).size, 6u);
    fs::remove(file);
    EXPECT_FALSE(portable::fileStamp(file.string()).exists);
}

} // namespace
} // namespace rangeconv
