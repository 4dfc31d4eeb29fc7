// A log input of any bytes: plain, or gzip, zstd or xz by its first bytes, read whole at two
// read sizes. Aborts when one fails and the other does not or fails otherwise (the library's
// reason aside: libzstd may find the same corruption by another check); when, without an
// error, they give other texts or warnings (the text before an error is thrown away with the
// survey); when a read is short before the end; when plain bytes do not come back as they
// are; when a message does not name the input or holds a control character; and when a
// compressed input read without a warning or an error gives another text than its library's
// own reading of every member.
#include "fuzz/fuzz_cases.h"
#include "survey/log_input.h"
#include "survey/log_survey.h"
#include "tests/decoded_prefix.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace rangeconv::survey;
using rangeconv::fuzzing::require;
using rangeconv::testing_support::gzipDecodedPrefix;
using rangeconv::testing_support::xzDecodedPrefix;
using rangeconv::testing_support::zstdDecodedPrefix;

struct Outcome {
    std::string text;
    std::vector<std::string> warnings;
    std::optional<std::string> error;
};

Outcome readAll(const std::string& path, std::size_t chunk) {
    Outcome o;
    try {
        std::atomic<std::uint64_t> bytesRead{0};
        LogInput in(path, bytesRead);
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

void checkMessage(const std::string& path, const std::string& message) {
    const std::string head = path + ": ";
    require(message.compare(0, head.size(), head) == 0, "a message that does not name the input");
    for (const char c : message)
        require(static_cast<unsigned char>(c) >= 0x20, "a control character in a message");
}

// The libraries' own reading of every member, as their tools read a file.
std::string libraryReading(LogCompression compression, std::string_view bytes) {
    try {
        return compression == LogCompression::Zstd ? zstdDecodedPrefix(bytes)
               : compression == LogCompression::Xz ? xzDecodedPrefix(bytes)
                                                   : gzipDecodedPrefix(bytes);
    } catch (const std::runtime_error& e) {
        require(false, e.what());
        return {};
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string& path = rangeconv::fuzzing::scratchWith(bytes);

    const Outcome small = readAll(path, 7);
    const Outcome large = readAll(path, 65536);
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
        checkMessage(path, *small.error);
    for (const std::string& w : small.warnings)
        checkMessage(path, w);

    const LogCompression compression = compressionOf(data, size);
    if (compression == LogCompression::None) {
        require(!small.error && small.warnings.empty() && small.text == bytes,
                "plain bytes changed");
        return 0;
    }
    if (small.error || !small.warnings.empty())
        return 0;
    require(small.text == libraryReading(compression, bytes), "the library reads another text");
    return 0;
}
