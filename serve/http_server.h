#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A small HTTP/1.1 server on cpp-httplib, which only http_server.cpp sees: one handler for
// every request, limits on what a client may cost, and long responses (event streams) that
// do not starve the others.
namespace rangeconv::serve {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method; ///< "GET"
    std::string path;   ///< percent-decoded, without the query
    HttpHeaders headers;
};

/// Where a long response writes as it goes.
class StreamSink {
  public:
    virtual ~StreamSink() = default;
    /// False once the client is gone or too slow: the stream should end.
    virtual bool write(std::string_view bytes) = 0;
};

struct HttpResponse {
    int status = 200;
    std::string contentType; ///< empty: none (no body)
    HttpHeaders headers;
    std::string body;
    /// When set, the body is written by this instead, on the connection's thread, until it
    /// returns (HEAD never calls it). Such responses are counted: beyond the limit the client
    /// gets 503.
    std::function<void(StreamSink&)> stream;
};

struct HttpLimits {
    std::chrono::milliseconds keepAlive{3000}; ///< an idle connection between requests
    std::chrono::milliseconds read{3000};      ///< a client that stops sending mid-request
    std::chrono::milliseconds write{3000};     ///< a client that stops reading
    /// Threads for ordinary requests: a browser loads a page over up to six connections and
    /// keeps them open between requests, and several pages may load at once.
    std::size_t workers = 16;
    std::size_t streams = 48; ///< long responses at once, each on a thread besides the workers
    std::size_t waiting = 64; ///< accepted connections waiting for a worker; then accept waits
};

class HttpServer {
  public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;
    /// Added to every response, the server's own errors (400, 414) included.
    using CommonHeaders = std::function<HttpHeaders()>;

    /// Binds at once; throws ServeError ("cannot serve on 127.0.0.1:8080: address already in
    /// use"). Serves on threads of its own from then on.
    HttpServer(const std::string& host, std::uint16_t port, Handler handler, CommonHeaders common,
               const HttpLimits& limits);
    /// Stops accepting and waits for every connection's thread: a stream must return soon
    /// (the owner tells it to before), a stalled client at most takes the write limit.
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    std::uint16_t port() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace rangeconv::serve
