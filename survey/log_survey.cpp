#include "survey/log_survey.h"

#include "conversion/input_file.h"
#include "portable/files.h"
#include "survey/log_input.h"
#include "survey/log_pipeline.h"
#include "survey/sbs_scan.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

// Blocks of text cut at line ends go from the reader threads (one an input, the inputs in
// turn; compressed ones are decoded there) to the workers, which parse them in any order. A
// plain file is read by the workers themselves instead, each a range of it at a time, so that
// reading it takes as many cores as parsing it. Confirmation needs each aircraft's reports in
// input order, so the blocks are then put in input order ("sequenced"), and each shard of the
// aircraft takes its reports from every block in that order. A fixed pool of blocks bounds the
// memory; nothing is locked per line.
namespace rangeconv::survey {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kProgressEvery = std::chrono::milliseconds(250);
constexpr std::uint64_t kNoOffset = ~std::uint64_t{0};
constexpr std::size_t kReadPastBlock = 4096;
// Blocks in flight are two per worker, up to this many workers: more threads than that only
// wait, rather than each hold blocks of their own.
constexpr unsigned kMostBusyWorkers = 64;
// The order of a report beyond reach, which only its aircraft is counted for.
constexpr std::uint64_t kBeyondReach = ~std::uint64_t{0};

struct Block {
    std::unique_ptr<char[]> data; ///< for a reader's text; a range is read by a worker

    // From the reader: where in which input.
    std::size_t input = 0;
    std::uint64_t seq = 0;
    /// data from a reader, the worker's own buffer for a range: until the parse only.
    const char* text = nullptr;
    std::size_t size = 0;
    std::uint64_t textOffset = 0;       ///< of text[0] in the input's text
    std::uint64_t firstLineDropped = 0; ///< bytes an overlong first line lost

    // From the parse.
    std::uint32_t lines = 0;
    std::uint32_t positions = 0;
    std::uint32_t malformed = 0;
    std::uint32_t beyondRange = 0;
    std::uint32_t mlat = 0;
    std::uint32_t untimed = 0;
    std::uint64_t firstSbsLine = kNoOffset; ///< where in the input's text
    /// Its position lines that could not be read, the first numbered from 0 in the block.
    std::uint32_t unreadPositionLines = 0;
    bool positionLineRead = false;
    std::optional<QuotedLine> firstUnread;
    /// The first malformed lines, numbered from 0 in the block.
    std::array<QuotedLine, kQuotedMalformedLines> quotes;
    std::uint32_t quotesKept = 0;
    /// The position reports, grouped by shard; their order is the line within the block,
    /// kBeyondReach for those beyond reach.
    std::vector<OrderedReport> reports;
    std::vector<std::uint32_t> shardBegin; ///< shard s has reports [shardBegin[s], [s + 1])

    // From sequencing.
    std::uint64_t orderBase = 0;
    unsigned shardsLeft = 0;
};

struct Shard {
    Shard(const StationView& station, bool confirm) : confirmation(confirm), farthest(station) {}

    void count(const OrderedReport& r) {
        farthest.offer(r);
        ++counted;
        if (!r.report.hasTime)
            return;
        if (!firstTimeMs || r.report.timeMs < *firstTimeMs)
            firstTimeMs = r.report.timeMs;
        if (!lastTimeMs || r.report.timeMs > *lastTimeMs)
            lastTimeMs = r.report.timeMs;
    }
    // The aircraft's tables and the grid are far larger than what stays in the cache while
    // the text streams through it, so what a report needs is asked for a few reports ahead.
    void prefetch(const OrderedReport* reports, std::uint32_t i, std::uint32_t end) const {
        constexpr std::uint32_t kNumberAhead = 16, kTrackAhead = 8;
        if (i + kNumberAhead < end)
            confirmation.prefetchNumber(reports[i + kNumberAhead].report.icao);
        if (i + kTrackAhead < end) {
            const PositionReport& r = reports[i + kTrackAhead].report;
            confirmation.prefetchTrack(r.icao);
            farthest.prefetch(r.lat, r.lon);
        }
    }
    void take(OrderedReport& r, std::uint64_t orderBase) {
        if (r.order == kBeyondReach) {
            confirmation.see(r.report.icao);
            return;
        }
        r.order += orderBase;
        confirmation.add(r, out);
        for (const OrderedReport& c : out)
            count(c);
        out.clear();
    }
    void finish() {
        confirmation.finish(out);
        for (const OrderedReport& c : out)
            count(c);
        out.clear();
    }

    Confirmation confirmation;
    FarthestPositions farthest;
    std::uint64_t counted = 0;
    std::optional<std::int64_t> firstTimeMs;
    std::optional<std::int64_t> lastTimeMs;
    std::vector<OrderedReport> out;

    // Under the pipeline's lock: the next block (in sequence) and whether a worker has it.
    std::uint64_t next = 0;
    bool busy = false;
};

// What a worker reuses from block to block, so that parsing allocates nothing per line.
struct Scratch {
    std::unique_ptr<char[]> text; ///< a range of a plain file, read here to stay in the cache
    SbsLineScanner lines;
    std::vector<OrderedReport> reports;
    std::vector<std::uint32_t> shardOf;
    std::vector<std::uint32_t> fill;
    std::vector<Block*> blocks;
};

struct InputState {
    std::uint64_t blocks = 0; ///< handed over by the reader
    bool ended = false;
    // A plain file that the workers read in ranges: all of them are handed over at once.
    std::shared_ptr<std::FILE> rangesFile;
    std::uint64_t rangesSize = 0;
    std::uint64_t rangesClaimed = 0;
    std::uint64_t rangesRead = 0;
    std::exception_ptr error;
    std::vector<std::string> warnings;
    // Sequencing.
    bool sbsSeen = false;
    std::uint64_t lines = 0;
    UnreadPositionLines unread;
};

// What the file system says of a path before it is opened; nothing where it cannot tell (a
// name that is no UTF-8 on Windows, say), and then opening the file will.
struct PathFacts {
    bool known = false;
    bool directory = false;
    bool regular = false;
    std::optional<std::uint64_t> size;
};

PathFacts factsOf(const std::string& utf8) noexcept {
    PathFacts facts;
    try {
        const std::filesystem::path path(std::u8string(utf8.begin(), utf8.end()));
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(path, error);
        if (error)
            return facts;
        facts.known = true;
        facts.directory = std::filesystem::is_directory(status);
        facts.regular = std::filesystem::is_regular_file(status);
        if (facts.regular) {
            const std::uintmax_t size = std::filesystem::file_size(path, error);
            if (!error)
                facts.size = size;
        }
    } catch (...) {
        return {};
    }
    return facts;
}

// Blanks, tabs and a CR: what the reader passes over at a line's end.
bool blank(std::string_view line) {
    return std::all_of(line.begin(), line.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

// Whether a position line of the text could be read: asked only of a block that gave no
// report, rare enough to read it twice.
bool readsAPositionLine(const char* p, const char* end) {
    PositionReport report;
    while (p < end) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
        const char* const lineEnd = lf ? lf : end;
        const std::string_view line(p, static_cast<std::size_t>(lineEnd - p));
        if (isPositionLine(line) && readSbsLine(line, report) != SbsLineKind::Malformed)
            return true;
        p = lf ? lf + 1 : end;
    }
    return false;
}

// The last LF in [begin, end), or nullptr.
const char* lastLineEnd(const char* begin, const char* end) {
    while (end > begin)
        if (*--end == '\n')
            return end;
    return nullptr;
}

// Which shard an aircraft's reports go to. Not by Fibonacci hashing: AddressIndex numbers the
// addresses by it, and a shard's addresses would then crowd into one region of each table.
std::uint32_t shardHash(std::uint32_t icao) {
    // MurmurHash3's finaliser: every bit of the address moves every bit of the hash.
    std::uint32_t h = icao;
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

class Pipeline : public std::enable_shared_from_this<Pipeline> {
  public:
    Pipeline(const std::vector<std::string>& paths, const SurveySettings& settings,
             unsigned threads, const LogPipelineTuning& tuning, std::vector<PathFacts> facts,
             std::uint64_t bytesTotal);

    SurveyResult run(const LogSurveyHooks& hooks, LogPipelineStats* stats);

  private:
    void readInputs(std::atomic<bool>& mayBlock);
    bool handOverInRanges(std::size_t input);
    void readInput(std::size_t input);
    void readRange(std::FILE* file, std::uint64_t fileSize, Block& block, char* data);
    std::size_t readAt(std::size_t input, std::FILE* file, std::uint64_t offset, char* into,
                       std::size_t size) const;
    Block* acquire(std::size_t input);
    std::size_t blocksAvailable() const;
    Block* takeBlock();
    void submit(Block* block);
    void endInput(std::size_t input, std::exception_ptr error, std::vector<std::string> warnings);

    void work(unsigned worker, const LogSurveyHooks* hooks) noexcept;
    void workLoop(unsigned worker, const LogSurveyHooks* hooks);
    bool shardWork(std::unique_lock<std::mutex>& lock, Scratch& scratch, unsigned first);
    bool parseWork(std::unique_lock<std::mutex>& lock, Scratch& scratch);
    bool rangeWork(std::unique_lock<std::mutex>& lock, Scratch& scratch);
    void deliver(std::unique_lock<std::mutex>& lock, const LogSurveyHooks& hooks);
    bool snapshotDue(const LogSurveyHooks& hooks, Clock::time_point now) const;
    void snapshot(std::unique_lock<std::mutex>& lock, const LogSurveyHooks& hooks);
    void parse(Block& block, Scratch& scratch) const;
    std::uint32_t shardOf(std::uint32_t icao) const {
        return static_cast<std::uint32_t>((std::uint64_t{shardHash(icao)} * shardCount_) >> 32);
    }

    // Under the lock.
    void sequence();
    bool sequenceBlock(Block& block);
    void release(Block* block);
    void fail(std::exception_ptr error);
    bool complete() const;
    LogProgress progress() const;

    const std::vector<std::string> paths_;
    std::vector<std::string> names_;
    const std::vector<PathFacts> facts_;
    const SurveySettings settings_;
    const StationView station_;
    const LogPipelineTuning tuning_;
    const unsigned workers_;
    const unsigned shardCount_;
    const unsigned readers_;
    const std::size_t poolSize_;
    const std::size_t reserve_;
    const std::size_t blockBytes_;
    const std::size_t bufferBytes_;
    const std::uint64_t bytesTotal_;
    const Clock::duration snapshotEvery_;
    const Clock::time_point start_ = Clock::now();

    std::atomic<std::uint64_t> bytesRead_{0};
    std::atomic<std::uint64_t> positionsParsed_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> workerBuffers_{0};

    std::mutex mutex_;
    std::condition_variable workReady_;
    std::condition_variable blockFree_;
    std::condition_variable shardIdle_; ///< while a snapshot waits for a shard
    bool stop_ = false;
    bool done_ = false;
    std::exception_ptr failure_;

    std::vector<std::unique_ptr<Block>> allBlocks_;
    std::vector<Block*> free_;
    std::size_t nextInput_ = 0;
    std::vector<InputState> inputs_;
    std::vector<Block*> filled_;
    std::vector<Block*> parsed_;

    std::size_t curInput_ = 0;
    std::uint64_t curSeq_ = 0;
    std::uint64_t sequenced_ = 0;
    std::uint64_t orderTotal_ = 0;
    std::deque<Block*> live_; ///< sequenced, not yet taken by every shard
    std::uint64_t liveBase_ = 0;
    std::vector<std::unique_ptr<Shard>> shards_;
    SharedReach reach_;

    SurveyCounts counts_;
    std::vector<QuotedLine> quoted_;
    std::vector<std::string> warnings_;
    Clock::time_point nextProgress_ = start_ + kProgressEvery;
    std::size_t largestBlock_ = 0;

    // The snapshots: a shard's tables change only when it has taken blocks, the counts only
    // when blocks are sequenced, so these two tell whether there is anything new to show.
    std::uint64_t shardBatches_ = 0;
    std::uint64_t snapshotSequenced_ = 0;
    std::uint64_t snapshotBatches_ = 0;
    Clock::time_point nextSnapshot_ = start_ + snapshotEvery_;
    bool snapshotWaits_ = false;
    std::unique_ptr<FarthestPositions> shardCopy_; ///< the calling thread's, reused
};

unsigned shardsFor(unsigned workers, unsigned asked) {
    if (asked > 0)
        return asked;
    // One a worker: more would each take a share of every block and fill tables of their
    // own, which costs more than the balance they would bring.
    return std::min(64u, workers);
}

unsigned readersFor(unsigned workers, std::size_t inputs) {
    // A second reader opens the next input while the workers finish the last one, so that
    // they do not wait at each file's start (decoding a compressed file takes all of one core).
    // More would only read further ahead: inputs are taken in order, so what is read ahead
    // waits in memory.
    return workers > 1 && inputs > 1 ? 2 : 1;
}

Pipeline::Pipeline(const std::vector<std::string>& paths, const SurveySettings& settings,
                   unsigned threads, const LogPipelineTuning& tuning, std::vector<PathFacts> facts,
                   std::uint64_t bytesTotal)
    : paths_(paths), facts_(std::move(facts)), settings_(settings),
      station_(StationView::withBucketGrid(settings.station)),
      tuning_(tuning), workers_(threads), shardCount_(shardsFor(threads, tuning.shards)),
      readers_(readersFor(threads, paths.size())),
      poolSize_(2 * std::size_t{std::min(threads, kMostBusyWorkers)} + 2 * readers_ + 2),
      reserve_(std::size_t{std::min(threads, kMostBusyWorkers)} + 2),
      blockBytes_(std::max<std::size_t>(tuning.blockBytes, 1)),
      bufferBytes_(blockBytes_ + kMaxLogLineBytes + 2),
      bytesTotal_(bytesTotal), snapshotEvery_(tuning.snapshotEvery), inputs_(paths.size()) {
    for (const std::string& path : paths_)
        names_.push_back(inputName(path));
    for (unsigned s = 0; s < shardCount_; ++s)
        shards_.push_back(std::make_unique<Shard>(station_, settings_.confirm));
}

// ---- Reading

void Pipeline::readInputs(std::atomic<bool>& mayBlock) {
    for (;;) {
        std::size_t input;
        {
            std::lock_guard lock(mutex_);
            if (stop_ || nextInput_ == paths_.size())
                return;
            input = nextInput_++;
            // Standard input or a pipe may wait for ever on a writer; a failure elsewhere does
            // not wait for it. Set under the lock, so that it is seen before the stop is.
            mayBlock = !facts_[input].regular;
        }
        if (!handOverInRanges(input))
            readInput(input);
        mayBlock = false;
    }
}

std::size_t Pipeline::blocksAvailable() const {
    return free_.size() + (poolSize_ - allBlocks_.size());
}

Block* Pipeline::acquire(std::size_t input) {
    std::unique_lock lock(mutex_);
    // The input being sequenced may always take a block; those read ahead leave it a reserve,
    // or they could hold every block while it waits for one.
    blockFree_.wait(lock, [&] {
        return stop_ ||
               (blocksAvailable() > 0 && (input == curInput_ || blocksAvailable() > reserve_));
    });
    if (stop_)
        return nullptr;
    Block* block = takeBlock();
    if (!block->data)
        block->data.reset(new char[bufferBytes_]);
    return block;
}

Block* Pipeline::takeBlock() {
    if (!free_.empty()) {
        Block* block = free_.back();
        free_.pop_back();
        return block;
    }
    auto block = std::make_unique<Block>();
    block->shardBegin.assign(shardCount_ + 1, 0);
    allBlocks_.push_back(std::move(block));
    return allBlocks_.back().get();
}

void Pipeline::submit(Block* block) {
    std::lock_guard lock(mutex_);
    largestBlock_ = std::max(largestBlock_, block->size);
    filled_.push_back(block);
    ++inputs_[block->input].blocks;
    workReady_.notify_one();
}

void Pipeline::endInput(std::size_t input, std::exception_ptr error,
                        std::vector<std::string> warnings) {
    std::lock_guard lock(mutex_);
    InputState& state = inputs_[input];
    state.ended = true;
    state.error = std::move(error);
    state.warnings = std::move(warnings);
    sequence();
    workReady_.notify_all();
}

// A plain file of known size goes to the workers in ranges of blockBytes_; false for any
// other input (a compressed one above all, which only reads from its start), which
// readInput reads.
bool Pipeline::handOverInRanges(std::size_t input) {
    const PathFacts& facts = facts_[input];
    if (!facts.regular || !facts.size)
        return false;
    {
        // One input ahead at most, since each holds its file open until it is read.
        std::unique_lock lock(mutex_);
        blockFree_.wait(lock, [&] { return stop_ || input <= curInput_ + 1; });
        if (stop_)
            return true;
    }
    try {
        std::FILE* opened = portable::openFile(paths_[input], "rb");
        if (!opened)
            throw SurveyInputError(names_[input] + ": " + portable::errorText(errno));
        std::shared_ptr<std::FILE> file(opened, [](std::FILE* f) { std::fclose(f); });
        char magic[kCompressionMagicBytes] = {};
        const std::size_t n = readAt(input, file.get(), 0, magic, sizeof magic);
        if (compressionOf(reinterpret_cast<const unsigned char*>(magic), n) != LogCompression::None)
            return false;
        std::lock_guard lock(mutex_);
        InputState& state = inputs_[input];
        state.rangesFile = std::move(file);
        state.rangesSize = *facts.size;
        state.blocks = (*facts.size + blockBytes_ - 1) / blockBytes_;
        state.ended = true;
        if (state.blocks == 0)
            state.rangesFile.reset();
        sequence();
        workReady_.notify_all();
    } catch (...) {
        endInput(input, std::current_exception(), {});
    }
    return true;
}

// portable::readAt, its failure said as the input's.
std::size_t Pipeline::readAt(std::size_t input, std::FILE* file, std::uint64_t offset, char* into,
                             std::size_t size) const {
    try {
        return portable::readAt(file, offset, into, size);
    } catch (const portable::SystemError& e) {
        throw SurveyInputError(names_[input] + ": " + e.what());
    }
}

// Range block.seq of a plain file: the lines that start in it, so that every line belongs to
// exactly one range. They begin after the first line end at or after the range's first byte
// less one, and run through the end of the last line that starts in the range, of which at
// most kMaxLogLineBytes + 1 bytes are kept, as readInput keeps them.
void Pipeline::readRange(std::FILE* file, std::uint64_t fileSize, Block& block, char* data) {
    const std::uint64_t begin = block.seq * blockBytes_;
    const std::uint64_t end = std::min<std::uint64_t>(fileSize, begin + blockBytes_);
    const std::uint64_t from = begin == 0 ? 0 : begin - 1;
    const auto wanted = static_cast<std::size_t>(end - from);
    std::size_t size = readAt(block.input, file, from, data, wanted);
    bytesRead_.fetch_add(end - begin, std::memory_order_relaxed);
    std::size_t start = 0;
    if (begin > 0) {
        const auto* lf = static_cast<const char*>(std::memchr(data, '\n', size));
        start = lf ? static_cast<std::size_t>(lf - data) + 1 : size;
    }
    if (start < size && size == wanted && data[size - 1] != '\n') {
        // The last line runs on into the next range.
        const char* lastLf = lastLineEnd(data + start, data + size);
        const std::size_t lineStart = lastLf ? static_cast<std::size_t>(lastLf - data) + 1 : start;
        const std::size_t limit = lineStart + kMaxLogLineBytes + 1;
        while (size < limit) {
            const std::size_t got = readAt(block.input, file, from + size, data + size,
                                           std::min(limit - size, kReadPastBlock));
            if (got == 0)
                break;
            const auto* lf = static_cast<const char*>(std::memchr(data + size, '\n', got));
            size = lf ? static_cast<std::size_t>(lf - data) + 1 : size + got;
            if (lf)
                break;
        }
    }
    start = std::min(start, size);
    block.text = data + start;
    block.size = size - start;
    block.textOffset = from + start;
    block.firstLineDropped = 0;
}

// Cuts the input's text into blocks of at least tuning_.blockBytes that end at a line end.
// The unfinished line after the last LF moves on to the next block. A line longer than
// kMaxLogLineBytes keeps only its first kMaxLogLineBytes + 1 bytes, enough to be told
// malformed, and the rest is read past.
void Pipeline::readInput(std::size_t input) {
    std::vector<std::string> warnings;
    try {
        LogInput log(paths_[input], bytesRead_);
        const std::size_t blockBytes = std::max<std::size_t>(tuning_.blockBytes, 1);
        std::string carry;
        carry.reserve(kMaxLogLineBytes + 1);
        std::uint64_t carryDropped = 0;
        bool skipping = false; // through the rest of an overlong line
        bool ended = false;
        std::uint64_t textOffset = 0;
        std::uint64_t seq = 0;
        while (!ended) {
            Block* block = acquire(input);
            if (!block)
                return;
            char* const data = block->data.get();
            std::size_t size = carry.size();
            std::memcpy(data, carry.data(), size);
            carry.clear();
            std::uint64_t dropped = carryDropped;
            carryDropped = 0;
            const char* lastLf = nullptr;
            while (!(size >= blockBytes && lastLf)) {
                if (stopping_.load(std::memory_order_relaxed)) {
                    std::lock_guard lock(mutex_);
                    release(block);
                    return;
                }
                // Up to the block's size, then a little at a time until a line ends.
                const std::size_t want = size < blockBytes
                                             ? blockBytes - size
                                             : std::min(bufferBytes_ - size, kReadPastBlock);
                std::size_t n = log.read(data + size, want);
                if (n == 0) {
                    ended = true;
                    break;
                }
                if (skipping) {
                    const char* lf = static_cast<const char*>(std::memchr(data + size, '\n', n));
                    if (!lf) {
                        dropped += n;
                        continue;
                    }
                    const std::size_t skip = static_cast<std::size_t>(lf - (data + size));
                    dropped += skip;
                    std::memmove(data + size, lf, n - skip);
                    n -= skip;
                    skipping = false;
                }
                if (const char* lf = lastLineEnd(data + size, data + size + n))
                    lastLf = lf;
                size += n;
                if (!lastLf && size > kMaxLogLineBytes) {
                    // The block is one line so far, and too long: keep its head.
                    dropped += size - (kMaxLogLineBytes + 1);
                    size = kMaxLogLineBytes + 1;
                    skipping = true;
                }
            }
            std::size_t content = size;
            if (ended) {
                // A compressed file cut short ends inside a line, which is dropped: the logger
                // had not written it out.
                if (log.endedEarly())
                    content = lastLf ? static_cast<std::size_t>(lastLf - data) + 1 : 0;
            } else {
                content = static_cast<std::size_t>(lastLf - data) + 1;
                const std::size_t tail = size - content;
                if (tail > kMaxLogLineBytes) {
                    carry.assign(data + content, kMaxLogLineBytes + 1);
                    carryDropped = tail - (kMaxLogLineBytes + 1);
                    skipping = true;
                } else {
                    carry.assign(data + content, tail);
                }
            }
            block->input = input;
            block->seq = seq;
            block->text = data;
            block->size = content;
            block->textOffset = textOffset;
            block->firstLineDropped = dropped;
            textOffset += content + dropped;
            if (content == 0) {
                std::lock_guard lock(mutex_);
                release(block);
                continue;
            }
            ++seq;
            submit(block);
        }
        warnings = log.endWarnings();
        endInput(input, nullptr, std::move(warnings));
    } catch (...) {
        endInput(input, std::current_exception(), {});
    }
}

// ---- Parsing

void Pipeline::parse(Block& block, Scratch& scratch) const {
    const bool sharded = shardCount_ > 1;
    std::vector<OrderedReport>& reports = sharded ? scratch.reports : block.reports;
    reports.clear();
    scratch.shardOf.clear();
    block.lines = block.positions = block.malformed = block.beyondRange = 0;
    block.mlat = block.untimed = block.unreadPositionLines = 0;
    block.firstSbsLine = kNoOffset;
    block.quotesKept = 0;
    block.firstUnread.reset();

    const char* const data = block.text;
    const char* const end = data + block.size;
    // A byte order mark (Windows editors, some loggers) comes before the input's first line.
    const char* const first = block.textOffset == 0
                                  ? withoutByteOrderMark(std::string_view(data, block.size)).data()
                                  : data;
    const bool countMlat = settings_.mlat;
    std::uint32_t index = 0;
    PositionReport report;
    scratch.lines.reset(std::string_view(first, static_cast<std::size_t>(end - first)));
    for (SbsLine sbs; scratch.lines.next(sbs);) {
        const std::string_view line = sbs.text;
        const char* const p = line.data();
        const SbsLineKind kind = readSbsLine(sbs, report);
        const auto offset = [&] {
            return block.textOffset + static_cast<std::uint64_t>(p - data) +
                   (p > first ? block.firstLineDropped : 0);
        };
        if (kind == SbsLineKind::Malformed) {
            ++block.malformed;
            if (block.quotesKept < kQuotedMalformedLines)
                block.quotes[block.quotesKept++] = quoteLine(names_[block.input], index, line);
            // A position line is an SBS line however broken, so that a log of nothing else
            // is said to be unreadable rather than no log.
            if (isPositionLine(line)) {
                if (block.unreadPositionLines++ == 0)
                    block.firstUnread = quoteLine(names_[block.input], index, line);
                if (block.firstSbsLine == kNoOffset)
                    block.firstSbsLine = offset();
            }
        } else {
            if (block.firstSbsLine == kNoOffset && !blank(line))
                block.firstSbsLine = offset();
            if (kind == SbsLineKind::Position) {
                ++block.positions;
                block.untimed += report.hasTime ? 0 : 1;
                // An MLAT position is passed over as one beyond reach is: its aircraft is seen.
                bool within = false;
                if (report.mlat && !countMlat) {
                    ++block.mlat;
                } else {
                    within = withinReach(report, station_, settings_);
                    if (!within)
                        ++block.beyondRange;
                }
                reports.push_back({report, within ? index : kBeyondReach});
                if (sharded)
                    scratch.shardOf.push_back(shardOf(report.icao));
            }
        }
        ++index;
    }
    block.lines = index;
    block.positionLineRead = block.positions > 0 || readsAPositionLine(first, end);

    if (sharded) {
        // A counting sort by shard that keeps the input order within each.
        scratch.fill.assign(shardCount_ + 1, 0);
        for (const std::uint32_t s : scratch.shardOf)
            ++scratch.fill[s + 1];
        for (unsigned s = 0; s < shardCount_; ++s)
            scratch.fill[s + 1] += scratch.fill[s];
        std::copy(scratch.fill.begin(), scratch.fill.end(), block.shardBegin.begin());
        block.reports.resize(reports.size());
        for (std::size_t i = 0; i < reports.size(); ++i)
            block.reports[scratch.fill[scratch.shardOf[i]]++] = reports[i];
    } else {
        block.shardBegin[0] = 0;
        block.shardBegin[1] = static_cast<std::uint32_t>(reports.size());
    }
}

// ---- Putting the blocks in input order (all under the lock)

void Pipeline::fail(std::exception_ptr error) {
    if (!failure_)
        failure_ = std::move(error);
    stop_ = true;
    stopping_ = true;
    workReady_.notify_all();
    blockFree_.notify_all();
    shardIdle_.notify_all();
}

void Pipeline::release(Block* block) {
    free_.push_back(block);
    blockFree_.notify_all();
}

bool Pipeline::sequenceBlock(Block& block) {
    InputState& input = inputs_[block.input];
    if (!input.sbsSeen) {
        if (block.firstSbsLine < kSbsLogProbeBytes) {
            input.sbsSeen = true;
        } else if (block.textOffset + block.firstLineDropped + block.size >= kSbsLogProbeBytes) {
            fail(std::make_exception_ptr(
                SurveyInputError(names_[block.input] + ": not an SBS BaseStation log")));
            return false;
        }
    }
    for (std::uint32_t k = 0; k < block.quotesKept && quoted_.size() < kQuotedMalformedLines; ++k) {
        QuotedLine& quote = block.quotes[k];
        quote.lineNumber += input.lines + 1;
        quoted_.push_back(std::move(quote));
    }
    input.unread.lines += block.unreadPositionLines;
    input.unread.anyRead = input.unread.anyRead || block.positionLineRead;
    if (!input.unread.first && block.firstUnread) {
        input.unread.first = std::move(block.firstUnread);
        input.unread.first->lineNumber += input.lines + 1;
    }
    input.lines += block.lines;
    counts_.lines += block.lines;
    counts_.positionReports += block.positions;
    counts_.malformed += block.malformed;
    counts_.beyondRange += block.beyondRange;
    counts_.mlat += block.mlat;
    counts_.untimed += block.untimed;
    block.orderBase = orderTotal_;
    orderTotal_ += block.lines;
    block.shardsLeft = shardCount_;
    live_.push_back(&block);
    ++sequenced_;
    return true;
}

void Pipeline::sequence() {
    const std::uint64_t before = sequenced_;
    while (!stop_ && curInput_ < paths_.size()) {
        const auto it = std::find_if(parsed_.begin(), parsed_.end(), [&](const Block* b) {
            return b->input == curInput_ && b->seq == curSeq_;
        });
        if (it != parsed_.end()) {
            Block* block = *it;
            parsed_.erase(it);
            if (!sequenceBlock(*block))
                return;
            ++curSeq_;
            continue;
        }
        InputState& input = inputs_[curInput_];
        if (!input.ended || curSeq_ < input.blocks)
            break;
        if (input.error) {
            fail(std::exchange(input.error, nullptr));
            return;
        }
        if (!input.sbsSeen) {
            fail(std::make_exception_ptr(
                SurveyInputError(names_[curInput_] + ": not an SBS BaseStation log")));
            return;
        }
        if (const std::optional<std::string> error =
                nothingReadError(names_[curInput_], input.unread)) {
            fail(std::make_exception_ptr(SurveyInputError(*error)));
            return;
        }
        for (std::string& warning : input.warnings)
            warnings_.push_back(std::move(warning));
        ++curInput_;
        curSeq_ = 0;
        // The next input now reads without a reserve.
        blockFree_.notify_all();
    }
    if (sequenced_ != before || !warnings_.empty() || complete())
        workReady_.notify_all();
}

bool Pipeline::complete() const {
    if (curInput_ < paths_.size())
        return false;
    return std::all_of(shards_.begin(), shards_.end(),
                       [&](const auto& s) { return !s->busy && s->next == sequenced_; });
}

// ---- The workers

void Pipeline::work(unsigned worker, const LogSurveyHooks* hooks) noexcept {
    try {
        workLoop(worker, hooks);
    } catch (...) {
        std::lock_guard lock(mutex_);
        fail(std::current_exception());
    }
}

void Pipeline::workLoop(unsigned worker, const LogSurveyHooks* hooks) {
    Scratch scratch;
    // Each worker looks at shards of its own first, so that a shard's tables tend to stay in
    // one core's cache.
    const unsigned first = worker * shardCount_ / workers_;
    std::unique_lock lock(mutex_);
    while (!stop_ && !done_) {
        if (hooks) {
            const Clock::time_point now = Clock::now();
            if (!warnings_.empty() || now >= nextProgress_) {
                deliver(lock, *hooks);
                continue;
            }
            if (snapshotDue(*hooks, now)) {
                snapshot(lock, *hooks);
                continue;
            }
        }
        // Confirmation first: it frees blocks for the readers.
        if (shardWork(lock, scratch, first) || parseWork(lock, scratch) || rangeWork(lock, scratch))
            continue;
        if (complete()) {
            done_ = true;
            workReady_.notify_all();
            break;
        }
        if (hooks) {
            // A snapshot that is due but has nothing new waits for the next change instead.
            Clock::time_point until = nextProgress_;
            if (hooks->snapshot && nextSnapshot_ > Clock::now())
                until = std::min(until, nextSnapshot_);
            workReady_.wait_until(lock, until);
        } else {
            workReady_.wait(lock);
        }
    }
}

bool Pipeline::shardWork(std::unique_lock<std::mutex>& lock, Scratch& scratch, unsigned first) {
    for (unsigned k = 0; k < shardCount_; ++k) {
        const unsigned s = (first + k) % shardCount_;
        Shard& shard = *shards_[s];
        if (shard.busy || shard.next == sequenced_)
            continue;
        shard.busy = true;
        const std::uint64_t from = shard.next;
        const std::uint64_t to = sequenced_;
        scratch.blocks.clear();
        for (std::uint64_t g = from; g < to; ++g)
            scratch.blocks.push_back(live_[static_cast<std::size_t>(g - liveBase_)]);
        lock.unlock();
        for (Block* block : scratch.blocks) {
            const std::uint32_t begin = block->shardBegin[s];
            const std::uint32_t end = block->shardBegin[s + 1];
            for (std::uint32_t i = begin; i < end; ++i) {
                shard.prefetch(block->reports.data(), i, end);
                shard.take(block->reports[i], block->orderBase);
            }
        }
        if (shardCount_ > 1)
            shard.farthest.share(reach_);
        lock.lock();
        shard.next = to;
        shard.busy = false;
        ++shardBatches_;
        if (snapshotWaits_)
            shardIdle_.notify_all();
        for (Block* block : scratch.blocks)
            --block->shardsLeft;
        // Every shard takes the blocks in order, so they are done with them in order too.
        while (!live_.empty() && live_.front()->shardsLeft == 0) {
            release(live_.front());
            live_.pop_front();
            ++liveBase_;
        }
        return true;
    }
    return false;
}

bool Pipeline::parseWork(std::unique_lock<std::mutex>& lock, Scratch& scratch) {
    if (filled_.empty())
        return false;
    // The earliest first, so that sequencing is not held up.
    const auto it = std::min_element(filled_.begin(), filled_.end(), [](Block* a, Block* b) {
        return std::pair(a->input, a->seq) < std::pair(b->input, b->seq);
    });
    Block* block = *it;
    filled_.erase(it);
    lock.unlock();
    parse(*block, scratch);
    positionsParsed_.fetch_add(block->positions, std::memory_order_relaxed);
    lock.lock();
    parsed_.push_back(block);
    sequence();
    return true;
}

bool Pipeline::rangeWork(std::unique_lock<std::mutex>& lock, Scratch& scratch) {
    // The earliest input with a range left, as far as the readers have come.
    std::size_t input = curInput_;
    for (; input < inputs_.size(); ++input) {
        const InputState& state = inputs_[input];
        if (state.rangesFile && state.rangesClaimed < state.blocks)
            break;
        if (!state.ended)
            return false;
    }
    if (input == inputs_.size())
        return false;
    // As readers do, an input read ahead leaves the one being sequenced a reserve.
    const std::size_t available = blocksAvailable();
    if (available == 0 || (input != curInput_ && available <= reserve_))
        return false;
    InputState& state = inputs_[input];
    Block* block = takeBlock();
    block->input = input;
    block->seq = state.rangesClaimed++;
    const std::shared_ptr<std::FILE> file = state.rangesFile;
    lock.unlock();
    if (!scratch.text) {
        scratch.text.reset(new char[bufferBytes_]);
        ++workerBuffers_;
    }
    try {
        readRange(file.get(), state.rangesSize, *block, scratch.text.get());
    } catch (const SurveyInputError&) {
        lock.lock();
        release(block);
        fail(std::current_exception());
        return true;
    }
    parse(*block, scratch);
    positionsParsed_.fetch_add(block->positions, std::memory_order_relaxed);
    lock.lock();
    largestBlock_ = std::max(largestBlock_, block->size);
    // The file closes with its last range.
    if (++state.rangesRead == state.blocks)
        state.rangesFile.reset();
    parsed_.push_back(block);
    sequence();
    return true;
}

LogProgress Pipeline::progress() const {
    LogProgress p;
    p.bytesRead = bytesRead_.load(std::memory_order_relaxed);
    p.bytesTotal = bytesTotal_;
    p.positionReports = positionsParsed_.load(std::memory_order_relaxed);
    p.elapsedSeconds = std::chrono::duration<double>(Clock::now() - start_).count();
    return p;
}

// The hooks run on the calling thread, outside the lock.
void Pipeline::deliver(std::unique_lock<std::mutex>& lock, const LogSurveyHooks& hooks) {
    std::vector<std::string> warnings;
    warnings.swap(warnings_);
    std::optional<LogProgress> report;
    const Clock::time_point now = Clock::now();
    if (now >= nextProgress_) {
        nextProgress_ = now + kProgressEvery;
        if (hooks.progress)
            report = progress();
    }
    lock.unlock();
    if (hooks.warn)
        for (const std::string& w : warnings)
            hooks.warn(w);
    if (report)
        hooks.progress(*report);
    lock.lock();
}

bool Pipeline::snapshotDue(const LogSurveyHooks& hooks, Clock::time_point now) const {
    return hooks.snapshot && now >= nextSnapshot_ &&
           (sequenced_ != snapshotSequenced_ || shardBatches_ != snapshotBatches_) && !complete();
}

// Each shard's table is copied while the shard is idle, claimed as a worker claims it, so the
// workers go on with the other shards meanwhile; the copies are merged here, on the calling
// thread, as run() merges the final tables. The counts are read last, so that they cover
// every block that any shard had taken.
void Pipeline::snapshot(std::unique_lock<std::mutex>& lock, const LogSurveyHooks& hooks) {
    const std::uint64_t batches = shardBatches_;
    lock.unlock();
    if (!shardCopy_)
        shardCopy_ = std::make_unique<FarthestPositions>(station_);
    auto soFar = std::make_unique<SurveyResult>(station_);
    std::vector<bool> copied(shardCount_, false);
    SurveyCounts& counts = soFar->counts;
    lock.lock();
    snapshotWaits_ = true;
    for (unsigned left = shardCount_; left > 0; --left) {
        unsigned s = 0;
        const auto idleShard = [&] {
            for (s = 0; s < shardCount_; ++s)
                if (!copied[s] && !shards_[s]->busy)
                    return true;
            return false;
        };
        shardIdle_.wait(lock, [&] { return stop_ || idleShard(); });
        if (stop_) {
            snapshotWaits_ = false;
            return;
        }
        Shard& shard = *shards_[s];
        shard.busy = true;
        lock.unlock();
        *shardCopy_ = shard.farthest;
        counts.counted += shard.counted;
        counts.notConfirmed += shard.confirmation.notConfirmed();
        counts.aircraft += shard.confirmation.aircraftSeen();
        if (shard.firstTimeMs && (!soFar->firstTimeMs || *shard.firstTimeMs < *soFar->firstTimeMs))
            soFar->firstTimeMs = shard.firstTimeMs;
        if (shard.lastTimeMs && (!soFar->lastTimeMs || *shard.lastTimeMs > *soFar->lastTimeMs))
            soFar->lastTimeMs = shard.lastTimeMs;
        lock.lock();
        shard.busy = false;
        copied[s] = true;
        // The workers passed it over while it was claimed.
        if (shard.next != sequenced_)
            workReady_.notify_all();
        lock.unlock();
        soFar->farthest.merge(*shardCopy_);
        lock.lock();
    }
    snapshotWaits_ = false;
    counts.lines = counts_.lines;
    counts.positionReports = counts_.positionReports;
    counts.malformed = counts_.malformed;
    counts.beyondRange = counts_.beyondRange;
    counts.mlat = counts_.mlat;
    counts.untimed = counts_.untimed;
    soFar->firstMalformed = quoted_;
    snapshotSequenced_ = sequenced_;
    snapshotBatches_ = batches;
    lock.unlock();
    hooks.snapshot(*soFar);
    // From the end of the call: a slow consumer is not called back to back.
    const Clock::time_point next = Clock::now() + snapshotEvery_;
    lock.lock();
    nextSnapshot_ = next;
}

SurveyResult Pipeline::run(const LogSurveyHooks& hooks, LogPipelineStats* stats) {
    struct Reader {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> mayBlock = std::make_shared<std::atomic<bool>>(false);
    };
    std::vector<Reader> readers(readers_);
    std::vector<std::thread> workers;
    const std::shared_ptr<Pipeline> self = shared_from_this();
    try {
        for (Reader& r : readers)
            r.thread = std::thread([self, flag = r.mayBlock] { self->readInputs(*flag); });
        for (unsigned w = 1; w < workers_; ++w)
            workers.emplace_back([self, w] { self->work(w, nullptr); });
    } catch (...) {
        std::lock_guard lock(mutex_);
        fail(std::current_exception());
    }
    work(0, &hooks);
    for (std::thread& t : workers)
        t.join();
    std::exception_ptr failure;
    {
        // Taken out, so that a reader left behind does not share the error with the caller.
        std::lock_guard lock(mutex_);
        failure.swap(failure_);
    }
    for (Reader& r : readers) {
        if (!r.thread.joinable())
            continue;
        // It keeps the pipeline alive until its read returns.
        if (failure && r.mayBlock->load())
            r.thread.detach();
        else
            r.thread.join();
    }
    if (failure)
        std::rethrow_exception(failure);

    // What is left is what no worker touches any more.
    std::vector<std::string> warnings;
    warnings.swap(warnings_);
    if (hooks.warn)
        for (const std::string& w : warnings)
            hooks.warn(w);

    SurveyResult result(station_);
    SurveyCounts& counts = result.counts;
    counts = counts_;
    for (const auto& shard : shards_) {
        shard->finish();
        result.farthest.merge(shard->farthest);
        counts.counted += shard->counted;
        counts.notConfirmed += shard->confirmation.notConfirmed();
        counts.aircraft += shard->confirmation.aircraftSeen();
        if (shard->firstTimeMs &&
            (!result.firstTimeMs || *shard->firstTimeMs < *result.firstTimeMs))
            result.firstTimeMs = shard->firstTimeMs;
        if (shard->lastTimeMs && (!result.lastTimeMs || *shard->lastTimeMs > *result.lastTimeMs))
            result.lastTimeMs = shard->lastTimeMs;
    }
    result.firstMalformed = std::move(quoted_);
    if (stats) {
        stats->buffers = workerBuffers_.load() +
                         static_cast<std::size_t>(std::count_if(
                             allBlocks_.begin(), allBlocks_.end(),
                             [](const std::unique_ptr<Block>& b) { return b->data != nullptr; }));
        stats->bufferBytes = bufferBytes_;
        stats->largestBlock = largestBlock_;
    }
    return result;
}

} // namespace

SurveyResult surveyLogs(const std::vector<std::string>& inputs, const SurveySettings& settings,
                        unsigned threads, const LogSurveyHooks& hooks,
                        const LogPipelineTuning& tuning, LogPipelineStats* stats) {
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    // A misspelt name is said at once, not after the files before it have been read. Pipes
    // and devices are opened only when their turn comes: opening one now could lose a writer.
    std::vector<PathFacts> allFacts;
    std::uint64_t bytesTotal = 0;
    bool sizeKnown = true;
    for (const std::string& path : inputs) {
        if (path == kStandardInputPath) {
            allFacts.emplace_back();
            sizeKnown = false;
            continue;
        }
        const PathFacts facts = factsOf(path);
        if (facts.directory)
            throw SurveyInputError(path + ": " + portable::errorText(EISDIR));
        allFacts.push_back(facts);
        if (facts.known && !facts.regular) {
            sizeKnown = false;
            continue;
        }
        std::FILE* file = portable::openFile(path, "rb");
        if (!file)
            throw SurveyInputError(path + ": " + portable::errorText(errno));
        std::fclose(file);
        if (facts.size)
            bytesTotal += *facts.size;
        else
            sizeKnown = false;
    }
    auto pipeline = std::make_shared<Pipeline>(inputs, settings, threads, tuning,
                                               std::move(allFacts), sizeKnown ? bytesTotal : 0);
    return pipeline->run(hooks, stats);
}

SurveyResult surveyLogs(const std::vector<std::string>& inputs, const SurveySettings& settings,
                        unsigned threads, const LogSurveyHooks& hooks) {
    return surveyLogs(inputs, settings, threads, hooks, LogPipelineTuning{});
}

namespace {

// 950, 12.3k, 1.2M: three figures at most.
std::string shortCount(double value) {
    char text[32];
    if (value < 1e3)
        std::snprintf(text, sizeof text, "%.0f", value);
    else if (value < 1e4)
        std::snprintf(text, sizeof text, "%.1fk", value / 1e3);
    else if (value < 1e6)
        std::snprintf(text, sizeof text, "%.0fk", value / 1e3);
    else if (value < 1e7)
        std::snprintf(text, sizeof text, "%.1fM", value / 1e6);
    else
        std::snprintf(text, sizeof text, "%.0fM", value / 1e6);
    return text;
}

// 0:35, 12:05, 1:02:03.
std::string clockText(double seconds) {
    const auto s = static_cast<long long>(std::llround(seconds));
    char text[48];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    return text;
}

} // namespace

std::string progressLine(const LogProgress& progress) {
    std::string line = "survey: ";
    const bool sized = progress.bytesTotal > 0;
    if (sized) {
        const std::uint64_t read = std::min(progress.bytesRead, progress.bytesTotal);
        line += std::to_string(read * 100 / progress.bytesTotal) + "% read";
    } else {
        char text[32];
        const double mb = static_cast<double>(progress.bytesRead) / 1e6;
        if (mb < 1000)
            std::snprintf(text, sizeof text, "%.0f MB read", mb);
        else
            std::snprintf(text, sizeof text, "%.1f GB read", mb / 1000);
        line += text;
    }
    const double rate =
        progress.elapsedSeconds > 0
            ? static_cast<double>(progress.positionReports) / progress.elapsedSeconds
            : 0;
    line += ", " + shortCount(rate) + " positions/s";
    if (sized && progress.bytesRead > 0 && progress.elapsedSeconds > 0) {
        const double read = static_cast<double>(std::min(progress.bytesRead, progress.bytesTotal));
        const double left =
            progress.elapsedSeconds * (static_cast<double>(progress.bytesTotal) - read) / read;
        line += ", " + clockText(left) + " left";
    }
    return line;
}

} // namespace rangeconv::survey
