/*
 * Builds compressed inputs for tests, as strings of bytes. Ordinary zstd, xz and gzip data comes
 * from one-shot library calls into a buffer sized by the library's own bound, then cut to the
 * length written. Special zstd frames are put together byte by byte from a magic, a header and one
 * raw block, so a header can claim sizes its text doesn't have. A failed library call is reported
 * through gtest's EXPECT, which lets the function carry on and return.
 */
#include "compressed_text.h"

#include <gtest/gtest.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

namespace rangeconv::testing_support {

namespace {

// Low byte first: 0x184D2A50 in 4 bytes gives 50 2A 4D 18. Bits beyond the given count are
// dropped.
void appendLittleEndian(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(value >> (8 * i) & 0xff);
}

// The text as one last raw block.
std::string rawBlock(std::string_view text) {
    EXPECT_LT(text.size(), std::size_t{128} << 10);
    std::string out;
    // Bit 0 marks the last block, bits 1 and 2 are the type (0, raw) and the size starts at bit 3:
    // 5 bytes of text give 41, written 29 00 00.
    appendLittleEndian(out, text.size() << 3 | 1, 3);
    out += text;
    return out;
}

const std::string kZstdMagic = "\x28\xb5\x2f\xfd";

} // namespace

std::string zstdFrame(std::string_view text, int level, bool checksum) {
    ZSTD_CCtx* context = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, level);
    ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, checksum ? 1 : 0);
    std::string out(ZSTD_compressBound(text.size()), '\0');
    const std::size_t size =
        ZSTD_compress2(context, out.data(), out.size(), text.data(), text.size());
    ZSTD_freeCCtx(context);
    EXPECT_FALSE(ZSTD_isError(size)) << ZSTD_getErrorName(size);
    // An error code is a huge size_t, so resizing to it would throw; a failure gives an empty
    // string instead.
    out.resize(ZSTD_isError(size) ? 0 : size);
    return out;
}

std::string skippableFrame(std::string_view content, unsigned nibble) {
    std::string out;
    appendLittleEndian(out, 0x184D2A50u + nibble, 4);
    appendLittleEndian(out, content.size(), 4);
    return out += content;
}

std::string zstdFrameWithWindowByte(std::string_view text, unsigned char windowByte) {
    // Descriptor 0: no content size, no single segment, no checksum, no dictionary.
    return kZstdMagic + '\0' + static_cast<char>(windowByte) + rawBlock(text);
}

std::string zstdSingleSegmentFrame(std::string_view text, std::uint64_t contentSize) {
    // Descriptor 0xe0: an eight-byte content size and a single segment.
    std::string out = kZstdMagic + '\xe0';
    // Written as given, never compared with the text's length.
    appendLittleEndian(out, contentSize, 8);
    return out + rawBlock(text);
}

std::string xzStream(std::string_view text, std::uint32_t preset, int check) {
    std::string out(lzma_stream_buffer_bound(text.size()), '\0');
    std::size_t size = 0;
    const lzma_ret status =
        lzma_easy_buffer_encode(preset, static_cast<lzma_check>(check), nullptr,
                                reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                                reinterpret_cast<std::uint8_t*>(out.data()), &size, out.size());
    EXPECT_EQ(status, LZMA_OK);
    out.resize(size);
    return out;
}

std::string xzStreamWithDictionaryByte(std::string_view text, unsigned char dictionaryByte) {
    // A small dictionary to write it. The block header after the 12-byte stream header: its
    // size in fours less one, flags, the sizes the flags announce (variable-length numbers),
    // then the one filter, LZMA2 (0x21) with a one-byte property, the dictionary size.
    std::string out = xzStream(text, 0);
    const std::size_t header = 12;
    // A stored 2 means (2 + 1) * 4 = 12 bytes, CRC32 included. The cast keeps a byte of 0x80 or
    // more from turning negative.
    const std::size_t headerSize = (static_cast<unsigned char>(out[header]) + 1) * 4;
    const auto flags = static_cast<unsigned char>(out[header + 1]);
    std::size_t at = header + 2;
    for (const unsigned char sizeFlag : {0x40, 0x80}) {
        if (flags & sizeFlag) {
            // A set high bit means another byte of the same number follows.
            while (static_cast<unsigned char>(out[at]) & 0x80)
                ++at;
            ++at;
        }
    }
    EXPECT_EQ(flags & 0x03, 0) << "one filter";
    EXPECT_EQ(out.substr(at, 2), "\x21\x01");
    out[at + 2] = static_cast<char>(dictionaryByte);
    // The CRC covers the header from its size byte up to the CRC itself; left stale, a decoder
    // would reject the header before acting on the dictionary size.
    const uLong crc =
        crc32(0, reinterpret_cast<const Bytef*>(out.data() + header), uInt(headerSize - 4));
    std::string crcBytes;
    appendLittleEndian(crcBytes, crc, 4);
    out.replace(header + headerSize - 4, 4, crcBytes);
    return out;
}

// The cuts must ascend within 0 to 1. Ten bytes cut at 0.25 and 0.5 give members of 2, 3 and 5
// bytes; no cuts give one member.
std::string membersOf(const std::string& text, std::initializer_list<double> cuts,
                      const Compress& compress) {
    std::string out;
    std::size_t begin = 0;
    for (const double cut : cuts) {
        const auto end = static_cast<std::size_t>(static_cast<double>(text.size()) * cut);
        out += compress(std::string_view(text).substr(begin, end - begin));
        begin = end;
    }
    return out + compress(std::string_view(text).substr(begin));
}

std::string gzipped(std::string_view text, int level) {
    z_stream z{};
    // Adding 16 to the window bits asks zlib for a gzip wrapper instead of its own.
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&z, static_cast<uLong>(text.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Works on its own copy; a position past the end throws.
std::string changed(std::string bytes, std::size_t at, unsigned char to) {
    bytes.at(at) = static_cast<char>(to);
    return bytes;
}

std::string flipped(std::string bytes, std::size_t at, unsigned char mask) {
    bytes.at(at) = static_cast<char>(static_cast<unsigned char>(bytes.at(at)) ^ mask);
    return bytes;
}

} // namespace rangeconv::testing_support
