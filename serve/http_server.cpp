#include "serve/http_server.h"

#include "portable/network.h"
#include "serve/coverage_server.h"

// cpp-httplib without OpenSSL, zlib or Brotli: plain HTTP, no compression. poll() rather than
// select(), which fails for a socket numbered above 1024.
#undef CPPHTTPLIB_OPENSSL_SUPPORT
#undef CPPHTTPLIB_ZLIB_SUPPORT
#undef CPPHTTPLIB_BROTLI_SUPPORT
#define CPPHTTPLIB_USE_POLL
#define CPPHTTPLIB_REQUEST_URI_MAX_LENGTH 4096
#define CPPHTTPLIB_HEADER_MAX_LENGTH 8192
// Connections the system keeps waiting while every worker is busy and the queue is full.
#define CPPHTTPLIB_LISTEN_BACKLOG 64
#define CPPHTTPLIB_SEND_FLAGS ::rangeconv::portable::kSendWithoutSignal
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace rangeconv::serve {

namespace {

// The connections' threads: `workers` of them for ordinary requests, and one more for each
// long response while it lasts, so that open event streams never leave a request waiting.
// httplib's own pool queues without bound; this one makes accept wait when `waiting`
// connections are queued (the rest wait in the system's backlog). A queued job owns its socket
// (httplib closes it when the job runs), so a job is never dropped, only run.
class ConnectionPool {
  public:
    explicit ConnectionPool(const HttpLimits& limits)
        : workers_(limits.workers), streams_(limits.streams), waiting_(limits.waiting) {}

    ~ConnectionPool() { shutdown(); }

    void enqueue(std::function<void()> job) {
        std::unique_lock<std::mutex> hold(mutex_);
        room_.wait(hold, [&] { return jobs_.size() < waiting_ || stopping_; });
        jobs_.push_back(std::move(job));
        growIfShort();
        work_.notify_one();
    }

    /// A worker's request turned into a long response: true if one more may be open, and
    /// then another worker takes its place for the ordinary ones.
    bool beginStream() {
        const std::lock_guard<std::mutex> hold(mutex_);
        if (streaming_ >= streams_)
            return false;
        ++streaming_;
        growIfShort();
        return true;
    }

    void endStream() {
        const std::lock_guard<std::mutex> hold(mutex_);
        --streaming_;
    }

    /// No more waiting in enqueue; then the queued jobs run (httplib's, once the server has
    /// stopped, close their sockets at once) and every thread is joined.
    void shutdown() {
        std::vector<std::thread> threads;
        {
            const std::lock_guard<std::mutex> hold(mutex_);
            stopping_ = true;
            joining_ = true;
            threads.swap(threads_);
        }
        room_.notify_all();
        work_.notify_all();
        for (std::thread& thread : threads)
            thread.join();
        // A job queued when no thread could be started any more still owns its socket.
        std::deque<std::function<void()>> left;
        {
            const std::lock_guard<std::mutex> hold(mutex_);
            left.swap(jobs_);
        }
        for (std::function<void()>& job : left)
            job();
    }

    /// Lets enqueue return without waiting for room, for good: the server is stopping.
    void release() {
        {
            const std::lock_guard<std::mutex> hold(mutex_);
            stopping_ = true;
        }
        room_.notify_all();
    }

  private:
    // Called holding mutex_. Threads are started as jobs need them and kept until shutdown.
    void growIfShort() {
        if (idle_ >= jobs_.size() || joining_)
            return;
        if (threads_.size() - streaming_ >= workers_)
            return;
        try {
            threads_.emplace_back([this] { run(); });
        } catch (const std::system_error&) {
            // No thread to be had: the job waits for one of those there are.
        }
    }

    void run() {
        std::unique_lock<std::mutex> hold(mutex_);
        for (;;) {
            ++idle_;
            work_.wait(hold, [&] { return !jobs_.empty() || stopping_; });
            --idle_;
            if (jobs_.empty())
                return;
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            room_.notify_one();
            hold.unlock();
            job();
            job = nullptr;
            hold.lock();
        }
    }

    const std::size_t workers_;
    const std::size_t streams_;
    const std::size_t waiting_;
    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable room_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    std::size_t streaming_ = 0;
    bool stopping_ = false;
    bool joining_ = false;
};

// What httplib owns and deletes when its accept loop ends; the pool itself outlives it.
class PoolQueue final : public httplib::TaskQueue {
  public:
    explicit PoolQueue(ConnectionPool& pool) : pool_(pool) {}
    void enqueue(std::function<void()> fn) override { pool_.enqueue(std::move(fn)); }
    void shutdown() override { pool_.shutdown(); }

  private:
    ConnectionPool& pool_;
};

class SinkOnHttplib final : public StreamSink {
  public:
    explicit SinkOnHttplib(httplib::DataSink& sink) : sink_(sink) {}
    bool write(std::string_view bytes) override {
        // An empty write would tell httplib the stream has ended.
        if (bytes.empty())
            return true;
        // is_writable also sees a client that has closed its end, before a write fails.
        return sink_.is_writable() && sink_.write(bytes.data(), bytes.size());
    }

  private:
    httplib::DataSink& sink_;
};

std::string hostInUrl(const std::string& host) {
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

template <typename Duration> void splitDuration(Duration d, time_t& sec, time_t& usec) {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(d).count();
    sec = static_cast<time_t>(us / 1'000'000);
    usec = static_cast<time_t>(us % 1'000'000);
}

} // namespace

struct HttpServer::Impl {
    Impl(Handler h, CommonHeaders c, const HttpLimits& limits)
        : handler(std::move(h)), common(std::move(c)), pool(limits) {}

    void respond(const httplib::Request& req, httplib::Response& res);

    Handler handler;
    CommonHeaders common;
    ConnectionPool pool;
    httplib::Server server;
    std::thread listener;
    std::uint16_t port = 0;
    bool socketMade = false; ///< binding got as far as a socket
};

void HttpServer::Impl::respond(const httplib::Request& req, httplib::Response& res) {
    HttpRequest request;
    request.method = req.method;
    request.path = req.path;
    for (const auto& [name, value] : req.headers)
        request.headers.emplace_back(name, value);

    HttpResponse response;
    try {
        response = handler(request);
    } catch (const std::exception& e) {
        response = HttpResponse{};
        response.status = 500;
        response.contentType = "text/plain; charset=utf-8";
        response.body = std::string("The server could not make this response: ") + e.what() + "\n";
    }

    res.status = response.status;
    for (const auto& [name, value] : response.headers)
        res.set_header(name, value);
    if (!response.stream) {
        if (!response.contentType.empty())
            res.set_content(std::move(response.body), response.contentType);
        return;
    }
    if (!pool.beginStream()) {
        res.status = 503;
        res.headers.clear();
        res.set_header("Retry-After", "10");
        res.set_content("Too many streams are open; try again later.\n",
                        "text/plain; charset=utf-8");
        return;
    }
    auto stream = std::make_shared<std::function<void(StreamSink&)>>(std::move(response.stream));
    res.set_chunked_content_provider(
        response.contentType,
        [stream](std::size_t, httplib::DataSink& sink) {
            // Called outside httplib's own catch: an escaping exception would end the program.
            try {
                SinkOnHttplib out(sink);
                (*stream)(out);
            } catch (const std::exception&) {
                return false;
            }
            sink.done();
            return true;
        },
        [this](bool) { pool.endStream(); });
}

HttpServer::HttpServer(const std::string& host, std::uint16_t port, Handler handler,
                       CommonHeaders common, const HttpLimits& limits)
    : impl_(std::make_unique<Impl>(std::move(handler), std::move(common), limits)) {
    httplib::Server& server = impl_->server;
    Impl& impl = *impl_;
    server.new_task_queue = [&impl] { return new PoolQueue(impl.pool); };

    time_t sec = 0, usec = 0;
    splitDuration(limits.read, sec, usec);
    server.set_read_timeout(sec, usec);
    splitDuration(limits.write, sec, usec);
    server.set_write_timeout(sec, usec);
    // Whole seconds only; at least one.
    server.set_keep_alive_timeout(std::max<time_t>(
        1, static_cast<time_t>(
               std::chrono::duration_cast<std::chrono::seconds>(limits.keepAlive).count())));
    server.set_keep_alive_max_count(100);
    // No request has a body worth reading.
    server.set_payload_max_length(64 * 1024);

    server.set_socket_options([&impl](socket_t sock) {
        impl.socketMade = true;
        portable::setListenerOptions(static_cast<std::intptr_t>(sock));
    });
    // Every request, whatever its method or path, goes to the one handler; httplib's mount
    // points on the file system are never set. A method that may carry a body is answered
    // once httplib has read it (up to the payload limit), so that the connection can go on.
    const auto mayHaveBody = [](const std::string& method) {
        return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE" ||
               method == "OPTIONS";
    };
    server.set_pre_routing_handler(
        [&impl, mayHaveBody](const httplib::Request& req, httplib::Response& res) {
            if (mayHaveBody(req.method))
                return httplib::Server::HandlerResponse::Unhandled;
            impl.respond(req, res);
            return httplib::Server::HandlerResponse::Handled;
        });
    const auto afterBody = [&impl](const httplib::Request& req, httplib::Response& res) {
        impl.respond(req, res);
    };
    server.Post(".*", afterBody);
    server.Put(".*", afterBody);
    server.Patch(".*", afterBody);
    server.Delete(".*", afterBody);
    server.Options(".*", afterBody);
    // httplib's own refusals (a malformed or over-long request) say what they are.
    server.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
            if (!res.body.empty() || res.has_header("Content-Type"))
                return httplib::Server::HandlerResponse::Unhandled;
            res.set_content(std::to_string(res.status) + " " +
                                httplib::detail::status_message(res.status) + "\n",
                            "text/plain; charset=utf-8");
            return httplib::Server::HandlerResponse::Handled;
        }));
    server.set_post_routing_handler([&impl](const httplib::Request&, httplib::Response& res) {
        if (!impl.common)
            return;
        for (const auto& [name, value] : impl.common())
            if (!res.has_header(name.c_str()))
                res.set_header(name, value);
    });

    const std::string where = hostInUrl(host) + ":" + std::to_string(port);
    bool bound = false;
    if (port == 0) {
        const int chosen = server.bind_to_any_port(host);
        bound = chosen > 0;
        impl_->port = static_cast<std::uint16_t>(bound ? chosen : 0);
    } else {
        bound = server.bind_to_port(host, port);
        impl_->port = port;
    }
    if (!bound) {
        // No socket at all: the name gave no address to make one for.
        const std::string why = impl.socketMade ? portable::lastSocketError()
                                                : "cannot resolve " + host + " to an address";
        throw ServeError("cannot serve on " + where + ": " + why);
    }
    auto ended = std::make_shared<std::atomic<bool>>(false);
    impl_->listener = std::thread([&server, ended] {
        server.listen_after_bind();
        *ended = true;
    });
    // stop() does nothing until the accept loop has begun: the destructor must find it running.
    while (!server.is_running() && !*ended)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HttpServer::~HttpServer() {
    // Accept must not be waiting for room in the queue, or it would never see the stop.
    impl_->pool.release();
    impl_->server.stop();
    impl_->listener.join();
    impl_->pool.shutdown();
}

std::uint16_t HttpServer::port() const {
    return impl_->port;
}

} // namespace rangeconv::serve
