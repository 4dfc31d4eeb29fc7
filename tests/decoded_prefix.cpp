/*
 * Feeds a whole buffer to a streaming decoder and drains it through a 64 KiB chunk, keeping the
 * output produced before an error. The three functions share no state. A decoding error only ends
 * the loop, so the result alone doesn't tell callers whether the data was complete, cut short or
 * damaged.
 */
#include "decoded_prefix.h"

#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace rangeconv::testing_support {

std::string gzipDecodedPrefix(std::string_view bytes) {
    z_stream z{};
    // Adding 16 to the window bits makes zlib accept only a gzip wrapper.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
        throw std::runtime_error("zlib does not start");
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    std::string out;
    std::vector<char> chunk(1 << 16);
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(chunk.data());
        z.avail_out = static_cast<uInt>(chunk.size());
        const int status = inflate(&z, Z_NO_FLUSH);
        // Appended before the status is looked at, so bytes from the call that fails are kept.
        out.append(chunk.data(), chunk.size() - z.avail_out);
        // inflate stops at each member's end; the reset leaves next_in and avail_in alone, so the
        // next member follows on. Exhausted input ends the loop through Z_STREAM_END or
        // Z_BUF_ERROR.
        if (status == Z_STREAM_END && z.avail_in > 0)
            inflateReset(&z);
        else if (status != Z_OK)
            break;
    }
    inflateEnd(&z);
    return out;
}

std::string zstdDecodedPrefix(std::string_view bytes) {
    ZSTD_DCtx* context = ZSTD_createDCtx();
    if (context == nullptr)
        throw std::runtime_error("libzstd does not start");
    ZSTD_inBuffer in{bytes.data(), bytes.size(), 0};
    std::string out;
    std::vector<char> chunk(1 << 16);
    for (;;) {
        ZSTD_outBuffer o{chunk.data(), chunk.size(), 0};
        const std::size_t r = ZSTD_decompressStream(context, &o, &in);
        out.append(chunk.data(), o.pos);
        // A full chunk may leave output buffered inside the decoder: after exactly 65536 bytes the
        // loop goes round again, even with no input left.
        if (ZSTD_isError(r) || (in.pos == in.size && o.pos < o.size))
            break;
    }
    ZSTD_freeDCtx(context);
    return out;
}

std::string xzDecodedPrefix(std::string_view bytes) {
    lzma_stream stream = LZMA_STREAM_INIT;
    // UINT64_MAX lifts the memory limit; LZMA_CONCATENATED carries decoding on into the following
    // streams.
    if (lzma_stream_decoder(&stream, UINT64_MAX, LZMA_CONCATENATED) != LZMA_OK)
        throw std::runtime_error("liblzma does not start");
    stream.next_in = reinterpret_cast<const std::uint8_t*>(bytes.data());
    stream.avail_in = bytes.size();
    std::string out;
    std::vector<char> chunk(1 << 16);
    for (;;) {
        stream.next_out = reinterpret_cast<std::uint8_t*>(chunk.data());
        stream.avail_out = chunk.size();
        const lzma_ret status = lzma_code(&stream, LZMA_RUN);
        out.append(chunk.data(), chunk.size() - stream.avail_out);
        // Under LZMA_RUN a concatenated decoder doesn't report LZMA_STREAM_END, so spent input
        // with room left in the chunk marks the end.
        if (status != LZMA_OK || (stream.avail_in == 0 && stream.avail_out > 0))
            break;
    }
    lzma_end(&stream);
    return out;
}

} // namespace rangeconv::testing_support
