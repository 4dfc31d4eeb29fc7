#pragma once

#include "decoded_prefix.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

// zstd and xz written and read by their libraries, the way their tools write them, and the
// hand-made frames that the tools would need gigabytes of memory to write; gzip written and
// read by zlib.
namespace rangeconv::testing_support {

using Compress = std::function<std::string(std::string_view)>;

/// One zstd frame of the text, with its content size and, by default, a checksum (as the
/// zstd tool writes it).
std::string zstdFrame(std::string_view text, int level = 3, bool checksum = true);

/// A skippable frame (magic 0x184D2A50 + nibble) holding these bytes.
std::string skippableFrame(std::string_view content, unsigned nibble = 0);

/// One zstd frame of raw blocks that asks for this window (its window byte: exponent in the
/// top five bits, eighths in the low three), with no content size; the text stays under
/// 128 KiB, one block.
std::string zstdFrameWithWindowByte(std::string_view text, unsigned char windowByte);

/// One zstd frame of a single segment that says its content is contentSize bytes long (its
/// window), whatever the raw block after it holds.
std::string zstdSingleSegmentFrame(std::string_view text, std::uint64_t contentSize);

/// One xz stream of the text at that preset, with that check (liblzma's lzma_check; 4 is
/// CRC64, the xz tool's).
std::string xzStream(std::string_view text, std::uint32_t preset = 6, int check = 4);

/// One xz stream of the text with its block header changed to ask for a dictionary of that
/// LZMA2 size byte (30: 128 MiB, 31: 192 MiB, 37: 1536 MiB), its CRC32 made right again.
std::string xzStreamWithDictionaryByte(std::string_view text, unsigned char dictionaryByte);

/// Cuts of text at these fractions of its length, each compressed on its own, one after the
/// other.
std::string membersOf(const std::string& text, std::initializer_list<double> cuts,
                      const Compress& compress);

/// One gzip member of the text at that level, as zlib writes it.
std::string gzipped(std::string_view text, int level = 6);

/// The bytes with one of them changed to `to`.
std::string changed(std::string bytes, std::size_t at, unsigned char to);
/// The bytes with one of them XOR mask.
std::string flipped(std::string bytes, std::size_t at, unsigned char mask);

} // namespace rangeconv::testing_support
