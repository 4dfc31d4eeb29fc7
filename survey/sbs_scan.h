#pragma once

#include "survey/sbs_message.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Finding the lines of SBS text and their commas. A block of a log is gone over once, 64 bytes
// at a time, into bit masks of its commas and its LFs; each line, its comma count and, when
// the reader asks, the places of its commas follow from the masks without another look at its
// bytes.
namespace rangeconv::survey {

/// A line without its LF, as a scan found it.
struct SbsLine {
    std::string_view text;
    std::size_t commaCount = 0;
    /// Bit firstBit + i of the words from commaBits on is set where text[i] is a comma.
    const std::uint64_t* commaBits = nullptr;
    unsigned firstBit = 0;
};

/// The places in line.text of its first min(line.commaCount, most) commas, in order; how many.
/// Here, so that the reader of every line has it inline.
inline std::size_t commaPlaces(const SbsLine& line, std::uint32_t* places, std::size_t most) {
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
                *out++ = base + static_cast<std::uint32_t>(std::countr_zero(bits));
        for (bits &= ~std::uint64_t{0} >> (63 - lastBit % 64); bits != 0; bits &= bits - 1)
            *out++ = base + static_cast<std::uint32_t>(std::countr_zero(bits));
        return most;
    }
    for (std::size_t k = 0; k < most; ++k) {
        while (bits == 0) {
            bits = *++word;
            base += 64;
        }
        places[k] = base + static_cast<std::uint32_t>(std::countr_zero(bits));
        bits &= bits - 1;
    }
    return most;
}

/// One line, every byte of which belongs to it (an LF too), with its commas, whose masks go
/// to bits: text.size() / 64 + 1 words, which the line points into.
SbsLine scanSbsLine(std::string_view text, std::uint64_t* bits);

/// The lines of a block of text in order, each without its LF, the last one also without:
/// "a\n\nb" has the lines "a", "" and "b", "a\n" only "a". Nothing past the text is read.
/// The text is less than 4 GiB; the scanner keeps room for the masks of the longest line it
/// has met, a few kilobytes at least.
///
///     SbsLineScanner lines;
///     lines.reset(block);
///     for (SbsLine line; lines.next(line);)
///         readSbsLine(line, report);
class SbsLineScanner {
  public:
    SbsLineScanner();

    /// Starts on text, which must outlive the scan.
    void reset(std::string_view text);

    /// The next line, false after the last; its commaBits hold until the next call.
    bool next(SbsLine& line) {
        if (line_ == lineCount_ && !fill())
            return false;
        const std::uint32_t end = lineEnds_[line_];
        const std::uint32_t commas = lineCommas_[line_];
        ++line_;
        line.text = std::string_view(window_ + lineStart_, end - lineStart_);
        line.commaCount = commas - commasStart_;
        line.commaBits = commaBits_.data() + lineStart_ / 64;
        line.firstBit = lineStart_ % 64;
        lineStart_ = end + 1;
        commasStart_ = commas;
        return true;
    }

  private:
    bool fill();

    // The text still to scan: from the first line that the last window did not finish.
    const char* rest_ = nullptr;
    const char* end_ = nullptr;
    // The window of whole lines scanned last, from window_ on: the commas as bits, word w for
    // bytes 64w to 64w + 63, how many come before each word, where each line ends and how many
    // commas come before its end.
    const char* window_ = nullptr;
    std::vector<std::uint64_t> commaBits_;
    std::vector<std::uint32_t> commasBefore_;
    std::vector<std::uint32_t> lineEnds_;
    std::vector<std::uint32_t> lineCommas_;
    std::size_t line_ = 0;
    std::size_t lineCount_ = 0;
    std::uint32_t lineStart_ = 0;
    std::uint32_t commasStart_ = 0;
};

} // namespace rangeconv::survey
