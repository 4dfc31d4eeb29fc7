/*
 * Serves a live page over HTTP: parses the listen address, routes requests, renders the board's
 * newest snapshot on demand and streams an event when its version moves on. The HTTP server's
 * threads call into one Impl, which shares a per-version cache of renderings, a cached policy
 * header and a stop flag, each under its own mutex. Where a snapshot's lock and the cache mutex
 * are both needed, the snapshot's lock is taken first. Shutdown depends on order: raise the flag,
 * close the board, then destroy the HTTP server while the rest of Impl is still alive.
 */
#include "serve/coverage_server.h"

#include "serve/http_server.h"
#include "serve/web_assets.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>

namespace rangeconv::serve {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kExamples = "give PORT or ADDRESS:PORT, e.g. 8080, 127.0.0.1:8080, "
                                       "0.0.0.0:8080 or [::1]:8080";

// Quotes the whole argument as the user typed it. Being noreturn, it lets the parsers go straight
// on after a failed check.
[[noreturn]] void badAddress(std::string_view text, std::string_view why) {
    throw std::invalid_argument("cannot serve on '" + std::string(text) + "': " + std::string(why));
}

// Parses `port`; `text` is the full address and serves the error messages alone.
std::uint16_t parsePort(std::string_view text, std::string_view port) {
    if (port.empty())
        badAddress(text, "no port; " + std::string(kExamples));
    // The length and digit checks come before stoul, which would accept "+80" or " 80" and throw
    // its own exception on overflow. "65536" passes here and fails the range check below; "00080"
    // is read as 80.
    if (port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
        badAddress(text, "the port '" + std::string(port) + "' is not a number from 0 to 65535");
    const unsigned long value = std::stoul(std::string(port));
    if (value > 65535)
        badAddress(text, "the port " + std::string(port) + " is not a number from 0 to 65535");
    return static_cast<std::uint16_t>(value);
}

// Shared by the listen address and the policy's host check, so a character added here is also let
// into the Content-Security-Policy header.
bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-';
}

// The dot admits forms with an embedded IPv4 address, such as ::ffff:127.0.0.1.
bool isIpv6Character(char c) {
    return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || (c >= '0' && c <= '9') || c == ':' ||
           c == '.';
}

// The origin of a tile URL template as a CSP source: "https://{s}.tile.example.org/{z}/{x}/{y}.png"
// gives "https://*.tile.example.org". Empty when the template is no http(s) URL or its host
// cannot be said safely (a placeholder other than in the first label, a character a policy
// would read as syntax).
std::string tileSource(std::string_view tiles) {
    std::string_view scheme;
    if (tiles.starts_with("https://"))
        scheme = "https://";
    else if (tiles.starts_with("http://"))
        scheme = "http://";
    else
        return {};
    std::string_view rest = tiles.substr(scheme.size());
    // Without a path, query or fragment, find_first_of gives npos and the whole rest is the
    // authority. A port stays in it and ends up in the source.
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.find('@') != std::string_view::npos)
        return {};
    std::string host(authority);
    // A placeholder as the whole first label ({s}, {switch:a,b,c}) stands for any subdomain.
    if (host.starts_with("{")) {
        const std::size_t close = host.find('}');
        // A policy wildcard replaces whole leading labels, so a dot must follow the brace. In
        // "{s}.tile.example.org" close is 2 and the host becomes "*.tile.example.org";
        // "{s}tile.example.org" is refused, and so is a lone "{s}", which would otherwise become a
        // bare "*".
        if (close == std::string::npos || close + 1 >= host.size() || host[close + 1] != '.')
            return {};
        host = "*" + host.substr(close + 1);
    }
    if (host.empty())
        return {};
    for (std::size_t i = 0; i < host.size(); ++i) {
        const char c = host[i];
        // A space would begin another source and a semicolon another directive, so just host
        // characters, a port colon, IPv6 brackets and a leading wildcard pass. A placeholder
        // further in, as in "a.{s}.org", fails on its brace.
        const bool ok =
            isNameCharacter(c) || c == ':' || c == '[' || c == ']' || (c == '*' && i == 0);
        if (!ok)
            return {};
    }
    return std::string(scheme) + host;
}

// Only images may come from the tile host; scripts, styles and the event stream fall under
// default-src and stay on this origin. base-uri, frame-ancestors and form-action do not fall back
// to default-src, so they have to be named.
std::string contentSecurityPolicy(std::string_view tiles) {
    std::string images = "'self'";
    const std::string source = tileSource(tiles);
    if (!source.empty())
        images += " " + source;
    return "default-src 'self'; img-src " + images +
           "; object-src 'none'; base-uri 'none'; frame-ancestors 'none'; form-action 'none'";
}

// A file name inside quotes of a header: no quote, backslash or control character.
std::string quotedFileName(std::string_view name) {
    std::string out;
    // The cast matters where char is signed: bytes from 0x80 up would be negative and be taken for
    // control characters. Each bad character becomes one underscore, so a"b.out gives a_b.out.
    for (const char c : name)
        out +=
            (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '_' : c;
    return out;
}

HttpResponse textResponse(int status, std::string text) {
    HttpResponse response;
    response.status = status;
    response.contentType = "text/plain; charset=utf-8";
    response.body = std::move(text);
    return response;
}

} // namespace

// Accepts a bare port, "[IPv6]:port" or "name:port". The bracketed form is tried first because its
// host contains colons that the search for the port separator would trip over.
ServeAddress parseServeAddress(std::string_view text) {
    ServeAddress address;
    if (text.empty())
        badAddress(text, "no address; " + std::string(kExamples));
    if (text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos)
            badAddress(text, "the IPv6 address has no closing ']'");
        // For "[::1]:8080" close is 4, so the host is the 3 characters from index 1, text[5] must
        // be the colon and the port starts at index 6.
        const std::string_view host = text.substr(1, close - 1);
        if (host.empty() || !std::all_of(host.begin(), host.end(), isIpv6Character) ||
            host.find(':') == std::string_view::npos)
            badAddress(text, "'" + std::string(host) + "' is not an IPv6 address");
        if (close + 1 >= text.size() || text[close + 1] != ':')
            badAddress(text, "no port after the address; " + std::string(kExamples));
        // Stored without brackets; url() puts them back.
        address.host = std::string(host);
        address.port = parsePort(text, text.substr(close + 2));
        return address;
    }
    const std::size_t colon = text.rfind(':');
    // With no colon the whole text is the port and the host keeps its loopback default. A lone
    // "localhost" is therefore reported as a bad port.
    if (colon == std::string_view::npos) {
        address.port = parsePort(text, text);
        return address;
    }
    const std::string_view host = text.substr(0, colon);
    // Splitting at the last colon leaves a colon in the host for unbracketed IPv6: "::1:8080"
    // splits into "::1" and "8080".
    if (host.find(':') != std::string_view::npos)
        badAddress(text, "an IPv6 address goes in brackets, e.g. [::1]:8080");
    if (host.empty())
        badAddress(text, "no address before the ':'; " + std::string(kExamples));
    if (!std::all_of(host.begin(), host.end(), isNameCharacter))
        badAddress(text, "'" + std::string(host) + "' is not a host name or an IPv4 address");
    address.host = std::string(host);
    address.port = parsePort(text, text.substr(colon + 1));
    return address;
}

// The state behind the server, used from several threads at once. Its address must stay fixed,
// because the HTTP callbacks and open event streams hold references to it.
struct CoverageServer::Impl {
    Impl(SnapshotBoard& b, SnapshotRenderer r, const ServeLimits& l)
        : board(b), renderer(std::move(r)), limits(l) {}

    HttpResponse respond(const HttpRequest& request);
    HttpResponse coverageJson();
    HttpResponse download(std::string_view name);
    HttpResponse events();
    void streamEvents(StreamSink& sink);
    HttpHeaders commonHeaders();
    /// Waits `time` unless the server stops first: then true.
    bool pauseUnlessStopping(Clock::duration time);

    // The renderings of one version, made at most once each.
    struct Rendered {
        std::uint64_t version = 0;
        // Shared and const, so a response can copy the text after cacheMutex is released, even if
        // the cache has moved to a newer version meanwhile.
        std::shared_ptr<const std::string> json;
        // A missing entry means not rendered yet; an entry holding an empty optional means the
        // renderer knows no such download, and that answer is kept too. std::less<> allows lookup
        // by string_view without building a string.
        std::map<std::string, std::shared_ptr<const std::optional<Download>>, std::less<>>
            downloads;
    };
    /// The cache for this snapshot's version, emptied when a newer version comes; null for a
    /// snapshot older than the cached one (a request that began before a publish), which is
    /// rendered without being kept. Held under cacheMutex.
    Rendered* renderedFor(const CoverageSnapshot& snapshot);

    // Not owned: the board must outlive the server, whose destructor closes it.
    SnapshotBoard& board;
    SnapshotRenderer renderer;
    ServeLimits limits;
    std::string host;
    std::uint16_t port = 0;

    // Guards `rendered`, including any pointer renderedFor returns. Take it after a snapshot's
    // lock, never before, and do not hold it while rendering.
    std::mutex cacheMutex;
    Rendered rendered;

    std::mutex policyMutex;
    // The template `policy` was built from; the two change together under policyMutex, starting as
    // a matching pair.
    std::string policyTiles;
    std::string policy = contentSecurityPolicy({});

    std::mutex stopMutex;
    std::condition_variable stopChanged;
    bool stopping = false;

    std::unique_ptr<HttpServer> http; // last: stops first
};

CoverageServer::Impl::Rendered*
CoverageServer::Impl::renderedFor(const CoverageSnapshot& snapshot) {
    if (snapshot.version > rendered.version) {
        // Replaced as a whole, so JSON and downloads of two versions never mix. Requests still
        // using the old renderings keep them alive through their shared pointers.
        rendered = Rendered{};
        rendered.version = snapshot.version;
    }
    return snapshot.version == rendered.version ? &rendered : nullptr;
}

HttpHeaders CoverageServer::Impl::commonHeaders() {
    const std::shared_ptr<const CoverageSnapshot> latest = board.latest();
    const std::string tiles = latest ? latest->tiles : std::string();
    std::string csp;
    {
        const std::lock_guard<std::mutex> hold(policyMutex);
        // The tile template rarely needs parsing again: the policy is rebuilt when the newest
        // snapshot's template differs from the last one seen, and before the first snapshot it
        // counts as empty.
        if (tiles != policyTiles) {
            policyTiles = tiles;
            policy = contentSecurityPolicy(tiles);
        }
        // Copied under the lock, since another thread may assign `policy` right after.
        csp = policy;
    }
    return {{"X-Content-Type-Options", "nosniff"},
            {"Content-Security-Policy", std::move(csp)},
            {"Referrer-Policy", "no-referrer"}};
}

// Fixed paths are matched before the built-in assets, so an asset under one of them would not be
// reached. HEAD takes the same route as GET and gets the same response object.
HttpResponse CoverageServer::Impl::respond(const HttpRequest& request) {
    if (request.method != "GET" && request.method != "HEAD") {
        HttpResponse response =
            textResponse(405, "Only GET and HEAD are served here, not " + request.method + ".\n");
        // HTTP requires a 405 response to name the allowed methods.
        response.headers = {{"Allow", "GET, HEAD"}};
        return response;
    }
    const std::string& path = request.path;
    if (path == "/api/coverage.json")
        return coverageJson();
    if (path == "/api/events")
        return events();
    if (path.starts_with("/download/"))
        return download(std::string_view(path).substr(std::string_view("/download/").size()));
    if (const WebAsset* asset = findWebAsset(path == "/" ? "/index.html" : path)) {
        HttpResponse response;
        response.contentType = std::string(asset->contentType);
        response.body = std::string(asset->bytes);
        // The files change only with the program; a new program must not meet an old page.
        response.headers = {{"Cache-Control", "no-cache"}};
        return response;
    }
    return textResponse(404, "There is nothing at this address.\n");
}

HttpResponse CoverageServer::Impl::coverageJson() {
    const std::shared_ptr<const CoverageSnapshot> snapshot = board.latest();
    if (!snapshot) {
        HttpResponse response = textResponse(503, "No coverage yet: the survey has not begun.\n");
        response.headers = {{"Retry-After", "1"}, {"Cache-Control", "no-store"}};
        return response;
    }
    // Null means either not rendered yet or a snapshot older than the cached version; both lead to
    // rendering below.
    const auto cached = [&]() -> std::shared_ptr<const std::string> {
        const std::lock_guard<std::mutex> cache(cacheMutex);
        const Rendered* forVersion = renderedFor(*snapshot);
        return forVersion ? forVersion->json : nullptr;
    };
    std::shared_ptr<const std::string> json = cached();
    if (!json) {
        // Rendered under the snapshot's lock, which also makes a second request for the same
        // version wait for the first one's rendering rather than make its own.
        const std::lock_guard<std::mutex> hold(snapshot->lock);
        // Looked up again because another request may have finished the rendering while this one
        // waited for the lock.
        json = cached();
        if (!json) {
            json = std::make_shared<const std::string>(renderer.json(*snapshot));
            // Taken only after rendering, so requests for a cached version are not held up
            // meanwhile. The version is checked again: if a newer one took over the cache, this
            // text serves just this response.
            const std::lock_guard<std::mutex> cache(cacheMutex);
            if (Rendered* forVersion = renderedFor(*snapshot))
                forVersion->json = json;
        }
    }
    HttpResponse response;
    response.contentType = "application/json; charset=utf-8";
    response.body = *json;
    response.headers = {{"Cache-Control", "no-store"}};
    return response;
}

HttpResponse CoverageServer::Impl::download(std::string_view name) {
    const std::shared_ptr<const CoverageSnapshot> snapshot = board.latest();
    if (!snapshot) {
        HttpResponse response = textResponse(503, "No coverage yet: the survey has not begun.\n");
        response.headers = {{"Retry-After", "1"}, {"Cache-Control", "no-store"}};
        return response;
    }
    // The renderer may come without a download function, and calling an empty std::function would
    // throw.
    if (name.empty() || name.find('/') != std::string_view::npos || !renderer.download)
        return textResponse(404, "There is no such download.\n");
    std::shared_ptr<const std::optional<Download>> made;
    const auto cached = [&]() -> std::shared_ptr<const std::optional<Download>> {
        const std::lock_guard<std::mutex> cache(cacheMutex);
        const Rendered* forVersion = renderedFor(*snapshot);
        if (!forVersion)
            return nullptr;
        const auto found = forVersion->downloads.find(name);
        return found == forVersion->downloads.end() ? nullptr : found->second;
    };
    made = cached();
    if (!made) {
        const std::lock_guard<std::mutex> hold(snapshot->lock);
        made = cached();
        if (!made) {
            // The same scheme as coverageJson, with one cache entry per name.
            made =
                std::make_shared<const std::optional<Download>>(renderer.download(*snapshot, name));
            const std::lock_guard<std::mutex> cache(cacheMutex);
            if (Rendered* forVersion = renderedFor(*snapshot))
                forVersion->downloads.emplace(std::string(name), made);
        }
    }
    if (!made->has_value())
        return textResponse(404, "There is no such download.\n");
    // The first star follows the shared pointer, the second opens the optional, checked just
    // above. `made` keeps the file alive while it is copied.
    const Download& file = **made;
    HttpResponse response;
    response.contentType = file.contentType;
    response.body = file.bytes;
    response.headers = {
        {"Content-Disposition", "attachment; filename=\"" + quotedFileName(file.fileName) + "\""},
        {"Cache-Control", "no-store"}};
    return response;
}

HttpResponse CoverageServer::Impl::events() {
    HttpResponse response;
    response.contentType = "text/event-stream";
    // A reverse proxy (nginx) would otherwise hold the events back in its buffer.
    response.headers = {{"Cache-Control", "no-store"}, {"X-Accel-Buffering", "no"}};
    // Runs after this method has returned, so `this` must outlive each stream; the destructor
    // ensures it by ending the HTTP server first.
    response.stream = [this](StreamSink& sink) { streamEvents(sink); };
    return response;
}

bool CoverageServer::Impl::pauseUnlessStopping(Clock::duration time) {
    std::unique_lock<std::mutex> hold(stopMutex);
    // The predicate covers spurious wakeups and a stop raised before the wait began. The result is
    // false when the full time has passed without a stop.
    return stopChanged.wait_for(hold, time, [&] { return stopping; });
}

void CoverageServer::Impl::streamEvents(StreamSink& sink) {
    // Counts per connection, so a client that reconnects is first sent the current version,
    // whatever it saw before.
    std::uint64_t sent = 0;
    Clock::time_point lastWrite = Clock::now();
    // Set back by one gap so that the first event is due at once.
    Clock::time_point lastEvent = lastWrite - limits.eventGap;
    for (;;) {
        {
            const std::lock_guard<std::mutex> hold(stopMutex);
            if (stopping)
                return;
        }
        const std::shared_ptr<const CoverageSnapshot> latest = board.latest();
        if (latest && latest->version > sent) {
            // A burst of versions is one event, for the newest, once the gap has passed.
            const Clock::time_point due = lastEvent + limits.eventGap;
            if (Clock::now() < due) {
                if (pauseUnlessStopping(due - Clock::now()))
                    return;
                // Reads the board again instead of sending the version seen before the pause. With
                // a 250 ms gap and an event at 0 ms, versions 5, 6 and 7 arriving by 100 ms become
                // one event for 7 at about 250 ms.
                continue;
            }
            const std::string version = std::to_string(latest->version);
            // The empty line ends the event. The state name goes into the JSON unescaped, so it
            // must contain no quote or backslash.
            const std::string event =
                "id: " + version + "\nevent: coverage\ndata: {\"version\":" + version +
                ",\"state\":\"" + std::string(snapshotStateName(latest->state)) + "\"}\n\n";
            if (!sink.write(event))
                return;
            sent = latest->version;
            // An event also counts as a write and puts off the next keep-alive.
            lastEvent = lastWrite = Clock::now();
            continue;
        }
        const Clock::time_point keepAliveDue = lastWrite + limits.keepAliveComment;
        const Clock::time_point now = Clock::now();
        if (now >= keepAliveDue) {
            // A line starting with a colon is a comment that EventSource ignores. On a quiet
            // stream this write is also what reveals a client that has gone.
            if (!sink.write(": keep-alive\n\n"))
                return;
            lastWrite = Clock::now();
            continue;
        }
        // The cast drops fractions of a millisecond, so one is added to wake after the due time:
        // with 0.4 ms left the wait is 1 ms, not a zero wait that would spin.
        board.waitNewer(sent,
                        std::chrono::duration_cast<std::chrono::milliseconds>(keepAliveDue - now) +
                            std::chrono::milliseconds(1));
        if (board.closed())
            return;
    }
}

CoverageServer::CoverageServer(const ServeAddress& address, SnapshotBoard& board,
                               SnapshotRenderer renderer, const ServeLimits& limits)
    : impl_(std::make_unique<Impl>(board, std::move(renderer), limits)) {
    Impl& impl = *impl_;
    impl.host = address.host;
    HttpLimits http;
    http.keepAlive = limits.idle;
    http.read = limits.read;
    http.write = limits.write;
    http.streams = limits.eventStreams;
    // Created last because requests can arrive as soon as it listens. The callbacks must not rely
    // on `http` or `port`, which are assigned afterwards.
    impl.http = std::make_unique<HttpServer>(
        address.host, address.port, [&impl](const HttpRequest& r) { return impl.respond(r); },
        [&impl] { return impl.commonHeaders(); }, http);
    // Asked back from the server because port 0 lets the system choose one.
    impl.port = impl.http->port();
}

CoverageServer::~CoverageServer() {
    {
        // Set under the mutex so that a stream between testing the flag and starting to wait
        // cannot miss the notification.
        const std::lock_guard<std::mutex> hold(impl_->stopMutex);
        impl_->stopping = true;
    }
    impl_->stopChanged.notify_all();
    // The condition variable reaches streams pausing for the event gap; closing the board is for
    // those waiting on it for a newer version.
    impl_->board.close();
    // Destroyed explicitly while the cache, mutexes and flag its threads use still exist.
    impl_->http.reset();
}

std::uint16_t CoverageServer::port() const {
    return impl_->port;
}

std::string CoverageServer::url() const {
    std::string host = impl_->host;
    // Listening on every address: this machine opens it as its own.
    if (host == "0.0.0.0")
        host = "127.0.0.1";
    else if (host == "::")
        host = "::1";
    if (host.find(':') != std::string::npos)
        host = "[" + host + "]";
    return "http://" + host + ":" + std::to_string(impl_->port) + "/";
}

} // namespace rangeconv::serve
