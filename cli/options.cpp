/*
 * Turns the command line into a filled Options, or throws UsageError with a message that names the
 * problem. The first argument picks the command; each later one is either collected as an input or
 * looked up in one option table, checked against the command's bit and handed to a single routine
 * that converts and stores it. Rules that involve several options are tested only after the whole
 * line has been read, so options may follow the command in any order. File names and coordinates
 * stay text: none is opened or converted to a number here.
 */
#include "cli/options.h"

#include "conversion/errors.h"
#include "conversion/input_file.h"
#include "conversion/layered_outline_reader.h"
#include "conversion/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace rangeconv {

namespace {

// Held apart from kDetails so that the synopses can be shown without the long help. The parser
// never reads this text: what a command accepts is decided by kOptions, so a change to an option
// has to be made in both places.
constexpr std::string_view kSynopsis =
    "usage: rangeconv kml    RANGE_FILE [--lat TEXT] [--lon TEXT] [--no-home] [--time T]"
    " [-o FILE]\n"
    "       rangeconv out    RANGE_FILE [--lat TEXT] [--lon TEXT] [--no-home] [--dir TEXT]"
    " [--time T] [-o FILE]\n"
    "       rangeconv layers OUT_FILE   [--layers LIST] [--airport TEXT] [--lat TEXT]"
    " [--lon TEXT] [--no-home] [-o FILE]\n"
    "       rangeconv geojson INPUT     [--lat TEXT --lon TEXT] [--layers LIST] [--airport TEXT]"
    " [--projection P] [-o FILE]\n"
    "       rangeconv svg     INPUT     [--lat TEXT --lon TEXT] [--layers LIST] [--projection P]"
    " [--time T] [-o FILE]\n"
    "       rangeconv stats   INPUT     [--lat TEXT --lon TEXT] [--layers LIST] [--projection P]"
    " [--json] [-o FILE]\n"
    "       rangeconv survey  LOG...    --lat TEXT --lon TEXT [--merge FILE] [--as KIND]"
    " [--threads N]\n"
    "                         [--max-range NM] [--no-confirm] [--mlat] [--json] [--quiet]\n"
    "                         [--layers LIST] [--airport TEXT] [--no-home] [--time T] [-o FILE]\n"
    "       rangeconv survey  --connect HOST[:PORT] --lat TEXT --lon TEXT [--duration SPAN]\n"
    "                         [--every SPAN] [--state FILE [--state-every SPAN]] and the\n"
    "                         options above\n"
    "       rangeconv survey  ... --serve [ADDR:]PORT [--compare FILE] [--theoretical FILE]\n"
    "                         [--tiles URL]\n"
    "       rangeconv serve   INPUT...  --lat TEXT --lon TEXT --serve [ADDR:]PORT"
    " [--compare FILE]\n"
    "                         [--theoretical FILE] [--tiles URL] [--max-range NM]"
    " [--layers LIST]\n"
    "                         [--airport TEXT] [--no-home] [--time T]\n";

// Starts with a newline so that usageText gets a blank line after the synopses. The defaults
// quoted here, such as layer 29, 500 NM and UHHH1, repeat the initial values in Options by hand
// and must change along with them.
constexpr std::string_view kDetails =
    "\n"
    "kml     RadarBox range file (d012.dat) to a KML document\n"
    "out     RadarBox range file to an outline file (layer 29)\n"
    "layers  sbsplotter layered outline file to a KML document, one line string per layer\n"
    "geojson any input to GeoJSON, one polygon per layer and the station\n"
    "svg     any input to the range diagram, a polar picture around the station\n"
    "stats   any input to numbers per layer: bearings with data, ranges, area\n"
    "survey  SBS BaseStation position reports to the station's own coverage per altitude band\n"
    "serve   saved results on the live page, read again whenever their files change\n"
    "\n"
    "OUT_FILE and INPUT may also be a readsb outline.json, a Virtual Radar Server polar plot,\n"
    "a heywhatsthat upintheair.json or what geojson wrote, recognised by what they hold;\n"
    "INPUT may be a range file too. geojson, svg and stats need the station: --lat and --lon,\n"
    "unless the input names it (heywhatsthat, geojson's).\n"
    "\n"
    "survey reads the SBS BaseStation lines that decoders log and serve on port 30003: LOG\n"
    "files, plain, gzip, zstd or xz, in order, or the live stream of --connect until --duration\n"
    "has passed or it is stopped (Ctrl-C, SIGTERM: the result is written first). It needs the\n"
    "station, --lat and --lon. Per bearing and altitude band it keeps the farthest position,\n"
    "and writes them as a layered outline (--as out), or what range, kml (as layers),\n"
    "geojson, svg or stats make of that. A progress line (on a terminal) and a summary go to\n"
    "standard error.\n"
    "\n"
    "--serve shows the coverage on a web page while the survey runs, and after it until\n"
    "stopped; serve shows saved results (any INPUT the survey's --merge reads, all competing)\n"
    "and follows their files. The page is on 127.0.0.1 unless ADDR says otherwise.\n"
    "\n"
    "  --lat TEXT      home latitude, \".\" as decimal separator (default 48.49279513007906)\n"
    "  --lon TEXT      home longitude (default 135.06449582576704)\n"
    "  --no-home       leave out the home placemark or the home note\n"
    "  --dir TEXT      folder named in the outline's file-name note (default empty)\n"
    "  --time T        fix the clock at T, YYYY-MM-DDTHH:MM:SS (default: the local clock)\n"
    "  --layers LIST   layers to convert, comma-separated, 25 to 29; empty for none\n"
    "                  (default 29; for geojson, svg and stats every layer of the input)\n"
    "  --airport TEXT  airport code naming the home and the layers (default UHHH1)\n"
    "  --projection P  how a range file's distances become positions: flat, the classic\n"
    "                  offset, or geodesic, on the WGS-84 ellipsoid (default flat)\n"
    "  --json          stats, or survey --as stats, as JSON instead of a table\n"
    "  --connect HOST  survey the live stream at HOST or HOST:PORT (default port 30003)\n"
    "  --duration SPAN stop the live survey after SPAN: 90s, 15m, 24h, 7d (default: when\n"
    "                  stopped)\n"
    "  --every SPAN    also write the -o file every SPAN while the live survey runs\n"
    "  --state FILE    the live survey's whole state: read at the start when it exists (the\n"
    "                  survey goes on), written every --state-every, on SIGHUP and at the end\n"
    "  --state-every S how often --state is written, a SPAN (default 15m)\n"
    "  --merge FILE    an earlier result (or any outline) whose points compete with the new ones\n"
    "  --as KIND       what survey writes: out, range, kml, geojson, svg or stats (default out)\n"
    "  --threads N     threads that read the logs (default: every core)\n"
    "  --max-range NM  positions farther from the station never count (default 500)\n"
    "  --no-confirm    count every report, also those no other report of the aircraft confirms\n"
    "  --mlat          count MLAT positions too (worked out by a network of receivers, not\n"
    "                  decoded by this station; passed over by default)\n"
    "  --quiet         no progress line and no summary\n"
    "  --serve ADDR    show the live page at [ADDR:]PORT, \"8080\" or \"0.0.0.0:8080\" (default\n"
    "                  address 127.0.0.1; 0.0.0.0 shares it on the network, unauthenticated)\n"
    "  --compare FILE  an outline the live page draws as a ghost, to compare with\n"
    "  --theoretical F a heywhatsthat upintheair.json, the live page's theoretical horizon\n"
    "  --tiles URL     the live page's map tiles: http or https, with {z}, {x} and {y}\n"
    "  -o FILE         write FILE, replaced only when the conversion succeeds\n"
    "                  (default, and for \"-\": standard output)\n"
    "  -h, --help      show this help\n"
    "  --version       show the program's name and version\n"
    "\n"
    "A RANGE_FILE, OUT_FILE, INPUT or LOG of \"-\" is standard input.\n"
    "The outline is written in Windows-1252, everything else in UTF-8; lines end in CR LF.\n"
    "Exit status: 0 done, 1 conversion failed, 2 usage error, 3 the survey's --state file is\n"
    "unusable.\n";

// One bit per command, so that a row of kOptions can name every command that takes the option in
// one number. A further command would need the next free power of two, 256, and its own case in
// allowedBit.
enum Allowed : unsigned {
    InKml = 1,
    InOutline = 2,
    InLayers = 4,
    InGeoJson = 8,
    InSvg = 16,
    InStats = 32,
    InSurvey = 64,
    InServe = 128,
    InClassic = InKml | InOutline | InLayers,
    InMaps = InGeoJson | InSvg | InStats,
    // Leaves out InServe: 7 | 56 | 64 is 127, without the 128. That is why --lat and --lon add
    // InServe in their rows, and why serve refuses -o.
    InAll = InClassic | InMaps | InSurvey,
    InPage = InSurvey | InServe,
};

// A row of the option table. takesValue decides whether parseOptions consumes the next argument,
// so a wrong setting would shift the reading of the rest of the line; allowed is a union of
// Allowed bits.
struct OptionSpec {
    std::string_view name;
    bool takesValue;
    unsigned allowed;
};

// Each row needs a matching branch in apply: a name listed here but missing there would be
// accepted and silently dropped. As an example of the masks, --time holds 1 + 2 + 16 + 192 = 211,
// and 211 & 4 is 0, so layers refuses it. The help, version and "--" arguments have no row because
// parseOptions deals with them before the lookup.
constexpr OptionSpec kOptions[] = {
    {"--lat", true, InAll | InServe},
    {"--lon", true, InAll | InServe},
    {"--no-home", false, InClassic | InPage},
    {"--dir", true, InOutline},
    {"--time", true, InKml | InOutline | InSvg | InPage},
    {"--layers", true, InLayers | InMaps | InPage},
    {"--airport", true, InLayers | InGeoJson | InPage},
    {"--projection", true, InKml | InOutline | InMaps},
    {"--json", false, InStats | InSurvey},
    {"-o", true, InAll},
    {"--connect", true, InSurvey},
    {"--duration", true, InSurvey},
    {"--every", true, InSurvey},
    {"--merge", true, InSurvey},
    {"--state", true, InSurvey},
    {"--state-every", true, InSurvey},
    {"--as", true, InSurvey},
    {"--threads", true, InSurvey},
    {"--max-range", true, InPage},
    {"--no-confirm", false, InSurvey},
    {"--mlat", false, InSurvey},
    {"--quiet", false, InSurvey},
    {"--serve", true, InPage},
    {"--compare", true, InPage},
    {"--theoretical", true, InPage},
    {"--tiles", true, InPage},
};

// Being noreturn lets parseCommand and parseSurveyOutput end in a call to it without a return
// statement, and lets callers go on as if the tested condition holds.
[[noreturn]] void fail(const std::string& message) {
    throw UsageError(message);
}

std::string quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// Matches the whole name and its case, so abbreviations are not found. The pointer leads into the
// constant table and stays valid for the whole run; nullptr means an unknown option.
const OptionSpec* findOption(std::string_view name) {
    for (const OptionSpec& spec : kOptions)
        if (spec.name == name)
            return &spec;
    return nullptr;
}

unsigned allowedBit(Command c) {
    switch (c) {
    case Command::Kml:
        return InKml;
    case Command::Outline:
        return InOutline;
    case Command::Layers:
        return InLayers;
    case Command::GeoJson:
        return InGeoJson;
    case Command::Svg:
        return InSvg;
    case Command::Stats:
        return InStats;
    case Command::Survey:
        return InSurvey;
    case Command::Serve:
        return InServe;
    }
    // Zero shares no bit with any mask, so a command without a case above would have every option
    // refused rather than accepted.
    return 0;
}

// The comparison is exact, so "KML" or an empty word ends in the error. An option placed before
// the command also lands here and is reported as an unknown command.
Command parseCommand(std::string_view word) {
    if (word == "kml")
        return Command::Kml;
    if (word == "out")
        return Command::Outline;
    if (word == "layers")
        return Command::Layers;
    if (word == "geojson")
        return Command::GeoJson;
    if (word == "svg")
        return Command::Svg;
    if (word == "stats")
        return Command::Stats;
    if (word == "survey")
        return Command::Survey;
    if (word == "serve")
        return Command::Serve;
    fail("unknown command " + quoted(word));
}

// Starts with all five layers off, so the list replaces the default of layer 29 instead of adding
// to it. An empty list is valid and converts no layer; a layer named twice just sets the same slot
// again.
std::array<bool, 5> parseLayers(std::string_view list) {
    std::array<bool, 5> ticked{};
    if (list.empty())
        return ticked;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(',', start);
        // Without a further comma, comma is npos and the count is cut to the end of the text. For
        // "25,27" the first round takes "25" and sets start to 3, the second takes "27" and
        // returns. For "25," start equals the size, the item is empty and the list is refused.
        const std::string_view item = list.substr(start, comma - start);
        int number = 0;
        const auto res = std::from_chars(item.data(), item.data() + item.size(), number);
        // from_chars stops at the first character that is no digit, so the end pointer has to be
        // compared too: "25x" would otherwise pass as 25. The range test comes before layerIndex
        // is called, so that only 25 to 29 ever reach it.
        if (item.empty() || res.ec != std::errc() || res.ptr != item.data() + item.size() ||
            item.front() == '+' || number < 25 || number > 29)
            fail("--layers: " + quoted(item) + " is not a layer 25 to 29");
        ticked[layerIndex(number)] = true;
        if (comma == std::string_view::npos)
            return ticked;
        start = comma + 1;
    }
}

// Reads exactly count digits starting at position at, without checking the length of text: the
// caller must have made sure that at + count fits. Signs and blanks fail, unlike with most number
// parsers. On failure value holds the digits read so far and must not be used.
bool readDigits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// month must already be 1 to 12, since it indexes the table directly. By the Gregorian rule
// February has 29 days in 2024 and 2000, but 28 in 1900, which divides by 100 and not by 400.
int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

survey::SurveyDocument parseSurveyOutput(std::string_view value) {
    using survey::SurveyDocument;
    // Adding a kind takes a row here and its word in the error message below. An empty value
    // matches no row and is refused.
    static constexpr std::pair<std::string_view, SurveyDocument> kKinds[] = {
        {"out", SurveyDocument::Outline}, {"range", SurveyDocument::Range},
        {"kml", SurveyDocument::Kml},     {"geojson", SurveyDocument::GeoJson},
        {"svg", SurveyDocument::Svg},     {"stats", SurveyDocument::Stats},
    };
    for (const auto& [word, kind] : kKinds)
        if (value == word)
            return kind;
    fail("--as: " + quoted(value) + " is not out, range, kml, geojson, svg or stats");
}

// Zero is refused although Options uses 0 for every core: that setting is reached only by leaving
// the option out. Parsing into an unsigned also turns away "-1", and a number too large for the
// type is reported through res.ec.
unsigned parseThreads(std::string_view value) {
    unsigned threads = 0;
    const auto res = std::from_chars(value.data(), value.data() + value.size(), threads);
    if (value.empty() || res.ec != std::errc() || res.ptr != value.data() + value.size() ||
        threads < 1 || threads > 1024)
        fail("--threads: " + quoted(value) + " is not a number of threads from 1 to 1024");
    return threads;
}

double parseMaxRange(std::string_view value) {
    double nm = 0;
    try {
        nm = parseDecimal(value);
    } catch (const ConversionError&) {
        // Text that is no number becomes 0, which the range test below rejects, so malformed and
        // out-of-range values share one message that names the option.
        nm = 0;
    }
    // Written as a negated condition so that NaN fails as well: nm > 0 is false for it, whereas a
    // test for nm <= 0 would let it through.
    if (!(nm > 0 && std::isfinite(nm)))
        fail("--max-range: " + quoted(value) + " is not a distance in NM above 0");
    return nm;
}

// The live feed's parsers say what is wrong; the option is named here.
template <typename Parse>
auto parsedLive(std::string_view name, std::string_view value, Parse parse) {
    // Only std::invalid_argument is turned into a UsageError, with the option's name put in front;
    // any other exception passes through unchanged. The return type follows from parse, so one
    // helper serves spans, live sources and serve addresses.
    try {
        return parse(value);
    } catch (const std::invalid_argument& e) {
        fail(std::string(name) + ": " + e.what());
    }
}

// Expects that parseOptions has already checked the option against the command and supplied a
// value where one is needed; for a flag, value is empty and ignored. An option given twice simply
// overwrites, so the last one wins. Conditions on other options do not belong here, because those
// may still follow on the line.
void apply(Options& options, const OptionSpec& spec, std::string_view value) {
    const std::string_view name = spec.name;
    if (name == "--lat") {
        options.latText = value;
        // latText has a default, so its content cannot tell whether the user typed a latitude;
        // this flag can, and checkSurvey and checkServe depend on it.
        options.latGiven = true;
    } else if (name == "--lon") {
        options.lonText = value;
        options.lonGiven = true;
    } else if (name == "--no-home") {
        options.includeHome = false;
    } else if (name == "--dir") {
        options.dir = value;
    } else if (name == "--time") {
        options.time = parseFixedTime(value);
        if (!options.time)
            fail("--time: " + quoted(value) + " is not a valid time YYYY-MM-DDTHH:MM:SS");
    } else if (name == "--layers") {
        options.layers = parseLayers(value);
        // Needed beside the array, because an empty list and a list equal to the default are also
        // explicit choices.
        options.layersGiven = true;
    } else if (name == "--airport") {
        options.airport = value;
    } else if (name == "--projection") {
        if (value == "flat")
            options.projection = Placement::Flat;
        else if (value == "geodesic")
            options.projection = Placement::Geodesic;
        else
            fail("--projection: " + quoted(value) + " is not flat or geodesic");
    } else if (name == "--json") {
        options.json = true;
    } else if (name == "-o") {
        if (value.empty())
            fail("-o: the output file name is empty");
        // As for the input, "-" is the standard stream; "./-" names a file.
        if (value == "-")
            options.outputPath.reset();
        else
            options.outputPath = std::string(value);
    } else if (name == "--connect") {
        options.connect = parsedLive(name, value, survey::parseLiveSource);
    } else if (name == "--duration") {
        options.duration = parsedLive(name, value, survey::parseSpan);
    } else if (name == "--every") {
        options.every = parsedLive(name, value, survey::parseSpan);
    } else if (name == "--merge") {
        if (value.empty())
            fail("--merge: the file name is empty");
        options.mergePath = std::string(value);
    } else if (name == "--state") {
        if (value.empty())
            fail("--state: the file name is empty");
        options.statePath = std::string(value);
    } else if (name == "--state-every") {
        options.stateEvery = parsedLive(name, value, survey::parseSpan);
    } else if (name == "--as") {
        options.surveyAs = parseSurveyOutput(value);
    } else if (name == "--threads") {
        options.threads = parseThreads(value);
    } else if (name == "--max-range") {
        options.maxRangeNm = parseMaxRange(value);
    } else if (name == "--no-confirm") {
        options.confirm = false;
    } else if (name == "--mlat") {
        options.mlat = true;
    } else if (name == "--quiet") {
        options.quiet = true;
    } else if (name == "--serve") {
        options.serveAddress = parsedLive(name, value, serve::parseServeAddress);
    } else if (name == "--compare") {
        if (value.empty())
            fail("--compare: the file name is empty");
        options.comparePath = std::string(value);
    } else if (name == "--theoretical") {
        if (value.empty())
            fail("--theoretical: the file name is empty");
        options.theoreticalPath = std::string(value);
    } else if (name == "--tiles") {
        options.tiles = checkedTilesUrl(value);
    }
}

// What the page's options need, for survey and serve alike.
void checkPage(const Options& options) {
    // With an address given, the page options are all in order. Without one each of them would
    // have no effect, so the first one found, in the order of the list below and not of the
    // command line, is reported.
    if (options.serveAddress)
        return;
    // The string literals decay to const char*, which gives all three pairs the same type, as the
    // braced list requires. An empty tiles string can stand for "not given" because
    // checkedTilesUrl refuses an empty URL.
    for (const auto& [given, name] :
         {std::pair{options.comparePath.has_value(), "--compare"},
          std::pair{options.theoreticalPath.has_value(), "--theoretical"},
          std::pair{!options.tiles.empty(), "--tiles"}})
        if (given)
            fail(std::string(name) + " is for the live page: give --serve [ADDR:]PORT");
}

void checkServe(const Options& options) {
    if (!options.latGiven || !options.lonGiven)
        fail("serve needs the station: give --lat and --lon");
    if (options.inputs.empty())
        fail("serve needs INPUT files: the saved results to show");
    if (!options.serveAddress)
        fail("serve needs --serve [ADDR:]PORT");
    if (std::find(options.inputs.begin(), options.inputs.end(), kStandardInputPath) !=
        options.inputs.end())
        fail("serve reads its inputs again when they change: standard input cannot be one");
    // The inputs were cleared of standard input just above, which leaves these two as its possible
    // readers. Either may be "-", but not both. An unset optional compares unequal to the path.
    if (options.comparePath == kStandardInputPath && options.theoreticalPath == kStandardInputPath)
        fail("standard input can be read only once");
}

// What a survey needs besides its options' own values, and what does not go together.
void checkSurvey(const Options& options) {
    if (!options.latGiven || !options.lonGiven)
        fail("survey needs the station: give --lat and --lon");
    // Together with the next test this demands exactly one source: log files or a live stream,
    // never both and never neither.
    if (options.connect && !options.inputs.empty())
        fail("survey reads LOG files or --connect, not both");
    if (!options.connect && options.inputs.empty())
        fail("survey needs LOG files (\"-\" for standard input) or --connect HOST[:PORT]");
    if (options.duration && !options.connect)
        fail("--duration is for a live survey: give --connect");
    // "-o -" resets outputPath, so it counts as having no file and --every is refused with it too.
    if (options.every && !(options.connect && options.outputPath))
        fail("--every needs --connect and -o FILE");
    if (options.statePath && !options.connect)
        fail("--state is for a live survey: give --connect");
    // Needs no test for --connect of its own: --state must be present, and the check before this
    // one has already tied --state to --connect.
    if (options.stateEvery && !options.statePath)
        fail("--state-every needs --state FILE");
    // The state is both read and written back, which a stream cannot offer, so "-" is refused here
    // and left out of the count below.
    if (options.statePath == kStandardInputPath)
        fail("--state: standard input cannot hold the state; give a file");
    if (options.json && options.surveyAs != survey::SurveyDocument::Stats)
        fail("--json is for the statistics: give --as stats");
    // Counts every use of "-" across the logs and the three side files, each comparison adding 0
    // or 1. One log "-" plus --merge "-" makes 2 and fails, as does "-" listed twice among the
    // logs.
    const auto stdinTimes =
        std::count(options.inputs.begin(), options.inputs.end(), kStandardInputPath);
    if (stdinTimes + (options.mergePath == kStandardInputPath) +
            (options.comparePath == kStandardInputPath) +
            (options.theoreticalPath == kStandardInputPath) >
        1)
        fail("standard input can be read only once");
}

} // namespace

std::string_view usageSynopsis() {
    return kSynopsis;
}
std::string usageText() {
    return std::string(kSynopsis) + std::string(kDetails);
}
std::string versionText() {
    // The parts are joined as adjacent string literals, so RANGECONV_VERSION must expand to a
    // quoted string; a bare number would not compile.
    return "rangeconv " RANGECONV_VERSION "\n";
}

std::string checkedTilesUrl(std::string_view url) {
    const bool web = url.starts_with("http://") || url.starts_with("https://");
    const auto has = [url](std::string_view part) { return url.find(part) != url.npos; };
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be -61, fall below
    // 0x20 and be taken for a control character.
    const bool control = std::any_of(url.begin(), url.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == ' ' || c == '"';
    });
    if (!web || control || !has("{z}") || !has("{x}") || !has("{y}"))
        fail("--tiles: " + quoted(url) +
             " is not a tile URL: http:// or https://, with {z}, {x} and {y}");
    return std::string(url);
}

std::optional<LocalDateTime> parseFixedTime(std::string_view text) {
    // Positions of the separators in YYYY-MM-DDTHH:MM:SS.
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':')
        return std::nullopt;
    LocalDateTime t;
    // The size test above fixes the text at 19 characters, so every position read here exists. The
    // offsets skip the separators: the month, for example, is the two digits at 5 and 6.
    if (!readDigits(text, 0, 4, t.year) || !readDigits(text, 5, 2, t.month) ||
        !readDigits(text, 8, 2, t.day) || !readDigits(text, 11, 2, t.hour) ||
        !readDigits(text, 14, 2, t.minute) || !readDigits(text, 17, 2, t.second))
        return std::nullopt;
    // The month is tested first because daysInMonth indexes by it, and || stops before the call
    // when it is out of range. 2023-02-29 fails, as 29 exceeds 28. Hour 24 and second 60 are
    // refused; lower bounds for the time are not needed, since digits cannot form a negative
    // number.
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > daysInMonth(t.year, t.month) ||
        t.hour > 23 || t.minute > 59 || t.second > 59)
        return std::nullopt;
    return t;
}

Options parseOptions(const std::vector<std::string_view>& args) {
    Options options;
    if (args.empty())
        fail("missing command");
    if (args[0] == "-h" || args[0] == "--help") {
        // command keeps its default of Kml on this path, so a caller has to look at help and
        // version before acting on command.
        options.help = true;
        return options;
    }
    if (args[0] == "--version") {
        options.version = true;
        return options;
    }
    options.command = parseCommand(args[0]);

    // A flag of its own, because an empty argument counts as an input and input.empty() could not
    // tell that from none given.
    bool haveInput = false;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string_view arg = args[i];
        // A lone "-" is shorter than two characters and so counts as an input, meaning standard
        // input. After "--" everything does, which is how a file whose name starts with a dash can
        // be passed.
        if (optionsEnded || arg.size() < 2 || arg.front() != '-') {
            if (options.command == Command::Survey || options.command == Command::Serve)
                options.inputs.emplace_back(arg);
            else if (haveInput)
                fail("unexpected argument " + quoted(arg));
            // Reached with haveInput set only for survey and serve, whose further inputs are
            // already in inputs; input keeps the first one.
            if (haveInput)
                continue;
            options.input = arg;
            haveInput = true;
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Arguments are handled from left to right, so an error before --help is still thrown,
        // while anything after it goes unread. The early return also skips the checks at the end,
        // so help works without an input or a station.
        if (arg == "-h" || arg == "--help") {
            options.help = true;
            return options;
        }
        if (arg == "--version") {
            options.version = true;
            return options;
        }
        std::string_view name = arg;
        std::optional<std::string_view> inlineValue;
        // Only names with two dashes may carry a value after "=". "-o=x" stays whole and is
        // reported as unknown. The split is at the first "=", so a URL with further ones in it
        // survives intact.
        if (const std::size_t eq = arg.find('='); arg.starts_with("--") && eq != arg.npos) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
        }
        const OptionSpec* spec = findOption(name);
        if (!spec)
            fail("unknown option " + quoted(name));
        if (!(spec->allowed & allowedBit(options.command)))
            fail("option " + quoted(name) + " is not valid for command " + quoted(args[0]));
        std::string_view value;
        // The next argument is taken whatever it looks like, which lets "--lon -71.5" work, but
        // also means that "--lat --lon" makes "--lon" the latitude text. An inline value may be
        // empty, as in "--layers=", and still counts as given.
        if (spec->takesValue) {
            if (inlineValue)
                value = *inlineValue;
            else if (i + 1 < args.size())
                value = args[++i];
            else
                fail("option " + quoted(name) + " needs a value");
        } else if (inlineValue) {
            // "--json=" ends here too: the optional is set even when nothing follows the sign.
            fail("option " + quoted(name) + " takes no value");
        }
        apply(options, *spec, value);
    }
    // The page check runs before the command's own, so serve with --compare but no --serve gets
    // the message about the page option first.
    if (options.command == Command::Survey || options.command == Command::Serve)
        checkPage(options);
    // survey is left out of the plain input test because --connect can replace its files;
    // checkSurvey and checkServe look at inputs themselves. For geojson, svg and stats a missing
    // station is not an error at this point, since the input may name it.
    if (options.command == Command::Survey)
        checkSurvey(options);
    else if (options.command == Command::Serve)
        checkServe(options);
    else if (!haveInput)
        fail("missing input file");
    return options;
}

} // namespace rangeconv
