#include "survey/log_input.h"

#include "conversion/input_file.h"
#include "portable/files.h"
#include "survey/log_survey.h"

#include <cerrno>
#include <cstring>
#include <new>

#include <zlib.h>

namespace rangeconv::survey {

namespace {

// Big enough that a read from the page cache costs little per byte, small enough to stay in
// the cache while zlib works through it.
constexpr std::size_t kRawBytes = 256 * 1024;
constexpr unsigned char kGzipMagic0 = 0x1f;
constexpr unsigned char kGzipMagic1 = 0x8b;

} // namespace

std::string inputName(const std::string& path) {
    return path == kStandardInputPath ? std::string(kStandardInputName) : path;
}

bool startsAsGzip(const unsigned char* bytes, std::size_t size) {
    return size >= 2 && bytes[0] == kGzipMagic0 && bytes[1] == kGzipMagic1;
}

struct LogInput::Gzip {
    z_stream stream{};
    enum class State { BeforeMember, InMember, Done } state = State::BeforeMember;

    Gzip() {
        // 16 + 15: gzip members only, the largest window.
        if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
            throw std::bad_alloc();
    }
    ~Gzip() { inflateEnd(&stream); }
};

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
    refill();
    if (startsAsGzip(raw_.get(), rawEnd_))
        gzip_ = std::make_unique<Gzip>();
}

LogInput::~LogInput() {
    if (file_ && ownsFile_)
        std::fclose(file_);
}

void LogInput::failRead() const {
    throw SurveyInputError(name_ + ": " + portable::errorText(errno ? errno : EIO));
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
    return gzip_ ? inflateInto(into, size) : readPlain(into, size);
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

std::size_t LogInput::inflateInto(char* into, std::size_t size) {
    using State = Gzip::State;
    z_stream& z = gzip_->stream;
    z.next_out = reinterpret_cast<Bytef*>(into);
    // A block is a few megabytes at most, far below what avail_out holds.
    z.avail_out = static_cast<uInt>(size);
    while (z.avail_out > 0 && gzip_->state != State::Done) {
        if (gzip_->state == State::BeforeMember) {
            // Members follow each other, as gzip -d reads them; anything else ends the data.
            if (rawEnd_ - rawBegin_ < 2 && refill())
                continue;
            if (rawEnd_ == rawBegin_) {
                gzip_->state = State::Done;
                break;
            }
            if (rawEnd_ - rawBegin_ < 2 || raw_[rawBegin_] != kGzipMagic0 ||
                raw_[rawBegin_ + 1] != kGzipMagic1) {
                trailingData_ = true;
                gzip_->state = State::Done;
                break;
            }
            inflateReset(&z);
            gzip_->state = State::InMember;
        }
        if (rawEnd_ == rawBegin_ && !refill()) {
            endedEarly_ = true;
            gzip_->state = State::Done;
            break;
        }
        z.next_in = raw_.get() + rawBegin_;
        z.avail_in = static_cast<uInt>(rawEnd_ - rawBegin_);
        const int status = inflate(&z, Z_NO_FLUSH);
        rawBegin_ = rawEnd_ - z.avail_in;
        switch (status) {
        case Z_STREAM_END:
            gzip_->state = State::BeforeMember;
            break;
        case Z_OK:
        case Z_BUF_ERROR: // no progress without more input: the loop reads it
            break;
        case Z_MEM_ERROR:
            throw std::bad_alloc();
        default:
            throw SurveyInputError(
                name_ + ": corrupt gzip data (" +
                (z.msg ? std::string(z.msg) : "zlib status " + std::to_string(status)) + ")");
        }
    }
    return size - z.avail_out;
}

} // namespace rangeconv::survey
