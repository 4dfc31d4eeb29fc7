// The live page's HTTP server against clients of the test's own on 127.0.0.1: raw sockets
// that send exact bytes (a client library would tidy the paths), and a renderer of the test's
// own in place of the survey's JSON and downloads.
#include "serve/coverage_server.h"
#include "serve/http_server.h"
#include "serve/web_assets.h"

#include "raw_http.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace rangeconv;
using namespace rangeconv::serve;
using namespace std::chrono_literals;
using testing_support::pollUntil;
using namespace rangeconv::testing_support::raw_http;

// What the survey's renderers stand in for: each rendering says which version it is of, and
// the calls are counted.
struct TestRenderer {
    // Atomic because the server may call the renderer from several worker threads at once, while
    // the test's own thread reads the count.
    std::atomic<int> jsonCalls{0};
    std::atomic<int> downloadCalls{0};
    std::size_t padding = 0; ///< bytes of filler in each JSON

    // Both lambdas hold a pointer to this object, so it has to outlive the server that calls them.
    // The tests declare the renderer before the server, which makes the server the first of the
    // two to be destroyed.
    SnapshotRenderer renderer() {
        SnapshotRenderer r;
        r.json = [this](const CoverageSnapshot& s) {
            ++jsonCalls;
            return "{\"version\":" + std::to_string(s.version) + ",\"filler\":\"" +
                   std::string(padding, 'x') + "\"}";
        };
        r.download = [this](const CoverageSnapshot& s,
                            std::string_view name) -> std::optional<Download> {
            // Counted before the name is looked at, so a request for an unknown download counts as
            // a rendering too; RendersOncePerVersionAndDownload relies on that.
            ++downloadCalls;
            // An empty optional means there is no such download, which the tests expect the server
            // to turn into a 404.
            if (name != "coverage.out" && name != "coverage.kml")
                return std::nullopt;
            // The version in the text lets a test tell a fresh rendering from one kept from an
            // earlier snapshot.
            return Download{std::string(name), "text/plain; charset=windows-1252",
                            "outline of version " + std::to_string(s.version) + "\r\n"};
        };
        return r;
    }
};

const coverage::Station kHeathrow{51.47, -0.4543};

// Makes a snapshot ready to publish. Its version is not set here: the tests count on the board to
// number what it is given, so the first publish on a new board is version 1 and the next is
// version 2.
std::shared_ptr<CoverageSnapshot> snapshot(SnapshotState state = SnapshotState::Surveying,
                                           std::string tiles = {}) {
    // Static, so the view is built once, on the first call, and lives until the program ends,
    // longer than the snapshots made from it.
    static const survey::StationView view(kHeathrow);
    auto made = std::make_shared<CoverageSnapshot>(view);
    made->state = state;
    made->station = kHeathrow;
    made->tiles = std::move(tiles);
    return made;
}

// Port 0 has the system pick a free port, so tests running at the same time do not collide. The
// port really used comes from server.port().
ServeAddress anyFreePort() {
    return ServeAddress{"127.0.0.1", 0};
}

// The exact bytes of one event, for example "id: 2", "event: coverage" and a data line with
// version 2, then the blank line that ends an event. The newline right after the id keeps a search
// for version 1 from matching version 10 or 101.
std::string eventFor(std::uint64_t version, std::string_view state) {
    const std::string v = std::to_string(version);
    return "id: " + v + "\nevent: coverage\ndata: {\"version\":" + v + ",\"state\":\"" +
           std::string(state) + "\"}\n\n";
}

/// The versions of the events in an event stream's bytes, in order.
std::vector<std::uint64_t> eventVersions(const std::string& stream) {
    std::vector<std::uint64_t> versions;
    // Each number runs from just past "id: " to the end of its line. With "id: 12" found at 10,
    // the newline is at 16 and the length is 16 - 10 - 4 = 2. An id whose newline has not arrived
    // would be read from what is there so far, so the caller first waits for the last event it
    // wants.
    for (std::size_t at = stream.find("id: "); at != std::string::npos;
         at = stream.find("id: ", at + 4))
        versions.push_back(std::stoull(stream.substr(at + 4, stream.find('\n', at) - at - 4)));
    return versions;
}

// Sends the request and returns without reading. The caller waits for the head or for an event,
// which also shows that the server has taken up the stream.
void openEvents(RawClient& client) {
    client.send("GET /api/events HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n\r\n");
}

// ---------------------------------------------------------------------------------------------

TEST(ParseServeAddressTest, ReadsPortsAndAddresses) {
    struct Case {
        const char* text;
        const char* host;
        std::uint16_t port;
    };
    // A port alone means the loopback address, so listening on other interfaces takes an explicit
    // address such as 0.0.0.0. Brackets mark an IPv6 address and are not part of the host. Both
    // ends of the port range, 0 and 65535, are accepted.
    const Case cases[] = {
        {"8080", "127.0.0.1", 8080},
        {"0", "127.0.0.1", 0},
        {"65535", "127.0.0.1", 65535},
        {"127.0.0.1:8080", "127.0.0.1", 8080},
        {"0.0.0.0:8080", "0.0.0.0", 8080},
        {"[::1]:8080", "::1", 8080},
        {"[::]:80", "::", 80},
        {"localhost:8080", "localhost", 8080},
        {"station.local:30080", "station.local", 30080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ServeAddress address = parseServeAddress(c.text);
        EXPECT_EQ(address.host, c.host);
        EXPECT_EQ(address.port, c.port);
    }
}

TEST(ParseServeAddressTest, RefusesTheRestWithAMessage) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"", "cannot serve on '': no address; give PORT or ADDRESS:PORT, e.g. 8080, "
             "127.0.0.1:8080, 0.0.0.0:8080 or [::1]:8080"},
        {"http", "cannot serve on 'http': the port 'http' is not a number from 0 to 65535"},
        {"65536", "cannot serve on '65536': the port 65536 is not a number from 0 to 65535"},
        {"-1", "cannot serve on '-1': the port '-1' is not a number from 0 to 65535"},
        {"+80", "cannot serve on '+80': the port '+80' is not a number from 0 to 65535"},
        {"080808", "cannot serve on '080808': the port '080808' is not a number from 0 to 65535"},
        {"127.0.0.1:", "cannot serve on '127.0.0.1:': no port; give PORT or ADDRESS:PORT, e.g. "
                       "8080, 127.0.0.1:8080, 0.0.0.0:8080 or [::1]:8080"},
        {":8080", "cannot serve on ':8080': no address before the ':'; give PORT or "
                  "ADDRESS:PORT, e.g. 8080, 127.0.0.1:8080, 0.0.0.0:8080 or [::1]:8080"},
        {"::1:8080", "cannot serve on '::1:8080': an IPv6 address goes in brackets, e.g. "
                     "[::1]:8080"},
        {"[::1]", "cannot serve on '[::1]': no port after the address; give PORT or "
                  "ADDRESS:PORT, e.g. 8080, 127.0.0.1:8080, 0.0.0.0:8080 or [::1]:8080"},
        {"[::1:8080", "cannot serve on '[::1:8080': the IPv6 address has no closing ']'"},
        {"[]:8080", "cannot serve on '[]:8080': '' is not an IPv6 address"},
        {"[host]:8080", "cannot serve on '[host]:8080': 'host' is not an IPv6 address"},
        {"my host:8080", "cannot serve on 'my host:8080': 'my host' is not a host name or an "
                         "IPv4 address"},
        {"http://127.0.0.1:8080", "cannot serve on 'http://127.0.0.1:8080': an IPv6 address "
                                  "goes in brackets, e.g. [::1]:8080"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            // Returning at all is the failure here, since the next line is reached only if nothing
            // was thrown. An exception of another type is not caught below and fails the test
            // through GoogleTest.
            parseServeAddress(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// Walks the web directory when the test runs and compares it with what was built into the program,
// so a file that was added or changed without being built in again shows up here.
TEST(WebAssetsTest, EveryFileUnderWebIsBuiltInWithItsBytes) {
    namespace fs = std::filesystem;
    const fs::path web = RANGECONV_WEB_DIR;
    int files = 0;
    // The iterator is kept by name, not hidden in a range-for, because skipping a directory needs
    // a call on the iterator itself.
    for (auto it = fs::recursive_directory_iterator(web); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string name = it->path().filename().string();
        const bool hidden = name.front() == '.';
        if (it->is_directory()) {
            // Cancels the descent into this directory before the loop's increment would make it.
            // Without this, the files of installed npm packages would be expected among the
            // built-in ones.
            if (name == "node_modules" || hidden)
                it.disable_recursion_pending();
            continue;
        }
        // The generic form has forward slashes on Windows too, matching the URL paths that assets
        // are looked up by.
        const std::string relative = fs::relative(it->path(), web).generic_string();
        const WebAsset* asset = findWebAsset("/" + relative);
        // The two npm names are compared with the whole relative path, so they are exempt only at
        // the top of the web directory. A package.json further down would have to be built in.
        if (hidden || relative == "package.json" || relative == "package-lock.json") {
            EXPECT_EQ(asset, nullptr) << relative << " is npm's or hidden, not the page's";
            continue;
        }
        ++files;
        // Fatal, unlike the checks after it, because they dereference the pointer.
        ASSERT_NE(asset, nullptr) << relative;
        EXPECT_EQ(asset->bytes, testing_support::readBytes(it->path().string())) << relative;
        EXPECT_EQ(asset->contentType, webContentType(relative)) << relative;
    }
    // If the directory were empty the loop would check nothing and pass, so at least one file has
    // to have been compared.
    EXPECT_GT(files, 0);
    EXPECT_NE(findWebAsset("/index.html"), nullptr);
}

// The lookup does no tidying: a missing or doubled slash, a dot segment, other letter case or a
// query makes it a different key. Dropping the query is left to the server, which does answer
// "/index.html?reload=1".
TEST(WebAssetsTest, OnlyExactPathsAreFiles) {
    for (const char* path : {"", "/", "index.html", "//index.html", "/./index.html",
                             "/x/../index.html", "/index.html/", "/INDEX.HTML", "/index.html?x"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(findWebAsset(path), nullptr);
    }
    // The explicit length of 12 takes in the zero byte after the 11 characters of the path. Built
    // from a plain C string the view would end before it and find the page.
    EXPECT_EQ(findWebAsset(std::string_view("/index.html\0", 12)), nullptr);
}

TEST(WebAssetsTest, ContentTypesByExtension) {
    struct Case {
        const char* path;
        const char* type;
    };
    // The last extension decides, in either letter case, so leaflet.js.map counts as .map and
    // LAYERS.PNG as an image. The dot in "vendor.d" belongs to a directory and the one that begins
    // ".hidden" starts the name, so neither gives an extension, and a name without one is plain
    // text. An unknown extension gives octet-stream.
    const Case cases[] = {
        {"/index.html", "text/html; charset=utf-8"},
        {"/app.js", "text/javascript; charset=utf-8"},
        {"/style.css", "text/css; charset=utf-8"},
        {"/vendor/world-atlas/countries-50m.json", "application/json; charset=utf-8"},
        {"/vendor/LICENSES.txt", "text/plain; charset=utf-8"},
        {"/vendor/leaflet/LICENSE", "text/plain; charset=utf-8"},
        {"/vendor/leaflet/images/marker-icon.png", "image/png"},
        {"/vendor/leaflet/images/LAYERS.PNG", "image/png"},
        {"/icon.svg", "image/svg+xml; charset=utf-8"},
        {"/favicon.ico", "image/x-icon"},
        {"/vendor/leaflet/leaflet.js.map", "application/json; charset=utf-8"},
        {"/data.bin", "application/octet-stream"},
        {"/vendor.d/.hidden", "text/plain; charset=utf-8"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(webContentType(c.path), c.type) << c.path;
}

TEST(CoverageServerTest, ServesThePageTheSnapshotAndTheDownloads) {
    SnapshotBoard board;
    TestRenderer renderer;
    // The server is given the board and callbacks that point into the renderer, so both are
    // declared before it and destroyed after it. The other tests keep the same order.
    CoverageServer server(anyFreePort(), board, renderer.renderer());
    board.publish(snapshot());
    const std::string index(findWebAsset("/index.html")->bytes);

    struct Case {
        const char* target;
        int status;
        std::string contentType;
        std::string body; ///< empty: not checked
        std::string cacheControl;
    };
    // An empty body or cacheControl is not compared, which leaves the wording of the 404 pages
    // open. "/%69ndex.html" decodes to "/index.html" and is found, so escapes are resolved before
    // the lookup. The geojson download is a 404 because the test's renderer returns nothing for
    // that name.
    const Case cases[] = {
        {"/", 200, "text/html; charset=utf-8", index, "no-cache"},
        {"/index.html", 200, "text/html; charset=utf-8", index, "no-cache"},
        {"/index.html?reload=1", 200, "text/html; charset=utf-8", index, "no-cache"},
        {"/api/coverage.json", 200, "application/json; charset=utf-8",
         "{\"version\":1,\"filler\":\"\"}", "no-store"},
        {"/api/coverage.json?t=5", 200, "application/json; charset=utf-8",
         "{\"version\":1,\"filler\":\"\"}", "no-store"},
        {"/download/coverage.out", 200, "text/plain; charset=windows-1252",
         "outline of version 1\r\n", "no-store"},
        {"/download/coverage.geojson", 404, "text/plain; charset=utf-8", "", ""},
        {"/download/", 404, "text/plain; charset=utf-8", "", ""},
        {"/download/sub/coverage.out", 404, "text/plain; charset=utf-8", "", ""},
        {"/api/", 404, "text/plain; charset=utf-8", "", ""},
        {"/api/coverage.json/", 404, "text/plain; charset=utf-8", "", ""},
        {"/no-such-page", 404, "text/plain; charset=utf-8", "", ""},
        {"/index.htm", 404, "text/plain; charset=utf-8", "", ""},
        {"/%69ndex.html", 200, "text/html; charset=utf-8", index, "no-cache"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const Reply reply = get(server.port(), c.target);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.header("content-type"), c.contentType);
        if (!c.body.empty()) {
            EXPECT_EQ(reply.body, c.body);
        }
        // Checked for the 404 rows too, whose bodies are not compared above.
        EXPECT_EQ(reply.header("content-length"), std::to_string(reply.body.size()));
        if (!c.cacheControl.empty()) {
            EXPECT_EQ(reply.header("cache-control"), c.cacheControl);
        }
        EXPECT_EQ(reply.header("x-content-type-options"), "nosniff");
        EXPECT_EQ(reply.header("referrer-policy"), "no-referrer");
        // Images are limited to 'self' because this snapshot has no tiles URL;
        // ThePolicyAllowsTheTilesHostsImages covers the others.
        EXPECT_EQ(reply.header("content-security-policy"),
                  "default-src 'self'; img-src 'self'; object-src 'none'; base-uri 'none'; "
                  "frame-ancestors 'none'; form-action 'none'");
    }
    const Reply download = get(server.port(), "/download/coverage.kml");
    EXPECT_EQ(download.header("content-disposition"), "attachment; filename=\"coverage.kml\"");
}

TEST(CoverageServerTest, HeadHasTheHeadersOfGetAndNoBody) {
    SnapshotBoard board;
    TestRenderer renderer;
    CoverageServer server(anyFreePort(), board, renderer.renderer());
    board.publish(snapshot());
    for (const char* target : {"/", "/api/coverage.json", "/download/coverage.out", "/nothing"}) {
        SCOPED_TRACE(target);
        const Reply full = get(server.port(), target);
        const Reply head = get(server.port(), target, "HEAD");
        EXPECT_EQ(head.status, full.status);
        EXPECT_EQ(head.body, "");
        EXPECT_EQ(head.header("content-type"), full.header("content-type"));
        // HEAD has to announce the size of the body that GET sends, not the zero bytes it sends
        // itself. The missing path "/nothing" shows that this holds for an error as well.
        EXPECT_EQ(head.header("content-length"), std::to_string(full.body.size()));
        EXPECT_EQ(head.header("content-security-policy"), full.header("content-security-policy"));
    }
    // The event stream's head ends at once: HEAD never opens a stream.
    const Reply events = get(server.port(), "/api/events", "HEAD");
    ASSERT_TRUE(events.status != 0);
    EXPECT_EQ(events.status, 200);
    EXPECT_EQ(events.header("content-type"), "text/event-stream");
    EXPECT_EQ(events.body, "");
}

TEST(CoverageServerTest, OtherMethodsAreNotAllowed) {
    SnapshotBoard board;
    TestRenderer renderer;
    CoverageServer server(anyFreePort(), board, renderer.renderer());
    board.publish(snapshot());
    // The method is judged before the path: even "/nothing", a 404 for GET, answers 405 here.
    for (const char* method : {"POST", "PUT", "DELETE", "PATCH", "OPTIONS", "TRACE", "CONNECT"}) {
        for (const char* target : {"/", "/api/coverage.json", "/nothing"}) {
            SCOPED_TRACE(std::string(method) + " " + target);
            const Reply reply = exchange(server.port(), std::string(method) + " " + target +
                                                            " HTTP/1.1\r\nHost: x\r\n"
                                                            "Content-Length: 5\r\n\r\nhello");
            EXPECT_EQ(reply.status, 405);
            EXPECT_EQ(reply.header("allow"), "GET, HEAD");
            EXPECT_EQ(reply.header("x-content-type-options"), "nosniff");
        }
    }
    // The refused request's body is read, not taken for the next request on the connection.
    // (httplib drops what a client sends ahead of an answer: no pipelining.)
    RawClient client(server.port());
    // The body is exactly 14 bytes, 12 for "GET /nothing" and 2 for the line end. It looks like a
    // request line on purpose: left unread on the connection, it would be parsed as the start of
    // the next request.
    client.send("POST /api/coverage.json HTTP/1.1\r\nHost: x\r\nContent-Length: 14\r\n\r\n"
                "GET /nothing\r\n");
    ASSERT_TRUE(client.readUntil([](const std::string& got) { return wholeResponse(got, false); }));
    EXPECT_EQ(parseReply(client.received()).status, 405);
    // Marks where the first response ends, so that the bytes after it can be parsed as the second
    // one.
    const std::size_t first = client.received().size();
    // Sent once the first answer is complete. It asks for the connection to be closed, which makes
    // the close the sign that the second response is whole.
    client.send("GET /api/coverage.json HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    ASSERT_TRUE(client.closedByServer());
    const Reply second = parseReply(client.received().substr(first));
    EXPECT_EQ(second.status, 200);
    EXPECT_EQ(second.body, "{\"version\":1,\"filler\":\"\"}");
    // The one rendering is for the GET just above. The refused requests for the same path, seven
    // in the loop and the POST after it, rendered nothing.
    EXPECT_EQ(renderer.jsonCalls, 1);
    // The server still answers.
    EXPECT_EQ(get(server.port(), "/").status, 200);
}

TEST(CoverageServerTest, NoRequestPathReachesTheFileSystem) {
    SnapshotBoard board;
    TestRenderer renderer;
    CoverageServer server(anyFreePort(), board, renderer.renderer());
    const std::string index(findWebAsset("/index.html")->bytes);
    // Dot segments, plain and percent-encoded, encoded slashes, a zero byte, absolute URLs,
    // backslashes, a drive letter and "*". Several would become "/index.html" if tidied, and the
    // check on the body shows that they are not.
    for (const char* target :
         {"/../../etc/passwd", "/%2e%2e/%2e%2e/etc/passwd", "/%2E%2E/%2E%2E/etc/passwd",
          "//etc/passwd", "/vendor/../../x", "/vendor/../index.html", "/./index.html",
          "/..%2f..%2fetc%2fpasswd", "/%2fetc%2fpasswd", "/index.html%00", "/etc/passwd",
          "http://x/etc/passwd", "http://127.0.0.1/index.html", "/api/../index.html",
          "\\..\\..\\etc\\passwd", "/C:/Windows/win.ini", "*"}) {
        SCOPED_TRACE(target);
        const Reply reply = exchange(server.port(), std::string("GET ") + target +
                                                        " HTTP/1.1\r\nHost: x\r\n"
                                                        "Connection: close\r\n\r\n");
        // Either answer will do: 400 if the request is refused as malformed, 404 if it is parsed
        // and its path matches nothing.
        EXPECT_TRUE(reply.status == 404 || reply.status == 400) << reply.status;
        // "root:" is what a Unix passwd file normally contains, so its absence shows that the file
        // was not sent even within an error page.
        EXPECT_EQ(reply.body.find("root:"), std::string::npos);
        EXPECT_NE(reply.body, index);
    }
}

TEST(CoverageServerTest, RefusesOverlongRequestsAndStaysUp) {
    SnapshotBoard board;
    TestRenderer renderer;
    CoverageServer server(anyFreePort(), board, renderer.renderer());
    struct Case {
        const char* name;
        std::string request;
        std::vector<int> statuses;
    };
    // Rows that list two statuses accept either, as the request may be refused at more than one
    // point. The last request is built with its length, 11 bytes and two line ends making 15,
    // because it contains zero bytes: as a plain C string it would stop after four.
    const Case cases[] = {
        {"request line", "GET /" + std::string(20000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", {414}},
        {"header",
         "GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(20000, 'b') + "\r\n\r\n",
         {400, 431}},
        {"no version", "GET /\r\n\r\n", {400}},
        {"unknown method", "BREW / HTTP/1.1\r\nHost: x\r\n\r\n", {400, 405}},
        {"not HTTP",
         std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 15),
         {400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply reply = exchange(server.port(), c.request);
        EXPECT_NE(std::find(c.statuses.begin(), c.statuses.end(), reply.status), c.statuses.end())
            << reply.status;
        // The header is expected even on answers to requests that could not be parsed.
        EXPECT_EQ(reply.header("x-content-type-options"), "nosniff");
        EXPECT_EQ(get(server.port(), "/").status, 200) << "the server is still up";
    }
}

TEST(CoverageServerTest, CutsOffSilentAndSlowClientsAndServesOthersMeanwhile) {
    SnapshotBoard board;
    TestRenderer renderer;
    ServeLimits limits;
    // Short limits, so that the waits below for the server to close the connections take about a
    // second and not the default time.
    limits.idle = 1s;
    limits.read = 1s;
    CoverageServer server(anyFreePort(), board, renderer.renderer(), limits);
    // More quiet clients than the server has workers for ordinary requests.
    std::vector<std::unique_ptr<RawClient>> silent;
    for (std::size_t i = 0; i < HttpLimits{}.workers + 4; ++i)
        silent.push_back(std::make_unique<RawClient>(server.port()));
    RawClient halfway(server.port());
    // Stops in the middle of a header name. This client has started a request, unlike the silent
    // ones, so the server is left waiting for the rest of it.
    halfway.send("GET /index.html HTTP/1.1\r\nHo");
    // These have to be answered although the connections opened above outnumber the workers, which
    // fails if each silent client holds a worker.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(get(server.port(), "/").status, 200);
    for (auto& client : silent)
        EXPECT_TRUE(client->closedByServer());
    EXPECT_TRUE(halfway.closedByServer());
    EXPECT_EQ(halfway.received().find("200 OK"), std::string::npos);
}

TEST(CoverageServerTest, FortyOpenPagesAllGetTheirSnapshots) {
    SnapshotBoard board;
    TestRenderer renderer;
    CoverageServer server(anyFreePort(), board, renderer.renderer());
    board.publish(snapshot());
    constexpr int kPages = 40;
    std::vector<std::unique_ptr<RawClient>> streams;
    for (int i = 0; i < kPages; ++i) {
        streams.push_back(std::make_unique<RawClient>(server.port()));
        openEvents(*streams.back());
    }
    // Waiting for an event on each stream makes sure that all 40 are being served before the
    // fetches start, so the two loads overlap.
    for (auto& stream : streams)
        EXPECT_TRUE(stream->contains(eventFor(1, "surveying")));

    std::vector<std::future<Reply>> fetches;
    for (int i = 0; i < kPages; ++i)
        fetches.push_back(std::async(std::launch::async,
                                     [&] { return get(server.port(), "/api/coverage.json"); }));
    for (auto& fetch : fetches) {
        const Reply reply = fetch.get();
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, "{\"version\":1,\"filler\":\"\"}");
    }
    // Read after the last fetch has finished, so the count is final: 40 requests, many of them at
    // once, shared one rendering.
    EXPECT_EQ(renderer.jsonCalls, 1) << "rendered once for the version";

    board.publish(snapshot(SnapshotState::Done));
    for (auto& stream : streams)
        EXPECT_TRUE(stream->contains(eventFor(2, "done")));
}

TEST(CoverageServerTest, SendsAnEventPerVersionAndCoalescesBursts) {
    SnapshotBoard board;
    TestRenderer renderer;
    CoverageServer server(anyFreePort(), board, renderer.renderer());
    RawClient stream(server.port());
    openEvents(stream);
    ASSERT_TRUE(stream.contains("\r\n\r\n"));
    const Reply head = parseReply(stream.received());
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.header("content-type"), "text/event-stream");
    EXPECT_EQ(head.header("cache-control"), "no-store");
    EXPECT_EQ(eventVersions(stream.received()).size(), 0u) << "no event before a snapshot";

    board.publish(snapshot());
    // Each of the first two events is awaited before the next publish, so neither can be merged
    // with a later one.
    ASSERT_TRUE(stream.contains(eventFor(1, "surveying")));
    board.publish(snapshot());
    ASSERT_TRUE(stream.contains(eventFor(2, "surveying")));

    // These are versions 3 to 102. Only the last is Done, so its event shows that the newest state
    // gets through even when those before it are dropped.
    for (int i = 0; i < 100; ++i)
        board.publish(snapshot(i == 99 ? SnapshotState::Done : SnapshotState::Surveying));
    ASSERT_TRUE(stream.contains(eventFor(102, "done")));
    const std::vector<std::uint64_t> versions = eventVersions(stream.received());
    // Sorted and without equal neighbours means strictly increasing. Gaps are allowed, as versions
    // may be skipped.
    EXPECT_TRUE(std::is_sorted(versions.begin(), versions.end()) &&
                std::adjacent_find(versions.begin(), versions.end()) == versions.end())
        << "each version at most once, in order";
    // Two events from before the burst and fewer than 50 for its 100 versions. One event per
    // version would give 102.
    EXPECT_LT(versions.size(), 2u + 50u) << "a burst is a few events, not one per version";

    // A stream opened later starts with the latest version.
    RawClient late(server.port());
    openEvents(late);
    EXPECT_TRUE(late.contains(eventFor(102, "done")));
}

TEST(CoverageServerTest, SpacesEventsByTheGap) {
    SnapshotBoard board;
    TestRenderer renderer;
    ServeLimits limits;
    limits.eventGap = 600ms;
    CoverageServer server(anyFreePort(), board, renderer.renderer(), limits);
    RawClient stream(server.port());
    openEvents(stream);
    ASSERT_TRUE(stream.contains("\r\n\r\n"));
    // The first event goes after this moment, the second at least a gap after the first.
    const auto before = std::chrono::steady_clock::now();
    board.publish(snapshot());
    ASSERT_TRUE(stream.contains(eventFor(1, "surveying")));
    board.publish(snapshot());
    ASSERT_TRUE(stream.contains(eventFor(2, "surveying")));
    EXPECT_GE(std::chrono::steady_clock::now() - before, limits.eventGap);
}

TEST(CoverageServerTest, KeepsAQuietStreamAliveWithComments) {
    SnapshotBoard board;
    TestRenderer renderer;
    ServeLimits limits;
    limits.keepAliveComment = 200ms;
    CoverageServer server(anyFreePort(), board, renderer.renderer(), limits);
    board.publish(snapshot());
    RawClient stream(server.port());
    openEvents(stream);
    ASSERT_TRUE(stream.contains(eventFor(1, "surveying")));
    // The search starts after what has already arrived, so the comment has to come while the
    // stream is quiet. A line that begins with a colon is a comment in an event stream, and
    // browsers ignore it.
    const std::size_t before = stream.received().size();
    EXPECT_TRUE(stream.readUntil([&](const std::string& got) {
        return got.find(": keep-alive\n\n", before) != std::string::npos;
    }));
}

TEST(CoverageServerTest, RefusesEventStreamsBeyondItsCap) {
    SnapshotBoard board;
    TestRenderer renderer;
    ServeLimits limits;
    limits.eventStreams = 2;
    limits.keepAliveComment = 100ms; // the server notices a closed stream at its next write
    CoverageServer server(anyFreePort(), board, renderer.renderer(), limits);
    board.publish(snapshot());
    // Held by pointer so that this one connection can be closed in the middle of the test.
    auto first = std::make_unique<RawClient>(server.port());
    RawClient second(server.port());
    openEvents(*first);
    openEvents(second);
    // Both events have to be here before the third request. Otherwise a stream might not have
    // taken its place yet and the third would be let in.
    ASSERT_TRUE(first->contains(eventFor(1, "surveying")));
    ASSERT_TRUE(second.contains(eventFor(1, "surveying")));

    const Reply refused = get(server.port(), "/api/events");
    EXPECT_EQ(refused.status, 503);
    EXPECT_FALSE(refused.header("retry-after").empty());
    // The snapshot itself is still served: the page polls it instead.
    EXPECT_EQ(get(server.port(), "/api/coverage.json").status, 200);

    first.reset();
    // The place is freed some time after the close, so each try opens a new connection and drops
    // it again. A 503 parses to another status and leads to the next try.
    EXPECT_TRUE(pollUntil(
        [&] {
            RawClient third(server.port());
            openEvents(third);
            third.contains("\r\n\r\n");
            return parseReply(third.received()).status == 200;
        },
        kPatience));
}

TEST(CoverageServerTest, AStalledReaderBlocksNeitherPublishNorOtherClients) {
    SnapshotBoard board;
    TestRenderer renderer;
    // 8 << 20 is 8388608 bytes. Set before the server exists, because the renderer reads it
    // without a lock.
    renderer.padding = 8 << 20; // far more than the socket buffers hold
    ServeLimits limits;
    limits.write = 120s; // the stalled client is not cut off while the test runs
    CoverageServer server(anyFreePort(), board, renderer.renderer(), limits);
    board.publish(snapshot());

    RawClient stalledFetch(server.port());
    // Shrunk before the request is sent, so that little of the response fits on this side and the
    // server's write soon has to wait.
    stalledFetch.shrinkReceiveBuffer();
    stalledFetch.send("GET /api/coverage.json HTTP/1.1\r\nHost: x\r\n\r\n");
    RawClient stalledStream(server.port());
    stalledStream.shrinkReceiveBuffer();
    openEvents(stalledStream);
    // The server is writing to the stalled fetch once its first bytes are here.
    ASSERT_TRUE(stalledFetch.readUntil([](const std::string& got) { return got.size() > 0; }));

    // On a thread of its own so that the wait can be given a limit. If that check fails, the
    // future's destructor still waits for the loop to end, before the board it uses is destroyed.
    auto publishing = std::async(std::launch::async, [&] {
        for (int i = 0; i < 100; ++i)
            board.publish(snapshot());
    });
    // Waiting for the stalled writer would take its 120 s write limit.
    ASSERT_EQ(publishing.wait_for(kPatience), std::future_status::ready)
        << "publish waited for a client";
    const Reply fresh = get(server.port(), "/api/coverage.json");
    EXPECT_EQ(fresh.status, 200);
    // One publish before the burst and 100 in it make version 101. The 15 characters compared run
    // up to the comma, so the filler is left out.
    EXPECT_EQ(fresh.body.substr(0, 15), "{\"version\":101,");
    stalledFetch.close();
    stalledStream.close();
}

TEST(CoverageServerTest, RendersOncePerVersionAndDownload) {
    SnapshotBoard board;
    TestRenderer renderer;
    CoverageServer server(anyFreePort(), board, renderer.renderer());
    // Before the first publish the answer is 503, not 404: the path exists but there is nothing to
    // show yet.
    EXPECT_EQ(get(server.port(), "/api/coverage.json").status, 503) << "no snapshot yet";
    EXPECT_EQ(get(server.port(), "/download/coverage.out").status, 503);
    EXPECT_EQ(renderer.jsonCalls + renderer.downloadCalls, 0);

    board.publish(snapshot());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(get(server.port(), "/api/coverage.json").body, "{\"version\":1,\"filler\":\"\"}");
        EXPECT_EQ(get(server.port(), "/download/coverage.out").body, "outline of version 1\r\n");
        EXPECT_EQ(get(server.port(), "/download/coverage.svg").status, 404);
    }
    EXPECT_EQ(renderer.jsonCalls, 1);
    // Three rounds asked for each name, so the refusal of coverage.svg is remembered for the
    // version just as a made file is.
    EXPECT_EQ(renderer.downloadCalls, 2) << "one each for coverage.out and coverage.svg";

    board.publish(snapshot());
    EXPECT_EQ(get(server.port(), "/download/coverage.out").body, "outline of version 2\r\n");
    EXPECT_EQ(get(server.port(), "/api/coverage.json").body, "{\"version\":2,\"filler\":\"\"}");
    EXPECT_EQ(renderer.jsonCalls, 2);
    // A new version makes the kept renderings stale: coverage.out is rendered again, 2 + 1 = 3,
    // while coverage.svg is not asked for again.
    EXPECT_EQ(renderer.downloadCalls, 3);
}

TEST(CoverageServerTest, ARendererThatThrowsIsAnError) {
    SnapshotBoard board;
    SnapshotRenderer renderer;
    // The return type is spelled out because a body that only throws would be deduced as void,
    // which does not fit a renderer that returns a string.
    renderer.json = [](const CoverageSnapshot&) -> std::string {
        throw std::runtime_error("the table is gone");
    };
    CoverageServer server(anyFreePort(), board, renderer);
    board.publish(snapshot());
    const Reply reply = get(server.port(), "/api/coverage.json");
    EXPECT_EQ(reply.status, 500);
    // The exception's own text reaches the client, so what a renderer throws is visible to whoever
    // opens the page.
    EXPECT_EQ(reply.body, "The server could not make this response: the table is gone\n");
    EXPECT_EQ(get(server.port(), "/download/coverage.out").status, 404) << "no download renderer";
}

TEST(CoverageServerTest, ThePolicyAllowsTheTilesHostsImages) {
    struct Case {
        const char* tiles;
        const char* images;
    };
    // Of a tiles URL the policy takes the scheme, host and port and drops the path and query. A
    // leading "{s}." becomes the wildcard "*.", but "{s}" further inside the host has no such form
    // and adds nothing. A relative template names no host, so 'self' is enough.
    const Case cases[] = {
        {"", "'self'"},
        {"https://tile.openstreetmap.org/{z}/{x}/{y}.png", "'self' https://tile.openstreetmap.org"},
        {"https://{s}.tile.openstreetmap.org/{z}/{x}/{y}.png",
         "'self' https://*.tile.openstreetmap.org"},
        {"http://192.168.1.20:8081/tiles/{z}/{x}/{y}.png", "'self' http://192.168.1.20:8081"},
        {"https://tiles.example.org?key=abc", "'self' https://tiles.example.org"},
        // What a policy would read as its own syntax, or a host it cannot say, adds nothing.
        {"https://evil.example; script-src *", "'self'"},
        {"https://a.example 'unsafe-inline'/x", "'self'"},
        {"https://user@tiles.example.org/{z}", "'self'"},
        {"https://tiles.{s}.example.org/{z}", "'self'"},
        {"ftp://tiles.example.org/{z}", "'self'"},
        {"tiles/{z}/{x}/{y}.png", "'self'"},
    };
    SnapshotBoard board;
    TestRenderer renderer;
    CoverageServer server(anyFreePort(), board, renderer.renderer());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tiles);
        // Published on the same board each time, with the server kept running: the header has to
        // follow the latest snapshot and not the one from the start.
        board.publish(snapshot(SnapshotState::Surveying, c.tiles));
        const Reply reply = get(server.port(), "/");
        EXPECT_EQ(reply.header("content-security-policy"),
                  std::string("default-src 'self'; img-src ") + c.images +
                      "; object-src 'none'; base-uri 'none'; frame-ancestors 'none'; "
                      "form-action 'none'");
    }
}

TEST(CoverageServerTest, APortInUseIsAnErrorNamingTheAddress) {
    SnapshotBoard board;
    TestRenderer renderer;
    CoverageServer first(anyFreePort(), board, renderer.renderer());
    const std::uint16_t port = first.port();
    EXPECT_NE(port, 0);
    EXPECT_EQ(first.url(), "http://127.0.0.1:" + std::to_string(port) + "/");
    // A board of its own, so that nothing the failed server does to its board can touch the first
    // server's.
    SnapshotBoard other;
    try {
        // The constructor itself has to throw: a port that is taken is reported at once, not at
        // the first request.
        CoverageServer second(ServeAddress{"127.0.0.1", port}, other, renderer.renderer());
        ADD_FAILURE() << "a second server on port " << port;
    } catch (const ServeError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "cannot serve on 127.0.0.1:" + std::to_string(port) + ": address already in use");
    }
    // The first one is unharmed.
    EXPECT_EQ(get(port, "/").status, 200);
}

TEST(CoverageServerTest, AnAddressThatIsNotThisMachinesIsAnError) {
    SnapshotBoard board;
    TestRenderer renderer;
    struct Case {
        const char* host;
        const char* message;
    };
    // 192.0.2.1 is documentation's own address (TEST-NET-1); ".invalid" never resolves.
    const Case cases[] = {
        {"192.0.2.1", "cannot serve on 192.0.2.1:0: this machine has no such address"},
        {"no-such-host.invalid",
         "cannot serve on no-such-host.invalid:0: cannot resolve no-such-host.invalid to an "
         "address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        try {
            CoverageServer server(ServeAddress{c.host, 0}, board, renderer.renderer());
            ADD_FAILURE() << "served on " << server.url();
        } catch (const ServeError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(CoverageServerTest, TheDestructorEndsOpenStreamsAndClosesTheBoard) {
    SnapshotBoard board;
    TestRenderer renderer;
    auto server = std::make_unique<CoverageServer>(anyFreePort(), board, renderer.renderer());
    board.publish(snapshot());
    std::vector<std::unique_ptr<RawClient>> streams;
    for (int i = 0; i < 5; ++i) {
        streams.push_back(std::make_unique<RawClient>(server->port()));
        openEvents(*streams.back());
        // Waiting for the event proves that the stream is open and being written to. Otherwise the
        // server could stop before it had taken the request.
        ASSERT_TRUE(streams.back()->contains(eventFor(1, "surveying")));
    }
    RawClient idle(server->port()); // connected, no request yet
    // The destructor runs on another thread so that the wait for it can be given a limit. This
    // thread leaves the pointer alone from here on.
    auto stopping = std::async(std::launch::async, [&] { server.reset(); });
    ASSERT_EQ(stopping.wait_for(kPatience), std::future_status::ready);
    // The board belongs to the test and outlives the server, so it can still be asked after the
    // server is gone.
    EXPECT_TRUE(board.closed());
    for (auto& stream : streams) {
        EXPECT_TRUE(stream->closedByServer());
        // Ended properly: the last chunk of the chunked body.
        const std::string& got = stream->received();
        // A chunk of size zero ends a chunked body, and its five bytes are "0" and two line ends.
        // Without it the client would see a broken response and not a finished one. The event
        // received earlier makes the string longer than five, so the subtraction cannot wrap.
        EXPECT_EQ(got.substr(got.size() - 5), "0\r\n\r\n");
    }
    EXPECT_TRUE(idle.closedByServer());
}

} // namespace
