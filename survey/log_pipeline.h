#pragma once

#include "survey/log_survey.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

// The knobs of surveyLogs that its tests turn, and what the pipeline held at most.
namespace rangeconv::survey {

/// Of a longer line only the first kMaxLogLineBytes + 1 bytes are kept, so memory stays
/// bounded; readSbsLine calls it malformed.
inline constexpr std::size_t kMaxLogLineBytes = kMaxSbsLineBytes;
/// A file is taken for a log only if an SBS line starts within its first this many bytes of
/// text (decompressed, for a compressed log).
inline constexpr std::uint64_t kSbsLogProbeBytes = std::uint64_t{1} << 20;

struct LogPipelineTuning {
    std::size_t blockBytes = std::size_t{1024} << 10; ///< text per block, cut at a line end
    unsigned shards = 0; ///< how many Confirmations share the aircraft; 0: from the threads
    /// The least time between two calls of LogSurveyHooks::snapshot; 0: whenever something
    /// has changed.
    std::chrono::milliseconds snapshotEvery{250};
};

struct LogPipelineStats {
    std::size_t buffers = 0;      ///< text buffers allocated, the readers' and the workers'
    std::size_t bufferBytes = 0;  ///< the size of each
    std::size_t largestBlock = 0; ///< the most text a block held
};

/// surveyLogs with the knobs set; stats, where given, is filled in.
SurveyResult surveyLogs(const std::vector<std::string>& inputs, const SurveySettings& settings,
                        unsigned threads, const LogSurveyHooks& hooks,
                        const LogPipelineTuning& tuning, LogPipelineStats* stats = nullptr);

} // namespace rangeconv::survey
