#pragma once

#include <string>
#include <string_view>

// What zlib, libzstd and liblzma themselves decode of some bytes, to hold the survey's own
// reading against. Shared by the tests and the log input fuzzer, so it needs no GoogleTest:
// a library that will not start throws std::runtime_error, and each side reports it its way.
namespace rangeconv::testing_support {

/// What zlib decodes of the gzip members before the data runs out or goes wrong.
std::string gzipDecodedPrefix(std::string_view bytes);
/// What libzstd decodes of the frames before the data runs out or goes wrong.
std::string zstdDecodedPrefix(std::string_view bytes);
/// What liblzma decodes of the streams before the data runs out or goes wrong.
std::string xzDecodedPrefix(std::string_view bytes);

} // namespace rangeconv::testing_support
