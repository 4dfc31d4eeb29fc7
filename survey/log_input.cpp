#include "survey/log_input.h"

#include "conversion/input_file.h"
#include "portable/files.h"
#include "survey/log_survey.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <optional>

#include <lzma.h>
#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>

namespace rangeconv::survey {

namespace {

// Big enough that a read from the page cache costs little per byte, small enough to stay in
// the cache while the decoder works through it.
constexpr std::size_t kRawBytes = 256 * 1024;
constexpr unsigned char kGzipMagic[] = {0x1f, 0x8b};
constexpr unsigned char kZstdMagic[] = {0x28, 0xb5, 0x2f, 0xfd};
constexpr unsigned char kXzMagic[] = {0xfd, '7', 'z', 'X', 'Z', 0x00};
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

template <std::size_t N>
bool startsWith(const unsigned char* bytes, std::size_t size, const unsigned char (&magic)[N]) {
    return size >= N && std::memcmp(bytes, magic, N) == 0;
}

std::uint64_t littleEndian(const unsigned char* bytes, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t i = size; i-- > 0;)
        value = value << 8 | bytes[i];
    return value;
}

// 0x184D2A50 to 0x184D2A5F: frames of other programs' data, which a decoder passes over.
bool startsAsSkippableFrame(const unsigned char* bytes, std::size_t size) {
    return size >= 4 && (bytes[0] & 0xf0) == 0x50 && bytes[1] == 0x2a && bytes[2] == 0x4d &&
           bytes[3] == 0x18;
}

[[noreturn]] void failCorrupt(const std::string& name, LogCompression compression,
                              const std::string& reason) {
    throw SurveyInputError(name + ": corrupt " + compressionName(compression) + " data (" + reason +
                           ")");
}

[[noreturn]] void failWindow(const std::string& name, LogCompression compression,
                             std::uint64_t windowMiB) {
    throw SurveyInputError(name + ": the " + compressionName(compression) +
                           " data needs a window of " + std::to_string(windowMiB) +
                           " MiB, more than the " + std::to_string(kMostWindowBytes / kMiB) +
                           " MiB allowed");
}

} // namespace

std::string inputName(const std::string& path) {
    return path == kStandardInputPath ? std::string(kStandardInputName) : path;
}

LogCompression compressionOf(const unsigned char* bytes, std::size_t size) {
    if (startsWith(bytes, size, kGzipMagic))
        return LogCompression::Gzip;
    if (startsWith(bytes, size, kZstdMagic) || startsAsSkippableFrame(bytes, size))
        return LogCompression::Zstd;
    if (startsWith(bytes, size, kXzMagic))
        return LogCompression::Xz;
    return LogCompression::None;
}

const char* compressionName(LogCompression compression) {
    switch (compression) {
    case LogCompression::Gzip:
        return "gzip";
    case LogCompression::Zstd:
        return "zstd";
    case LogCompression::Xz:
        return "xz";
    case LogCompression::None:
        break;
    }
    return "plain";
}

// One format's decoding, a member at a time (gzip's members, zstd's frames, xz's streams);
// LogInput gives it the bytes as stored and says where the file ends.
class LogInput::Decoder {
  public:
    enum class Next { Member, End, Trailing, Skipped };
    struct Step {
        std::size_t used = 0; ///< input taken
        std::size_t made = 0; ///< text written
        bool memberEnded = false;
    };

    explicit Decoder(const std::string& name) : name_(name) {}
    virtual ~Decoder() = default;
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    /// How many bytes next() wants to see at once, where the file has them.
    virtual std::size_t lookahead() const = 0;
    /// Between members, given the bytes there are (all of them when ended): whether another
    /// member starts (and is begun), the data ends, or something else follows; or `skipped`
    /// bytes of padding were passed over and it wants to look again.
    virtual Next next(const unsigned char* bytes, std::size_t size, bool ended,
                      std::size_t& skipped) = 0;
    /// Decodes in the member; throws SurveyInputError on corrupt data.
    virtual Step decode(const unsigned char* in, std::size_t inSize, char* out,
                        std::size_t outSize) = 0;

  protected:
    const std::string& name_;
};

namespace {

using Decoder = LogInput::Decoder;

class GzipDecoder final : public Decoder {
  public:
    explicit GzipDecoder(const std::string& name) : Decoder(name) {
        // 16 + 15: gzip members only, the largest window.
        if (inflateInit2(&stream_, 16 + MAX_WBITS) != Z_OK)
            throw std::bad_alloc();
    }
    ~GzipDecoder() override { inflateEnd(&stream_); }

    std::size_t lookahead() const override { return sizeof kGzipMagic; }

    Next next(const unsigned char* bytes, std::size_t size, bool, std::size_t&) override {
        if (size == 0)
            return Next::End;
        if (!startsWith(bytes, size, kGzipMagic))
            return Next::Trailing;
        inflateReset(&stream_);
        return Next::Member;
    }

    Step decode(const unsigned char* in, std::size_t inSize, char* out,
                std::size_t outSize) override {
        stream_.next_in = const_cast<Bytef*>(in);
        stream_.avail_in = static_cast<uInt>(std::min<std::size_t>(inSize, UINT_MAX));
        stream_.next_out = reinterpret_cast<Bytef*>(out);
        stream_.avail_out = static_cast<uInt>(std::min<std::size_t>(outSize, UINT_MAX));
        const int status = inflate(&stream_, Z_NO_FLUSH);
        Step step;
        step.used = inSize - stream_.avail_in;
        step.made = outSize - stream_.avail_out;
        switch (status) {
        case Z_STREAM_END:
            step.memberEnded = true;
            break;
        case Z_OK:
        case Z_BUF_ERROR: // no progress without more input: the caller reads it
            break;
        case Z_MEM_ERROR:
            throw std::bad_alloc();
        default:
            failCorrupt(name_, LogCompression::Gzip,
                        stream_.msg ? std::string(stream_.msg)
                                    : "zlib status " + std::to_string(status));
        }
        return step;
    }

  private:
    z_stream stream_{};
};

constexpr int kZstdWindowLogMost = 27;
static_assert(kMostWindowBytes == std::uint64_t{1} << kZstdWindowLogMost);
// Magic, descriptor, window byte, dictionary ID and content size at their largest.
constexpr std::size_t kZstdHeaderMost = 18;

struct ZstdHeader {
    std::uint64_t window = 0;
    std::optional<std::uint64_t> contentSize;
};

// What a frame header says, as the format defines it; nothing where the bytes do not hold the
// whole header.
std::optional<ZstdHeader> zstdHeaderOf(const unsigned char* header, std::size_t size) {
    if (size < 5)
        return std::nullopt;
    const unsigned descriptor = header[4];
    const bool singleSegment = (descriptor & 0x20) != 0;
    constexpr std::size_t kDictionaryIdBytes[] = {0, 1, 2, 4};
    const std::size_t contentSizeFlag = descriptor >> 6;
    const std::size_t contentSizeBytes =
        contentSizeFlag == 0 ? (singleSegment ? 1 : 0) : std::size_t{1} << contentSizeFlag;
    const std::size_t at = 5 + (singleSegment ? 0 : 1) + kDictionaryIdBytes[descriptor & 3];
    if (size < at + contentSizeBytes)
        return std::nullopt;
    ZstdHeader h;
    if (contentSizeBytes > 0)
        h.contentSize =
            littleEndian(header + at, contentSizeBytes) + (contentSizeBytes == 2 ? 256 : 0);
    if (singleSegment) {
        // A single segment's window is its content.
        h.window = *h.contentSize;
    } else {
        const unsigned exponent = header[5] >> 3, mantissa = header[5] & 7;
        const std::uint64_t base = std::uint64_t{1} << (10 + exponent);
        h.window = base + base / 8 * mantissa;
    }
    return h;
}

class ZstdDecoder final : public Decoder {
  public:
    explicit ZstdDecoder(const std::string& name) : Decoder(name), context_(ZSTD_createDCtx()) {
        if (!context_)
            throw std::bad_alloc();
        ZSTD_DCtx_setParameter(context_, ZSTD_d_windowLogMax, kZstdWindowLogMost);
    }
    ~ZstdDecoder() override { ZSTD_freeDCtx(context_); }

    std::size_t lookahead() const override { return kZstdHeaderMost; }

    Next next(const unsigned char* bytes, std::size_t size, bool, std::size_t&) override {
        if (size == 0)
            return Next::End;
        header_.reset();
        made_ = 0;
        if (startsWith(bytes, size, kZstdMagic))
            header_ = zstdHeaderOf(bytes, size);
        else if (!startsAsSkippableFrame(bytes, size))
            return Next::Trailing;
        return Next::Member;
    }

    Step decode(const unsigned char* in, std::size_t inSize, char* out,
                std::size_t outSize) override {
        // libzstd refuses such a frame too, but with a large output buffer it may find the
        // data corrupt first: the error would depend on the size of the reads.
        if (header_ && header_->window > kMostWindowBytes)
            failWindow(name_, LogCompression::Zstd, (header_->window + kMiB - 1) / kMiB);
        ZSTD_inBuffer input{in, inSize, 0};
        ZSTD_outBuffer output{out, outSize, 0};
        const std::size_t result = ZSTD_decompressStream(context_, &output, &input);
        if (ZSTD_isError(result)) {
            switch (ZSTD_getErrorCode(result)) {
            case ZSTD_error_memory_allocation:
                throw std::bad_alloc();
            case ZSTD_error_frameParameter_windowTooLarge:
                if (header_)
                    failWindow(name_, LogCompression::Zstd, (header_->window + kMiB - 1) / kMiB);
                break;
            default:
                break;
            }
            failCorrupt(name_, LogCompression::Zstd, ZSTD_getErrorName(result));
        }
        // libzstd checks the content size a frame names when it decodes the frame in one
        // step, not always when it streams it through a small buffer: the text would depend
        // on the size of the reads.
        made_ += output.pos;
        if (header_ && header_->contentSize &&
            (result == 0 ? made_ != *header_->contentSize : made_ > *header_->contentSize))
            failCorrupt(name_, LogCompression::Zstd,
                        ZSTD_getErrorString(ZSTD_error_corruption_detected));
        return {input.pos, output.pos, result == 0};
    }

  private:
    ZSTD_DCtx* context_;
    std::optional<ZstdHeader> header_; ///< of the frame being read; none for a skippable one
    std::uint64_t made_ = 0;           ///< text of that frame so far
};

// What liblzma's codes mean here; it has no text of its own.
std::string lzmaReason(lzma_ret status) {
    switch (status) {
    case LZMA_DATA_ERROR:
        return "compressed data is corrupt";
    case LZMA_FORMAT_ERROR:
        return "not an xz stream";
    case LZMA_OPTIONS_ERROR:
        return "unsupported options";
    case LZMA_BUF_ERROR:
        return "unexpected end of input";
    default:
        return "liblzma status " + std::to_string(static_cast<int>(status));
    }
}

// Room for what the decoder needs besides the dictionary, well under a MiB: a dictionary of
// kMostWindowBytes fits, the next size an xz file can ask for (192 MiB) does not.
constexpr std::uint64_t kXzMemoryLimit = kMostWindowBytes + kMiB;

class XzDecoder final : public Decoder {
  public:
    explicit XzDecoder(const std::string& name) : Decoder(name) {}
    ~XzDecoder() override { lzma_end(&stream_); }

    std::size_t lookahead() const override { return sizeof kXzMagic; }

    // Streams may be followed by stream padding, zero bytes in fours, before the next.
    Next next(const unsigned char* bytes, std::size_t size, bool ended,
              std::size_t& skipped) override {
        const auto zeros = static_cast<std::size_t>(
            std::find_if(bytes, bytes + size, [](unsigned char b) { return b != 0; }) - bytes);
        if (zeros > 0) {
            padding_ += zeros;
            skipped = zeros;
            return Next::Skipped;
        }
        if (size == 0 && ended)
            return padding_ % 4 == 0 ? Next::End : Next::Trailing;
        if (padding_ % 4 != 0 || !startsWith(bytes, size, kXzMagic))
            return Next::Trailing;
        padding_ = 0;
        const lzma_ret status = lzma_stream_decoder(&stream_, kXzMemoryLimit, 0);
        if (status == LZMA_MEM_ERROR)
            throw std::bad_alloc();
        if (status != LZMA_OK)
            failCorrupt(name_, LogCompression::Xz, lzmaReason(status));
        return Next::Member;
    }

    Step decode(const unsigned char* in, std::size_t inSize, char* out,
                std::size_t outSize) override {
        stream_.next_in = in;
        stream_.avail_in = inSize;
        stream_.next_out = reinterpret_cast<std::uint8_t*>(out);
        stream_.avail_out = outSize;
        const lzma_ret status = lzma_code(&stream_, LZMA_RUN);
        Step step;
        step.used = inSize - stream_.avail_in;
        step.made = outSize - stream_.avail_out;
        switch (status) {
        case LZMA_STREAM_END:
            step.memberEnded = true;
            break;
        case LZMA_OK:
        case LZMA_BUF_ERROR: // no progress without more input: the caller reads it
            break;
        case LZMA_MEM_ERROR:
            throw std::bad_alloc();
        case LZMA_MEMLIMIT_ERROR:
            // What it would need is the dictionary and less than a MiB besides.
            failWindow(name_, LogCompression::Xz, lzma_memusage(&stream_) / kMiB);
        default:
            failCorrupt(name_, LogCompression::Xz, lzmaReason(status));
        }
        return step;
    }

  private:
    lzma_stream stream_ = LZMA_STREAM_INIT;
    std::uint64_t padding_ = 0;
};

} // namespace

LogInput::LogInput(const std::string& path, std::atomic<std::uint64_t>& bytesRead)
    : name_(inputName(path)), bytesRead_(bytesRead), raw_(new unsigned char[kRawBytes]) {
    if (path == kStandardInputPath) {
        file_ = stdin;
        ownsFile_ = false;
    } else {
        file_ = portable::openFile(path, "rb");
        if (!file_)
            throw SurveyInputError(name_ + ": " + portable::errorText(errno));
    }
    try {
        refill();
        compression_ = compressionOf(raw_.get(), rawEnd_);
        switch (compression_) {
        case LogCompression::Gzip:
            decoder_ = std::make_unique<GzipDecoder>(name_);
            break;
        case LogCompression::Zstd:
            decoder_ = std::make_unique<ZstdDecoder>(name_);
            break;
        case LogCompression::Xz:
            decoder_ = std::make_unique<XzDecoder>(name_);
            break;
        case LogCompression::None:
            break;
        }
    } catch (...) {
        if (ownsFile_)
            std::fclose(file_);
        throw;
    }
}

LogInput::~LogInput() {
    if (file_ && ownsFile_)
        std::fclose(file_);
}

void LogInput::failRead() const {
    throw SurveyInputError(name_ + ": " + portable::errorText(errno ? errno : EIO));
}

std::vector<std::string> LogInput::endWarnings() const {
    const std::string format = compressionName(compression_);
    std::vector<std::string> warnings;
    if (endedEarly_)
        warnings.push_back(name_ + ": the " + format +
                           " data ends early; read up to its last whole line");
    if (trailingData_)
        warnings.push_back(name_ + ": what follows the " + format + " data is not " + format +
                           "; ignored");
    return warnings;
}

// Keeps what has not been used yet at the front and reads behind it; false when nothing came.
bool LogInput::refill() {
    if (fileEnded_)
        return false;
    if (rawBegin_ > 0) {
        std::memmove(raw_.get(), raw_.get() + rawBegin_, rawEnd_ - rawBegin_);
        rawEnd_ -= rawBegin_;
        rawBegin_ = 0;
    }
    const std::size_t wanted = kRawBytes - rawEnd_;
    errno = 0;
    const std::size_t n = std::fread(raw_.get() + rawEnd_, 1, wanted, file_);
    bytesRead_.fetch_add(n, std::memory_order_relaxed);
    rawEnd_ += n;
    if (n < wanted) {
        if (std::ferror(file_))
            failRead();
        fileEnded_ = true;
    }
    return n > 0;
}

std::size_t LogInput::read(char* into, std::size_t size) {
    return decoder_ ? decodeInto(into, size) : readPlain(into, size);
}

std::size_t LogInput::readPlain(char* into, std::size_t size) {
    std::size_t done = std::min(size, rawEnd_ - rawBegin_);
    std::memcpy(into, raw_.get() + rawBegin_, done);
    rawBegin_ += done;
    if (done < size && !fileEnded_) {
        // Past the first bytes, straight into the caller's buffer.
        errno = 0;
        const std::size_t n = std::fread(into + done, 1, size - done, file_);
        bytesRead_.fetch_add(n, std::memory_order_relaxed);
        done += n;
        if (done < size) {
            if (std::ferror(file_))
                failRead();
            fileEnded_ = true;
        }
    }
    return done;
}

std::size_t LogInput::decodeInto(char* into, std::size_t size) {
    std::size_t done = 0;
    while (done < size && state_ != State::Done) {
        if (state_ == State::BetweenMembers) {
            // Members follow each other, as the format's own tool reads them; anything else
            // ends the data.
            if (rawEnd_ - rawBegin_ < decoder_->lookahead() && refill())
                continue;
            std::size_t skipped = 0;
            switch (
                decoder_->next(raw_.get() + rawBegin_, rawEnd_ - rawBegin_, fileEnded_, skipped)) {
            case Decoder::Next::Member:
                state_ = State::InMember;
                break;
            case Decoder::Next::Skipped:
                rawBegin_ += skipped;
                continue;
            case Decoder::Next::Trailing:
                trailingData_ = true;
                state_ = State::Done;
                continue;
            case Decoder::Next::End:
                state_ = State::Done;
                continue;
            }
        }
        // Past the file's end the decoder may still hold text that did not fit before.
        const bool noInput = rawEnd_ == rawBegin_ && !refill();
        const Decoder::Step step =
            decoder_->decode(raw_.get() + rawBegin_, rawEnd_ - rawBegin_, into + done, size - done);
        rawBegin_ += step.used;
        done += step.made;
        if (step.memberEnded) {
            state_ = State::BetweenMembers;
        } else if (noInput && step.made == 0) {
            endedEarly_ = true;
            state_ = State::Done;
        }
    }
    return done;
}

} // namespace rangeconv::survey
