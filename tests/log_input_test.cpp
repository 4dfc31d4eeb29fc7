// One log input as its text: the formats told by their first bytes, members that follow each
// other, files cut short, bytes after the data, corrupt data and windows beyond the limit;
// zstd and xz written by their libraries, by hand and by their tools.
#include "survey/log_input.h"
#include "survey/log_survey.h"

#include "compressed_text.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace rangeconv::survey;
using namespace rangeconv::testing_support;

// Ends in a slash, so a file's name is appended as it stands: kLogs + "day.sbs".
const std::string kLogs = std::string(RANGECONV_TEST_DATA) + "/survey_logs/";

// Lines of digits that compress to about half: a few megabytes make compressed data longer
// than the input's read-ahead, so that members and padding cross its refills.
std::string noisyText(std::size_t lines) {
    // A fixed seed gives the same text on every run, so compressed sizes and cut points derived
    // from it don't drift. It must not be zero: the shifts and XORs below turn zero into zero for
    // ever.
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    std::string text;
    for (std::size_t i = 0; i < lines; ++i) {
        text += "MSG,3,1,1," + std::to_string(i) + ",";
        for (int k = 0; k < 6; ++k) {
            // One step of a 64-bit xorshift generator. The state carries over from field to field
            // and from line to line, so a compressor finds few repeats beyond the fixed start of
            // the lines and the limited set of characters.
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            // The remainder keeps a field between 0 and 1000000006, at most ten digits. A random
            // decimal digit carries a little over 3 bits but takes 8 as text, which is why the
            // text still shrinks to about half.
            text += std::to_string(state % 1000000007) + ",";
        }
        text += "\n";
    }
    return text;
}

// What one LogInput gave and reported over a whole file, copied out so that tests can check it
// after the input is gone.
struct Read {
    std::string text;
    LogCompression compression = LogCompression::None;
    bool endedEarly = false;
    std::vector<std::string> warnings;
    std::uint64_t bytesRead = 0;
};

// The whole text, `chunk` bytes a call; a read that is short must be the last one.
Read readAll(const std::string& path, std::size_t chunk) {
    // An atomic can't be copied, so the input works on this very counter. It is declared before
    // the input and therefore destroyed after it.
    std::atomic<std::uint64_t> bytesRead{0};
    LogInput in(path, bytesRead);
    Read r;
    std::vector<char> buffer(chunk);
    // Ends at the first read that returns less than was asked for. A text whose length is a
    // multiple of `chunk` needs one more read, which returns 0: 8192 bytes in reads of 4096 take
    // three calls. `chunk` must be above zero, as no read could be shorter than nothing and the
    // loop would not end.
    for (;;) {
        const std::size_t n = in.read(buffer.data(), chunk);
        r.text.append(buffer.data(), n);
        if (n < chunk) {
            // Asks once more after the short read. More bytes here would mean that the input had
            // returned less than asked for in the middle of the text; the end must also stay the
            // end when read again.
            EXPECT_EQ(in.read(buffer.data(), chunk), 0u) << "a short read before the end";
            break;
        }
    }
    // The reports are taken only now, at the end of the data, because an early end or stray bytes
    // after the data come to light only when reading gets there.
    r.compression = in.compression();
    r.endedEarly = in.endedEarly();
    r.warnings = in.endWarnings();
    r.bytesRead = bytesRead.load();
    return r;
}

// The message of the SurveyInputError that reading the whole input throws; "" when none is.
std::string readError(const std::string& path, std::size_t chunk = 65536) {
    try {
        readAll(path, chunk);
    } catch (const SurveyInputError& e) {
        return e.what();
    }
    return "";
}

const char* formatName(LogCompression c) {
    return compressionName(c);
}

// Where an xz stream's index begins: its footer (the last 12 bytes) gives the index's size in
// fours, less one, after its CRC32.
std::size_t xzIndexStart(const std::string& stream) {
    // The footer's 12 bytes are a CRC32 (4), the index's size (4), the flags (2) and the closing
    // magic (2), so the size field starts 8 bytes before the end.
    std::uint32_t backward = 0;
    // The field is little-endian, so the loop goes from its highest byte, at offset 3, down to its
    // lowest, shifting each into place. The cast keeps bytes from 0x80 up from being
    // sign-extended.
    for (int i = 3; i >= 0; --i)
        backward = backward << 8 | static_cast<unsigned char>(stream[stream.size() - 8 + i]);
    // An index of 8 bytes is stored as 1: (1 + 1) * 4 = 8, and the index then starts 20 bytes
    // before the end. This holds only for a string that ends in the stream's footer, with no
    // padding after it; of several streams it would find the last one's index.
    return stream.size() - 12 - (std::size_t{backward} + 1) * 4;
}

// Calls the detection directly on bytes in memory, with no file or decoder. Each magic is tried
// whole and also cut short or altered, since a format counts as found only when every byte of its
// magic is there.
TEST(LogInput, FirstBytesTellTheFormatAndAnythingElseIsPlainText) {
    struct Case {
        const char* what;
        std::string bytes;
        LogCompression format;
    };
    // Strings with zero bytes inside are given their length, because a literal converted without
    // one would stop at the first zero. Skippable zstd frames have sixteen magics, whose first
    // byte runs from 0x50 to 0x5f, so 0x4f and 0x60 test the values just outside.
    const Case cases[] = {
        {"an SBS line", "MSG,3,1,1,4CA2D6,1,2024/05/01", LogCompression::None},
        {"empty", "", LogCompression::None},
        {"gzip", "\x1f\x8b\x08", LogCompression::Gzip},
        {"gzip's first byte alone", "\x1f", LogCompression::None},
        {"a zstd frame", "\x28\xb5\x2f\xfd", LogCompression::Zstd},
        {"three bytes of zstd's magic", "\x28\xb5\x2f", LogCompression::None},
        {"zstd's magic with its last byte wrong", "\x28\xb5\x2f\xfe", LogCompression::None},
        {"the first skippable frame", "\x50\x2a\x4d\x18", LogCompression::Zstd},
        {"the last skippable frame", "\x5f\x2a\x4d\x18", LogCompression::Zstd},
        {"below the skippable frames", "\x4f\x2a\x4d\x18", LogCompression::None},
        {"above the skippable frames", "\x60\x2a\x4d\x18", LogCompression::None},
        {"an xz stream", std::string("\xfd\x37zXZ\0\0", 7), LogCompression::Xz},
        {"xz's magic without its zero", "\xfd\x37zXZ!", LogCompression::None},
        {"five bytes of xz's magic", "\xfd\x37zXZ", LogCompression::None},
        {"lzma alone, not xz", std::string("\x5d\0\0\x80\0", 5), LogCompression::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto* bytes = reinterpret_cast<const unsigned char*>(c.bytes.data());
        EXPECT_EQ(formatName(compressionOf(bytes, c.bytes.size())), formatName(c.format));
    }
}

// Writes each case to a file and expects the original text back, with no warning and no early end,
// whatever the size of the reads. Joined members must read as one text, with nothing added or lost
// at the seams.
TEST(LogInput, EachFormatIsReadWholeMemberAfterMemberThroughAnyReadSize) {
    ScratchDir dir("log_input");
    const std::string day = readBytes(kLogs + "day.sbs");
    const std::string noisy = noisyText(30000);
    // Guards the cases named for the read-ahead: were the noisy text to compress better than
    // expected, they would still pass but no longer cross a refill.
    ASSERT_GT(zstdFrame(noisy).size(), std::size_t{600} << 10);
    const auto gzip = [](std::string_view t) { return gzipped(t); };
    // The helpers take further arguments with defaults, which a plain function pointer would lose;
    // the lambdas reduce them to a function of the text alone, as membersOf calls them.
    const auto zstd = [](std::string_view t) { return zstdFrame(t); };
    // The noisy text at xz's slower presets would take seconds for nothing more.
    const auto xz = [](std::string_view t) { return xzStream(t, 1); };
    // Serves both as the content of a skippable frame and as padding between xz streams. Padding
    // must be a multiple of four bytes, and 307200 is.
    const std::string zeros(300 * 1024, '\0');

    struct Case {
        const char* what;
        std::string bytes;
        // Refers to `day` or `noisy`, which are declared before the table and outlive it, so the
        // megabytes aren't copied for each case.
        const std::string& text;
        LogCompression format;
    };
    // The two largest windows sit exactly on the limit, which is thus inclusive. zstd's window
    // byte 0x88 has exponent 17 in its upper five bits and no eighths in its lower three: 2^(10 +
    // 17) bytes, 128 MiB. xz's dictionary byte 30 is even, which means 2 shifted left by 30 / 2 +
    // 11 = 26, again 128 MiB.
    const Case cases[] = {
        {"plain", day, day, LogCompression::None},
        {"gzip", gzipped(day), day, LogCompression::Gzip},
        {"gzip members", membersOf(noisy, {0.3, 0.6}, gzip), noisy, LogCompression::Gzip},
        {"zstd, fastest", zstdFrame(day, 1), day, LogCompression::Zstd},
        {"zstd", zstdFrame(day), day, LogCompression::Zstd},
        {"zstd, level 19", zstdFrame(day, 19), day, LogCompression::Zstd},
        {"zstd without a checksum", zstdFrame(day, 3, false), day, LogCompression::Zstd},
        {"zstd of blocks beyond the read-ahead", zstdFrame(noisy), noisy, LogCompression::Zstd},
        // Frames cut in the middle of lines, as a logger that starts a frame an hour writes.
        {"zstd frames", membersOf(noisy, {0.1, 0.5, 0.77}, zstd), noisy, LogCompression::Zstd},
        {"an empty zstd frame first", zstdFrame("") + zstdFrame(day), day, LogCompression::Zstd},
        {"a skippable frame first", skippableFrame("index") + zstdFrame(day), day,
         LogCompression::Zstd},
        {"skippable frames between and after",
         zstdFrame(day.substr(0, 5000)) + skippableFrame("", 0xf) +
             skippableFrame(std::string(1000, 'x'), 7) + zstdFrame(day.substr(5000)) +
             skippableFrame("end"),
         day, LogCompression::Zstd},
        {"a skippable frame longer than the read-ahead",
         zstdFrame(noisy.substr(0, 1000)) + skippableFrame(zeros) + zstdFrame(noisy.substr(1000)),
         noisy, LogCompression::Zstd},
        {"zstd asking for the largest window allowed (128 MiB)", zstdFrameWithWindowByte(day, 0x88),
         day, LogCompression::Zstd},
        {"xz, preset 0", xzStream(day, 0), day, LogCompression::Xz},
        {"xz", xzStream(day), day, LogCompression::Xz},
        {"xz, preset 9", xzStream(day, 9), day, LogCompression::Xz},
        {"xz without a check", xzStream(day, 6, 0), day, LogCompression::Xz},
        {"xz with CRC32", xzStream(day, 6, 1), day, LogCompression::Xz},
        {"xz with SHA-256", xzStream(day, 6, 10), day, LogCompression::Xz},
        {"xz beyond the read-ahead", xzStream(noisy, 1), noisy, LogCompression::Xz},
        {"xz streams", membersOf(noisy, {0.1, 0.5, 0.77}, xz), noisy, LogCompression::Xz},
        {"an empty xz stream first", xzStream("") + xzStream(day), day, LogCompression::Xz},
        {"stream padding between and after",
         xzStream(day.substr(0, 7000)) + std::string(4, '\0') + xzStream(day.substr(7000)) +
             std::string(1024, '\0'),
         day, LogCompression::Xz},
        {"stream padding longer than the read-ahead",
         xzStream(noisy.substr(0, 100), 1) + zeros + xzStream(noisy.substr(100), 1), noisy,
         LogCompression::Xz},
        {"xz asking for the largest dictionary allowed (128 MiB)",
         xzStreamWithDictionaryByte(day, 30), day, LogCompression::Xz},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.write("log", c.bytes);
        // Reading byte by byte is kept for texts under 100000 bytes, as the noisy text would need
        // millions of calls. For longer texts 4093 stands in and is simply run twice.
        const std::size_t oneByte = c.text.size() < 100000 ? 1 : 4093;
        // 4093 is odd, so the ends of the reads keep shifting against buffers whose sizes are
        // powers of two. Reads of 1 MiB ask for more than a short text holds, and the first read
        // is then also the short one.
        for (const std::size_t chunk : {oneByte, std::size_t{4093}, std::size_t{1} << 20}) {
            SCOPED_TRACE("reads of " + std::to_string(chunk) + " bytes");
            const Read r = readAll(path, chunk);
            EXPECT_EQ(formatName(r.compression), formatName(c.format));
            EXPECT_EQ(r.text.size(), c.text.size());
            // Compared as a condition, so that a failure doesn't print megabytes of text; the
            // sizes above give the first hint.
            EXPECT_TRUE(r.text == c.text);
            EXPECT_FALSE(r.endedEarly);
            EXPECT_EQ(r.warnings, std::vector<std::string>{});
            // The progress line counts the file as stored.
            EXPECT_EQ(r.bytesRead, c.bytes.size());
        }
    }
}

// Checks the reader against files made by the command-line tools, whose options reach layouts that
// the tests' own writers may not produce. The tools must be present, since a failed run fails the
// test.
TEST(LogInput, ReadsWhatTheZstdAndXzToolsWrite) {
    ScratchDir dir("log_input");
    const std::string day = readBytes(kLogs + "day.sbs");
    // Cut so that the two parts joined give the day back, which is what the cases of two files
    // expect.
    const std::string morning = dir.write("morning.sbs", day.substr(0, 6007));
    const std::string evening = dir.write("evening.sbs", day.substr(6007));
    const std::string whole = dir.write("day.sbs", day);
    // Each tool writes the day to standard output, from one file or from two in turn.
    struct Case {
        // Picks the tool to run as well as the format expected from the reader.
        LogCompression format;
        std::vector<std::string> options;
        bool twoFiles = false;
    };
    // --long=27 asks for a window of 2^27 bytes, the 128 MiB still allowed, and zstd takes level
    // 22 only along with --ultra. The small xz block sizes put many blocks into one stream, and
    // --x86 --lzma2 chains a second filter before the compression.
    const Case cases[] = {
        {LogCompression::Zstd, {}},
        {LogCompression::Zstd, {"-19"}},
        {LogCompression::Zstd, {"--no-check"}},
        {LogCompression::Zstd, {"--long=27", "--ultra", "-22"}},
        {LogCompression::Zstd, {"-T2", "--rsyncable"}},
        {LogCompression::Zstd, {}, true},
        {LogCompression::Xz, {}},
        {LogCompression::Xz, {"-9e"}},
        {LogCompression::Xz, {"--check=none"}},
        {LogCompression::Xz, {"--check=sha256"}},
        {LogCompression::Xz, {"--block-size=4KiB"}},
        {LogCompression::Xz, {"-T2", "--block-size=2KiB"}},
        {LogCompression::Xz, {"--x86", "--lzma2"}},
        {LogCompression::Xz, {}, true},
    };
    for (const Case& c : cases) {
        const bool zstd = c.format == LogCompression::Zstd;
        std::vector<std::string> args = {"-q", "-c"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        std::string what = zstd ? "zstd" : "xz";
        for (const std::string& option : c.options)
            what += " " + option;
        if (c.twoFiles) {
            // Given two files, each tool writes a frame or stream for each, one after the other,
            // so the order here is the order of the text.
            args.insert(args.end(), {morning, evening});
            what += " of two files";
        } else {
            args.push_back(whole);
        }
        SCOPED_TRACE(what);
        RunSettings settings;
        settings.cwd = dir.path();
        settings.captures = dir.path();
        const ProgramRun written =
            runProgram(zstd ? RANGECONV_ZSTD_TOOL : RANGECONV_XZ_TOOL, args, settings);
        // Stops the test when the tool fails, as there would be nothing meaningful to read; the
        // tool's own message is shown.
        ASSERT_EQ(written.exitCode, 0) << written.err;
        const std::string path = dir.write("log", written.out);
        const Read r = readAll(path, 4096);
        EXPECT_EQ(formatName(r.compression), formatName(c.format));
        EXPECT_TRUE(r.text == day);
        EXPECT_EQ(r.warnings, std::vector<std::string>{});
    }
}

// A log cut short is not an error: the input gives all the text that can still be decoded, then
// reports the early end through endedEarly() and one warning.
TEST(LogInput, AFileCutShortIsReadToWhereItEndsWithAWarning) {
    ScratchDir dir("log_input");
    const std::string noisy = noisyText(20000);
    const std::string zst = zstdFrame(noisy);
    const std::string xz = xzStream(noisy, 1);
    const std::string twoZstd =
        membersOf(noisy, {0.5}, [](std::string_view t) { return zstdFrame(t); });
    const std::string twoXz =
        membersOf(noisy, {0.5}, [](std::string_view t) { return xzStream(t, 1); });
    // The first half compressed alone shows where the second member begins in twoZstd and twoXz.
    // Six bytes further is just past the second frame's 4-byte magic and two bytes of its header;
    // eight bytes into an xz stream is after the magic and flags but before the header's CRC32.
    const std::string firstZstd = zstdFrame(noisy.substr(0, noisy.size() / 2));
    const std::string firstXz = xzStream(noisy.substr(0, noisy.size() / 2), 1);
    const std::string gz = gzipped(noisy);

    struct Case {
        const char* what;
        std::string bytes;
        LogCompression format;
    };
    // Some cuts lie after all the compressed text: before gzip's 8-byte trailer, in zstd's 4-byte
    // checksum, in xz's check, which directly precedes the index, or in its footer. They must
    // count as early ends all the same, since the data could not be verified or closed. So must
    // the skippable frame cut at 50 bytes, although it holds no text.
    const Case cases[] = {
        {"gzip, half way", gz.substr(0, gz.size() / 2), LogCompression::Gzip},
        {"gzip, before the trailer", gz.substr(0, gz.size() - 8), LogCompression::Gzip},
        {"zstd, a third in", zst.substr(0, zst.size() / 3), LogCompression::Zstd},
        {"zstd, half way", zst.substr(0, zst.size() / 2), LogCompression::Zstd},
        {"zstd, before the checksum", zst.substr(0, zst.size() - 4), LogCompression::Zstd},
        {"zstd, inside the checksum", zst.substr(0, zst.size() - 1), LogCompression::Zstd},
        {"zstd, in the second frame", twoZstd.substr(0, twoZstd.size() * 3 / 4),
         LogCompression::Zstd},
        {"zstd, in the second frame's header", twoZstd.substr(0, firstZstd.size() + 6),
         LogCompression::Zstd},
        {"zstd, in a skippable frame", zst + skippableFrame(std::string(100, 's')).substr(0, 50),
         LogCompression::Zstd},
        {"xz, a third in", xz.substr(0, xz.size() / 3), LogCompression::Xz},
        {"xz, half way", xz.substr(0, xz.size() / 2), LogCompression::Xz},
        {"xz, before the index", xz.substr(0, xzIndexStart(xz)), LogCompression::Xz},
        {"xz, inside the check", xz.substr(0, xzIndexStart(xz) - 3), LogCompression::Xz},
        {"xz, inside the stream footer", xz.substr(0, xz.size() - 1), LogCompression::Xz},
        {"xz, in the second stream", twoXz.substr(0, twoXz.size() * 3 / 4), LogCompression::Xz},
        {"xz, in the second stream's header", twoXz.substr(0, firstXz.size() + 8),
         LogCompression::Xz},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.write("cut.log", c.bytes);
        // The library's own reading of the same bytes.
        const std::string prefix = c.format == LogCompression::Gzip   ? gzipDecodedPrefix(c.bytes)
                                   : c.format == LogCompression::Zstd ? zstdDecodedPrefix(c.bytes)
                                                                      : xzDecodedPrefix(c.bytes);
        // The expected prefix is checked first: it must not be empty, or a reader that gives
        // nothing would pass, and it must be how the original text starts.
        ASSERT_GT(prefix.size(), 0u);
        ASSERT_EQ(noisy.compare(0, prefix.size(), prefix), 0);
        for (const std::size_t chunk : {std::size_t{4093}, std::size_t{1} << 20}) {
            SCOPED_TRACE("reads of " + std::to_string(chunk) + " bytes");
            const Read r = readAll(path, chunk);
            // The prefix may stop in the middle of a line, and the input still hands that piece
            // over; dropping it is left to whoever splits the text into lines.
            EXPECT_TRUE(r.text == prefix) << r.text.size() << " bytes, not " << prefix.size();
            EXPECT_TRUE(r.endedEarly);
            EXPECT_EQ(r.warnings,
                      std::vector<std::string>{path + ": the " + formatName(c.format) +
                                               " data ends early; read up to its last whole line"});
        }
    }
}

// Once a member is complete, bytes that don't start another of the same format end the reading:
// the text stays whole, endedEarly() stays false and a single warning says that the rest was
// ignored.
TEST(LogInput, BytesAfterTheDataAreIgnoredWithAWarning) {
    ScratchDir dir("log_input");
    const std::string day = readBytes(kLogs + "day.sbs");
    const std::string zst = zstdFrame(day);
    const std::string xz = xzStream(day);
    struct Case {
        const char* what;
        std::string bytes;
        LogCompression format;
    };
    // Padding after xz counts in fours, so 3 or 6 zero bytes are stray, and 8 are padding with the
    // junk after them stray. After 2 zeros even a valid stream is not read. zstd has no such
    // padding. A magic that breaks off counts as stray bytes, not as a member cut short, and the
    // format never changes within a file.
    const Case cases[] = {
        {"gzip, then a line", gzipped(day) + "not gzip\n", LogCompression::Gzip},
        {"zstd, then a line", zst + "not zstd at all\n", LogCompression::Zstd},
        {"zstd, then three bytes of its magic", zst + "\x28\xb5\x2f", LogCompression::Zstd},
        {"zstd, then zero bytes", zst + std::string(512, '\0'), LogCompression::Zstd},
        {"zstd, then xz", zst + xz, LogCompression::Zstd},
        {"xz, then a line", xz + "not xz at all\n", LogCompression::Xz},
        {"xz, then three zero bytes", xz + std::string(3, '\0'), LogCompression::Xz},
        {"xz, then six zero bytes", xz + std::string(6, '\0'), LogCompression::Xz},
        {"xz, then padding and junk", xz + std::string(8, '\0') + "junk", LogCompression::Xz},
        {"xz, then five bytes of its magic", xz + "\xfd\x37zXZ", LogCompression::Xz},
        {"xz, then an odd padding and a stream", xz + std::string(2, '\0') + xzStream("MSG,3\n"),
         LogCompression::Xz},
        {"xz, then zstd", xz + zst, LogCompression::Xz},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.write("padded.log", c.bytes);
        const Read r = readAll(path, 4096);
        EXPECT_TRUE(r.text == day);
        EXPECT_FALSE(r.endedEarly);
        const std::string format = formatName(c.format);
        EXPECT_EQ(r.warnings, std::vector<std::string>{path + ": what follows the " + format +
                                                       " data is not " + format + "; ignored"});
    }
}

// Unlike an early end, damage throws a SurveyInputError whose message holds the path, the format
// and the library's own wording. A library that words its errors differently would fail these
// cases.
TEST(LogInput, CorruptDataIsAnErrorWithTheLibrarysReason) {
    ScratchDir dir("log_input");
    const std::string day = readBytes(kLogs + "day.sbs");
    const std::string zst = zstdFrame(day);
    const std::string xz = xzStream(day);
    const std::string twoZstd =
        membersOf(day, {0.5}, [](std::string_view t) { return zstdFrame(t); });
    const std::string twoXz = membersOf(day, {0.5}, [](std::string_view t) { return xzStream(t); });
    // The stream header's flags with a reserved bit set, its CRC32 made right again.
    std::string xzReservedFlag = changed(xz, 6, 0x01);
    // Covers just the two flag bytes. With the old CRC32 the header would be refused as corrupt
    // before the flag was looked at, and the case would not reach "unsupported options".
    const uLong headerCrc = crc32(0, reinterpret_cast<const Bytef*>(xzReservedFlag.data() + 6), 2);
    // Stored lowest byte first, as the format has it.
    for (int i = 0; i < 4; ++i)
        xzReservedFlag[8 + i] = static_cast<char>(headerCrc >> (8 * i) & 0xff);

    struct Case {
        const char* what;
        std::string bytes;
        std::string message; // after "FILE: "
    };
    // Each change hits one field. Byte 4 of a zstd frame is its descriptor, where 0x08 is the
    // reserved bit; a text starting with "M" (0x4D) has that bit set too. In the frame with a
    // window byte, the first block header starts at 6, after magic, descriptor and window: 0x07
    // marks the last block with type 3, the reserved one. The sizes 1001 and 999 miss the real
    // 1000 by one either way.
    const Case cases[] = {
        {"zstd's checksum", flipped(zst, zst.size() - 2, 0x10),
         "corrupt zstd data (Restored data doesn't match checksum)"},
        {"the second zstd frame's checksum", flipped(twoZstd, twoZstd.size() - 1, 0x01),
         "corrupt zstd data (Restored data doesn't match checksum)"},
        {"a reserved bit of the frame header", changed(zst, 4, zst[4] | 0x08),
         "corrupt zstd data (Unsupported frame parameter)"},
        {"a reserved block type",
         changed(zstdFrameWithWindowByte(day.substr(0, 100), 0x50), 6, 0x07),
         "corrupt zstd data (Data corruption detected)"},
        {"zstd's magic before text", "\x28\xb5\x2f\xfd" + day,
         "corrupt zstd data (Unsupported frame parameter)"},
        {"a content size larger than the content",
         zstdSingleSegmentFrame(day.substr(0, 1000), 1001),
         "corrupt zstd data (Data corruption detected)"},
        {"a content size smaller than the content",
         zstdSingleSegmentFrame(day.substr(0, 1000), 999),
         "corrupt zstd data (Data corruption detected)"},
        // Descriptor 0x42: a two-byte dictionary ID and content size (0 + 256), then the last
        // block, raw and empty; what follows is no frame.
        {"a content size with an empty last block",
         std::string("\x28\xb5\x2f\xfd\x42\x01\0\0\0\0\x01\0\0", 13) + std::string(8, '\0'),
         "corrupt zstd data (Data corruption detected)"},
        {"xz's check (CRC64, before the index)", flipped(xz, xzIndexStart(xz) - 1, 0x01),
         "corrupt xz data (compressed data is corrupt)"},
        {"the second xz stream's data", flipped(twoXz, twoXz.size() - 100, 0x20),
         "corrupt xz data (compressed data is corrupt)"},
        {"the stream header's CRC32", flipped(xz, 9, 0x04),
         "corrupt xz data (compressed data is corrupt)"},
        {"a reserved stream flag", xzReservedFlag, "corrupt xz data (unsupported options)"},
        {"xz's magic before text", std::string("\xfd\x37zXZ\0", 6) + day,
         "corrupt xz data (compressed data is corrupt)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.write("corrupt.log", c.bytes);
        // The same error whatever the size of the reads.
        for (const std::size_t chunk : {std::size_t{7}, std::size_t{65536}})
            EXPECT_EQ(readError(path, chunk), path + ": " + c.message) << "reads of " << chunk;
    }
}

// The limit applies to the window that a header asks for, not to what the data uses: the day's
// text is far smaller than these windows. It is checked for each member, so a second one can fail
// after the first was read.
TEST(LogInput, AWindowBeyondTheLimitIsAnError) {
    ScratchDir dir("log_input");
    const std::string day = readBytes(kLogs + "day.sbs");
    struct Case {
        const char* what;
        std::string bytes;
        std::string message; // after "FILE: "
    };
    // zstd's byte 0x89 is 128 MiB plus one eighth, 144 MiB; 0x90 has exponent 18, 256 MiB; 0xa8
    // has 21, 2048 MiB. A single segment has no window byte, and its content size takes that
    // place. For xz an odd byte means 3 instead of 2: 31 gives 3 shifted left by 26, 192 MiB; 37
    // gives 3 shifted by 29, 1536 MiB; 32 gives 2 shifted by 27, 256 MiB.
    const Case cases[] = {
        {"zstd, 144 MiB", zstdFrameWithWindowByte(day, 0x89),
         "the zstd data needs a window of 144 MiB, more than the 128 MiB allowed"},
        {"zstd --long=31, 2 GiB", zstdFrameWithWindowByte(day, 0xa8),
         "the zstd data needs a window of 2048 MiB, more than the 128 MiB allowed"},
        {"zstd, in the second frame", zstdFrame(day) + zstdFrameWithWindowByte(day, 0x90),
         "the zstd data needs a window of 256 MiB, more than the 128 MiB allowed"},
        {"zstd, a single segment of 3 GiB", zstdSingleSegmentFrame(day, std::uint64_t{3} << 30),
         "the zstd data needs a window of 3072 MiB, more than the 128 MiB allowed"},
        // A frame that is corrupt as well: the window is what is said, whatever the reads.
        {"zstd, a corrupt single segment of 512 MiB",
         std::string("\x28\xb5\x2f\xfd\x42\x98\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00"
                     "\x00\x00\x00\x00\x04\xef\x70\x89\x59\x36\x5c",
                     27),
         "the zstd data needs a window of 512 MiB, more than the 128 MiB allowed"},
        {"xz, 192 MiB", xzStreamWithDictionaryByte(day, 31),
         "the xz data needs a window of 192 MiB, more than the 128 MiB allowed"},
        {"xz, 1536 MiB", xzStreamWithDictionaryByte(day, 37),
         "the xz data needs a window of 1536 MiB, more than the 128 MiB allowed"},
        {"xz, in the second stream", xzStream(day) + xzStreamWithDictionaryByte(day, 32),
         "the xz data needs a window of 256 MiB, more than the 128 MiB allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.write("wide.log", c.bytes);
        // Seven bytes a call and 64 KiB a call must end in the same message, so what is reported
        // can't depend on how much text the caller asks for at once.
        for (const std::size_t chunk : {std::size_t{7}, std::size_t{65536}})
            EXPECT_EQ(readError(path, chunk), path + ": " + c.message) << chunk << "-byte reads";
    }
}

} // namespace
