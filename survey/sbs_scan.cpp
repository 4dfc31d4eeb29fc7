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
// Two line ends a chunk are written whether it has them or not (scanWindow).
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

// Bits counted by the processor's instruction, or with shifts and masks where it may have none:
// std::popcount is a library call on a baseline x86-64.
template <bool kInstruction> [[gnu::always_inline]] inline std::uint32_t bitCount(std::uint64_t x) {
    if constexpr (kInstruction) {
        return static_cast<std::uint32_t>(__builtin_popcountll(x));
    } else {
        x = x - ((x >> 1) & 0x5555555555555555ULL);
        x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
        x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
        return static_cast<std::uint32_t>((x * 0x0101010101010101ULL) >> 56);
    }
}

struct Window {
    const char* text;
    std::size_t available; ///< bytes from text on
    std::vector<std::uint64_t>& commaBits;
    std::vector<std::uint32_t>& commasBefore;
    std::uint32_t* lineEnds;
    std::uint32_t* lineCommas;
};

struct Scanned {
    std::size_t size;    ///< bytes scanned
    std::uint32_t lines; ///< whole lines among them
};

// The window's whole lines, or the line that starts it if it is longer: the masks 64 bytes at
// a time with each chunk's commas counted, then each line's count up to its end.
template <bool kInstruction> [[gnu::always_inline]] inline Scanned scanWindow(const Window& w) {
    std::uint32_t* const ends = w.lineEnds;
    std::uint32_t commas = 0;
    std::uint32_t lines = 0;
    std::size_t at = 0;
    for (std::size_t word = 0; at < w.available; at += kChunk, ++word) {
        if (at >= kWindowBytes) {
            if (lines > 0)
                break;
            // A line longer than the window: on to its end.
            if (word + 1 >= w.commaBits.size()) {
                w.commaBits.resize(2 * w.commaBits.size());
                w.commasBefore.resize(w.commaBits.size());
            }
        }
        const Masks m = masksAt(w.text + at, w.available - at);
        w.commaBits[word] = m.commas;
        w.commasBefore[word] = commas;
        commas += bitCount<kInstruction>(m.commas);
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
    const std::size_t size = std::min(at, w.available);
    // The word that a line ending at size looks at.
    w.commaBits[(size + kChunk - 1) / kChunk] = 0;
    w.commasBefore[(size + kChunk - 1) / kChunk] = commas;
    if (size == w.available && (lines == 0 || ends[lines - 1] + 1 < size))
        ends[lines++] = static_cast<std::uint32_t>(size); // the text's last line, without an LF
    for (std::uint32_t i = 0; i < lines; ++i) {
        const std::uint32_t end = ends[i];
        w.lineCommas[i] = w.commasBefore[end / kChunk] +
                          bitCount<kInstruction>(w.commaBits[end / kChunk] &
                                                 ((std::uint64_t{1} << end % kChunk) - 1));
    }
    return {size, lines};
}

// Every x86-64 processor but the first few has POPCNT, which the build may not assume: the scan
// is built both ways, and the processor picks.
#if defined(__x86_64__) && !defined(__POPCNT__) && !defined(RANGECONV_PORTABLE_COMMAS)
[[gnu::target("popcnt")]] Scanned scanWindowCounting(const Window& w) {
    return scanWindow<true>(w);
}
Scanned scanWindowShifting(const Window& w) {
    return scanWindow<false>(w);
}
const bool kHasPopcnt = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("popcnt") != 0;
}();
Scanned scanWindowHere(const Window& w) {
    return kHasPopcnt ? scanWindowCounting(w) : scanWindowShifting(w);
}
#elif defined(RANGECONV_PORTABLE_COMMAS)
// The portable scan counts with shifts and masks too, for its test.
Scanned scanWindowHere(const Window& w) {
    return scanWindow<false>(w);
}
#else
Scanned scanWindowHere(const Window& w) {
    return scanWindow<true>(w);
}
#endif

} // namespace

SbsLine scanSbsLine(std::string_view text, std::uint64_t* bits) {
    bits[text.size() / kChunk] = 0;
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); at += kChunk) {
        const std::uint64_t commas = masksAt(text.data() + at, text.size() - at).commas;
        bits[at / kChunk] = commas;
        count += bitCount<false>(commas);
    }
    return {text, count, bits, 0};
}

SbsLineScanner::SbsLineScanner()
    : commaBits_(kWindowBytes / kChunk + 1), commasBefore_(kWindowBytes / kChunk + 1),
      lineEnds_(kWindowBytes + kChunk + kLinesPastEnd), lineCommas_(lineEnds_.size()) {}

void SbsLineScanner::reset(std::string_view text) {
    rest_ = text.data();
    end_ = text.data() + text.size();
    line_ = lineCount_ = 0;
}

bool SbsLineScanner::fill() {
    if (rest_ == end_)
        return false;
    window_ = rest_;
    const auto available = static_cast<std::size_t>(end_ - rest_);
    const Scanned scanned = scanWindowHere(
        {window_, available, commaBits_, commasBefore_, lineEnds_.data(), lineCommas_.data()});
    rest_ = scanned.size == available ? end_ : window_ + lineEnds_[scanned.lines - 1] + 1;
    lineCount_ = scanned.lines;
    line_ = 0;
    lineStart_ = 0;
    commasStart_ = 0;
    return true;
}

} // namespace rangeconv::survey
