#pragma once

#include "serve/coverage_snapshot.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// The live page's HTTP server: the built-in page, the latest snapshot as JSON, its event
// stream and its downloads. GET and HEAD only; no request path ever reaches the file system.
namespace rangeconv::serve {

/// Where the page is served: "8080", "127.0.0.1:8080", "0.0.0.0:8080", "[::1]:8080",
/// "localhost:8080".
struct ServeAddress {
    std::string host = "127.0.0.1";
    std::uint16_t port = 0; ///< 0: any free port (tests)
};

/// Throws std::invalid_argument with a message for the user.
ServeAddress parseServeAddress(std::string_view text);

/// The server cannot start; what() is the message for the user ("cannot serve on
/// 127.0.0.1:8080: address already in use").
class ServeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// A download of the current state.
struct Download {
    std::string fileName;    ///< "coverage.out"
    std::string contentType; ///< "text/plain; charset=windows-1252"
    std::string bytes;
};

/// What the server makes of a snapshot; called with the snapshot's lock held, at most once
/// per version and kind (the server caches).
struct SnapshotRenderer {
    std::function<std::string(const CoverageSnapshot&)> json;
    /// none: no such download
    std::function<std::optional<Download>(const CoverageSnapshot&, std::string_view name)>
        download;
};

/// What a client may cost and how often events go out; the defaults are the page's.
struct ServeLimits {
    std::chrono::milliseconds keepAliveComment{15'000}; ///< ": keep-alive" on a quiet stream
    std::chrono::milliseconds eventGap{250};            ///< at most 4 events a second
    std::size_t eventStreams = 48;                      ///< open at once; then 503
    /// A connection with no request: a browser's idle ones hold a worker until then.
    std::chrono::milliseconds idle{1000};
    std::chrono::milliseconds read{3000};               ///< a client that stops sending mid-request
    std::chrono::milliseconds write{3000};              ///< a client that stops reading
};

/// Listens from construction (so a port in use is an error before any survey starts) and
/// serves on threads of its own until destroyed.
class CoverageServer {
  public:
    CoverageServer(const ServeAddress& address, SnapshotBoard& board, SnapshotRenderer renderer,
                   const ServeLimits& limits = {});
    /// Ends every event stream, closes the board and joins every thread.
    ~CoverageServer();
    CoverageServer(const CoverageServer&) = delete;
    CoverageServer& operator=(const CoverageServer&) = delete;

    /// The port listened on (the one chosen when 0 was asked).
    std::uint16_t port() const;
    /// "http://127.0.0.1:8080/" as the user opens it.
    std::string url() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace rangeconv::serve
