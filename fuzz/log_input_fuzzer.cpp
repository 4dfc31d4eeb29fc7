// A log input of any bytes: plain, or gzip, zstd or xz by its first bytes, read whole at two
// read sizes. Aborts when one fails and the other does not or fails otherwise (the library's
// reason aside: libzstd may find the same corruption by another check); when, without an
// error, they give other texts or warnings (the text before an error is thrown away with the
// survey); when a read is short before the end; when plain bytes do not come back as they
// are; when a message does not name the input or holds a control character; and when a
// compressed input read without a warning or an error gives another text than its library's
// own reading of every member.
#include "survey/log_input.h"
#include "survey/log_survey.h"

#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

using namespace rangeconv::survey;

void require(bool holds, const char* what) {
    if (holds)
        return;
    std::fprintf(stderr, "fuzz case: %s\n", what);
    std::abort();
}

// LogInput reads a file by its name: one of this process's own, written again for each input,
// removed at once and named through its descriptor, so that however the fuzzer ends (it does
// not run the handlers of exit) nothing is left behind.
int scratchDescriptor() {
    static const int fd = [] {
        std::string name =
            (std::filesystem::temp_directory_path() / "log_input_fuzz.XXXXXX").string();
        const int opened = ::mkstemp(name.data());
        require(opened >= 0, "no scratch file");
        ::unlink(name.c_str());
        return opened;
    }();
    return fd;
}

const std::string& scratchFile() {
    static const std::string path = "/proc/self/fd/" + std::to_string(scratchDescriptor());
    return path;
}

struct Outcome {
    std::string text;
    std::vector<std::string> warnings;
    std::optional<std::string> error;
};

Outcome readAll(std::size_t chunk) {
    Outcome o;
    try {
        std::atomic<std::uint64_t> bytesRead{0};
        LogInput in(scratchFile(), bytesRead);
        std::vector<char> buffer(chunk);
        for (;;) {
            const std::size_t n = in.read(buffer.data(), chunk);
            o.text.append(buffer.data(), n);
            if (n < chunk) {
                require(in.read(buffer.data(), chunk) == 0, "a short read before the end");
                break;
            }
        }
        o.warnings = in.endWarnings();
    } catch (const SurveyInputError& e) {
        o.error = e.what();
    }
    return o;
}

void checkMessage(const std::string& message) {
    const std::string head = scratchFile() + ": ";
    require(message.compare(0, head.size(), head) == 0, "a message that does not name the input");
    for (const char c : message)
        require(static_cast<unsigned char>(c) >= 0x20, "a control character in a message");
}

// The libraries' own reading of every member, as their tools read a file.
std::string zstdReading(std::string_view bytes) {
    ZSTD_DCtx* context = ZSTD_createDCtx();
    ZSTD_inBuffer in{bytes.data(), bytes.size(), 0};
    std::string out;
    std::vector<char> chunk(1 << 16);
    for (;;) {
        ZSTD_outBuffer o{chunk.data(), chunk.size(), 0};
        const std::size_t r = ZSTD_decompressStream(context, &o, &in);
        out.append(chunk.data(), o.pos);
        if (ZSTD_isError(r) || (in.pos == in.size && o.pos < o.size))
            break;
    }
    ZSTD_freeDCtx(context);
    return out;
}

std::string xzReading(std::string_view bytes) {
    lzma_stream stream = LZMA_STREAM_INIT;
    require(lzma_stream_decoder(&stream, UINT64_MAX, LZMA_CONCATENATED) == LZMA_OK,
            "liblzma does not start");
    stream.next_in = reinterpret_cast<const std::uint8_t*>(bytes.data());
    stream.avail_in = bytes.size();
    std::string out;
    std::vector<char> chunk(1 << 16);
    for (lzma_ret status = LZMA_OK; status == LZMA_OK;) {
        stream.next_out = reinterpret_cast<std::uint8_t*>(chunk.data());
        stream.avail_out = chunk.size();
        status = lzma_code(&stream, LZMA_FINISH);
        out.append(chunk.data(), chunk.size() - stream.avail_out);
    }
    lzma_end(&stream);
    return out;
}

std::string gzipReading(std::string_view bytes) {
    z_stream z{};
    require(inflateInit2(&z, 16 + MAX_WBITS) == Z_OK, "zlib does not start");
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    std::string out;
    std::vector<char> chunk(1 << 16);
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(chunk.data());
        z.avail_out = static_cast<uInt>(chunk.size());
        const int status = inflate(&z, Z_NO_FLUSH);
        out.append(chunk.data(), chunk.size() - z.avail_out);
        if (status == Z_STREAM_END && z.avail_in > 0)
            inflateReset(&z);
        else if (status != Z_OK)
            break;
    }
    inflateEnd(&z);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = scratchDescriptor();
    require(::ftruncate(fd, 0) == 0, "the scratch file cannot be emptied");
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        require(n > 0, "the scratch file cannot be written");
        done += static_cast<std::size_t>(n);
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const Outcome small = readAll(7);
    const Outcome large = readAll(65536);
    // What a message says before the library's reason, if it gives one.
    const auto kind = [](const std::optional<std::string>& error) {
        return error ? error->substr(0, error->find(" (")) : std::string();
    };
    require(small.error.has_value() == large.error.has_value() &&
                kind(small.error) == kind(large.error),
            "two read sizes fail differently");
    require(small.error || (small.text == large.text && small.warnings == large.warnings),
            "two read sizes read differently");
    if (small.error)
        checkMessage(*small.error);
    for (const std::string& w : small.warnings)
        checkMessage(w);

    const LogCompression compression = compressionOf(data, size);
    if (compression == LogCompression::None) {
        require(!small.error && small.warnings.empty() && small.text == bytes,
                "plain bytes changed");
        return 0;
    }
    if (small.error || !small.warnings.empty())
        return 0;
    const std::string theirs = compression == LogCompression::Zstd ? zstdReading(bytes)
                               : compression == LogCompression::Xz ? xzReading(bytes)
                                                                   : gzipReading(bytes);
    require(small.text == theirs, "the library reads another text");
    return 0;
}
