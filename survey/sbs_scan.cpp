#include "survey/sbs_scan.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__) && !defined(RANGECONV_PORTABLE_COMMAS)
#include <emmintrin.h>
#endif

namespace rangeconv::survey {

namespace {

constexpr std::size_t kChunk = 64;
// Text is scanned a window at a time, so that the lines are still in the cache when they are
// read; the window's last line, unfinished, is scanned again at the start of the next one.
constexpr std::size_t kWindowBytes = 4096;
// Two line ends a chunk are written whether it has them or not (fill).
constexpr std::size_t kLinesPastEnd = 2;

struct Masks {
    std::uint64_t commas = 0;   ///< bit i set where byte i of the chunk is a comma
    std::uint64_t lineEnds = 0; ///< and where it is an LF
};

// RANGECONV_PORTABLE_COMMAS: the portable scan on x86-64 too, for its test.
#if defined(__SSE2__) && !defined(RANGECONV_PORTABLE_COMMAS)
std::uint64_t bitsOf(__m128i bytes, __m128i c) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, c)));
}

Masks chunkMasks(const char* p) {
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i lf = _mm_set1_epi8('\n');
    Masks m;
    for (int i = 0; i < 4; ++i) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        m.commas |= bitsOf(bytes, comma) << (16 * i);
        m.lineEnds |= bitsOf(bytes, lf) << (16 * i);
    }
    return m;
}
#else
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;

std::uint64_t load8(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    if constexpr (std::endian::native == std::endian::big)
        w = __builtin_bswap64(w);
    return w;
}

// Bit i set where byte i of the eight in w is c. The comparison sets the high bit of each
// such byte (exactly: the short zero-byte test, (x - ones) & ~x, would also flag the byte
// after one, through the borrow); the multiplication gathers those eight bits into the top
// byte, each partial product at a bit of its own, so nothing carries.
std::uint64_t bitsOf(std::uint64_t w, char c) {
    const std::uint64_t x = w ^ (kOnes * static_cast<unsigned char>(c));
    const std::uint64_t high = ~(((x & kLow7) + kLow7) | x | kLow7);
    return ((high >> 7) * 0x0102040810204080ULL) >> 56;
}

Masks chunkMasks(const char* p) {
    Masks m;
    for (int i = 0; i < 8; ++i) {
        const std::uint64_t w = load8(p + 8 * i);
        m.commas |= bitsOf(w, ',') << (8 * i);
        m.lineEnds |= bitsOf(w, '\n') << (8 * i);
    }
    return m;
}
#endif

// The masks of the size bytes at p, fewer than a chunk: from a copy, so that nothing past
// them is read.
Masks tailMasks(const char* p, std::size_t size) {
    char chunk[kChunk] = {};
    std::memcpy(chunk, p, size);
    return chunkMasks(chunk);
}

Masks masksAt(const char* p, std::size_t size) {
    return size >= kChunk ? chunkMasks(p) : tailMasks(p, size);
}

// The lowest set bit's index, of a word that has one.
std::uint32_t lowestBit(std::uint64_t x) {
    return static_cast<std::uint32_t>(std::countr_zero(x));
}

std::uint32_t bitCount(std::uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555ULL);
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<std::uint32_t>((x * 0x0101010101010101ULL) >> 56);
}

} // namespace

std::size_t commaPlaces(const SbsLine& line, std::uint32_t* places, std::size_t most) {
    most = std::min(most, line.commaCount);
    if (most == 0)
        return 0;
    const std::uint64_t* word = line.commaBits;
    std::uint64_t bits = *word & (~std::uint64_t{0} << line.firstBit);
    // The offset from the line's start of the word's bit 0, modulo 2^32.
    std::uint32_t base = 0 - line.firstBit;
    if (most == line.commaCount) {
        // All of them, so word by word up to the line's end with nothing counted.
        const std::size_t lastBit = line.firstBit + line.text.size() - 1;
        const std::uint64_t* const lastWord = line.commaBits + lastBit / 64;
        std::uint32_t* out = places;
        for (; word != lastWord; bits = *++word, base += 64)
            for (; bits != 0; bits &= bits - 1)
                *out++ = base + lowestBit(bits);
        for (bits &= ~std::uint64_t{0} >> (63 - lastBit % 64); bits != 0; bits &= bits - 1)
            *out++ = base + lowestBit(bits);
        return most;
    }
    for (std::size_t k = 0; k < most; ++k) {
        while (bits == 0) {
            bits = *++word;
            base += 64;
        }
        places[k] = base + lowestBit(bits);
        bits &= bits - 1;
    }
    return most;
}

SbsLine scanSbsLine(std::string_view text, std::uint64_t* bits) {
    bits[text.size() / kChunk] = 0;
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); at += kChunk) {
        const std::uint64_t commas = masksAt(text.data() + at, text.size() - at).commas;
        bits[at / kChunk] = commas;
        count += bitCount(commas);
    }
    return {text, count, bits, 0};
}

SbsLineScanner::SbsLineScanner()
    : commaBits_(kWindowBytes / kChunk + 1), commasBefore_(kWindowBytes / kChunk + 1),
      lineEnds_(kWindowBytes + kChunk + kLinesPastEnd) {}

void SbsLineScanner::reset(std::string_view text) {
    rest_ = text.data();
    end_ = text.data() + text.size();
    line_ = lineCount_ = 0;
}

// Scans the next window: its whole lines, or the line that starts it if it is longer.
bool SbsLineScanner::fill() {
    if (rest_ == end_)
        return false;
    window_ = rest_;
    const auto available = static_cast<std::size_t>(end_ - rest_);
    std::uint32_t* ends = lineEnds_.data();
    std::uint32_t commas = 0;
    std::uint32_t lines = 0;
    std::size_t at = 0;
    for (std::size_t word = 0; at < available; at += kChunk, ++word) {
        if (at >= kWindowBytes) {
            if (lines > 0)
                break;
            // A line longer than the window: on to its end.
            if (word + 1 >= commaBits_.size()) {
                commaBits_.resize(2 * commaBits_.size());
                commasBefore_.resize(commaBits_.size());
            }
        }
        const Masks m = masksAt(window_ + at, available - at);
        commaBits_[word] = m.commas;
        commasBefore_[word] = commas;
        commas += bitCount(m.commas);
        // The first two line ends of the chunk are written whether it has them or not, which
        // only writes past the last.
        const auto offset = static_cast<std::uint32_t>(at);
        std::uint64_t e = m.lineEnds;
        ends[lines] = offset + lowestBit(e | std::uint64_t{1} << 63);
        e &= e - 1;
        ends[lines + 1] = offset + lowestBit(e | std::uint64_t{1} << 63);
        e &= e - 1;
        lines += (m.lineEnds != 0) + ((m.lineEnds & (m.lineEnds - 1)) != 0);
        for (; e != 0; e &= e - 1)
            ends[lines++] = offset + lowestBit(e);
    }
    const std::size_t size = std::min(at, available);
    // The sentinel word that a line ending at size looks at.
    commaBits_[(size + kChunk - 1) / kChunk] = 0;
    commasBefore_[(size + kChunk - 1) / kChunk] = commas;
    const std::uint32_t lastEnd = lines > 0 ? ends[lines - 1] + 1 : 0;
    if (size == available) {
        if (lastEnd < size)
            ends[lines++] = static_cast<std::uint32_t>(size); // without an LF
        rest_ = end_;
    } else {
        rest_ = window_ + lastEnd;
    }
    lineCount_ = lines;
    line_ = 0;
    lineStart_ = 0;
    commasStart_ = 0;
    return true;
}

} // namespace rangeconv::survey
