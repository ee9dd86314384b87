/*
 * Runs the photo service as an HTTP server on the loopback address and gives its owner methods to
 * control it. PhotoService is a thin front that checks the state and forwards to Impl, which owns
 * the context, the store, the handlers, the server and its listener thread. start opens the store,
 * builds the handlers, binds the port and only then lets the listener run. Requests enter through
 * dispatch, which logs them, applies a matching fault, has route pick a handler and holds the
 * answer until its latency has passed. stop undoes this in an order that wakes waiting requests
 * first and closes the store after the handlers are gone.
 */
#include "photoservice/PhotoService.h"

#include "photoservice/HttpUtil.h"
#include "photoservice/ImageGenerator.h"
#include "photoservice/ServiceImpl.h"
#include "photoservice/mastodon/MastodonApi.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/socket.h>

#include <stdexcept>

namespace halvane::photoservice {

namespace {
constexpr const char* kDatabaseFile = "photoservice.sqlite";

// Ports lie in network byte order, hence ntohs. Families without a port, such as Unix sockets,
// give -1.
int portOf(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

// httplib does not hand the socket to a handler; find it by the connection's two ports and shut it, so
// the client sees the connection close without an answer.
void dropConnection(const httplib::Request& request) {
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds) return;
    while (auto* entry = ::readdir(fds)) {
        auto fd = parseId(entry->d_name);
        // Skips entries that are not numbers, such as "." and "..", and the descriptor that is
        // reading this folder.
        if (!fd || *fd == ::dirfd(fds)) continue;
        sockaddr_storage local{}, peer{};
        socklen_t localSize = sizeof local, peerSize = sizeof peer;
        // Files and pipes fail getsockname, and the listening socket fails getpeername because it
        // has no peer, so only connected sockets are left.
        if (::getsockname(static_cast<int>(*fd), reinterpret_cast<sockaddr*>(&local), &localSize) != 0) continue;
        if (::getpeername(static_cast<int>(*fd), reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) continue;
        // Connections to the server share its local port; the client's port tells them apart. With
        // the server on 8080 and a client on 50000, the wanted end is local 8080, peer 50000. A
        // client in this same process holds 50000 and 8080 the other way round and is left alone.
        // The socket is shut but not closed, since the descriptor still belongs to httplib.
        if (portOf(local) == request.local_port && portOf(peer) == request.remote_port) {
            ::shutdown(static_cast<int>(*fd), SHUT_RDWR);
            break;
        }
    }
    ::closedir(fds);
}
}  // namespace

// Widens the listen backlog: the library's default of 5 drops connections when many clients start at once.
class HttpServer : public httplib::Server {
public:
    // The socket is a protected member of the base and exists only after binding. Calling listen
    // again on a listening socket just changes its backlog, which Linux caps at its own system
    // limit.
    void widenBacklog() { ::listen(svr_sock_, 512); }
};

PhotoService::Impl::Impl(const Options& options) { context.options = options; }

PhotoService::Impl::~Impl() { stop(); }

void PhotoService::Impl::openStore() {
    std::string path;
    if (!context.options.dataDir.empty()) {
        std::filesystem::create_directories(context.options.dataDir);
        path = (std::filesystem::path(context.options.dataDir) / kDatabaseFile).string();
    }
    context.store = std::make_unique<Store>(path);
    auto& store = *context.store;
    // A store that holds seed_info is taken as it is, so the seed and seedSize options matter only
    // for a store without it. Starting again on the same folder with another seed keeps the old
    // data.
    if (auto info = store.meta("seed_info")) {
        context.seedInfo = seedInfoFromJson(*info);
    } else {
        context.seedInfo = seedStore(store, context.options.seed, context.options.seedSize, context.now());
        store.setMeta("seed", std::to_string(context.options.seed));
    }
    context.demoUserId = parseId(context.seedInfo.demoUserId).value_or(0);

    // Every seeded account signs in with the one demo password; only its hash is kept.
    auto hash = store.meta("password_hash");
    const auto& password = context.options.demoPassword;
    // The verify call returns 0 on a match. A new hash is made for a fresh store and also when the
    // password option differs from the one used in an earlier run; otherwise the stored hash
    // stays.
    if (!hash || crypto_pwhash_str_verify(hash->c_str(), password.data(), password.size()) != 0) {
        char text[crypto_pwhash_STRBYTES];
        if (crypto_pwhash_str(text, password.data(), password.size(), crypto_pwhash_OPSLIMIT_MIN,
                              crypto_pwhash_MEMLIMIT_MIN) != 0)
            throw std::runtime_error("cannot hash the demo password");
        store.setMeta("password_hash", text);
        hash = text;
    }
    context.passwordHash = *hash;

    // Done at each start, not just when seeding, so a client added to the options is known on an
    // old data folder too.
    store.registerClient(kAppClientId, kAppRedirectUri);
    for (const auto& client : context.options.clients) store.registerClient(client.clientId, client.redirectUri);
}

void PhotoService::Impl::start() {
    // Only a negative result is a failure: libsodium returns 1 if it was initialised before. This
    // has to precede openStore, which hashes the password.
    if (sodium_init() < 0) throw std::runtime_error("libsodium failed to initialise");
    openStore();
    // Without a key in the options, a new random one is made at each start.
    context.adminKey = context.options.adminKey.empty() ? randomHex(16) : context.options.adminKey;

    std::filesystem::path videoDir;
    if (context.options.dataDir.empty()) {
        // The random suffix keeps two services without a data folder apart. A non-empty tempDir_
        // also tells stop to delete the folder; videos under the data folder are left in place.
        tempDir_ = std::filesystem::temp_directory_path() / ("halvane-service-" + randomHex(6));
        videoDir = tempDir_;
    } else {
        videoDir = std::filesystem::path(context.options.dataDir) / "videos";
    }
    // The handlers are built on a context whose store is already open. The media host comes before
    // mastodon, which is handed a reference to it.
    api = std::make_unique<ApiHandler>(context);
    web = std::make_unique<WebPages>(context);
    // Videos are kept only with the data; a service in memory makes them when first asked.
    media = std::make_unique<MediaHost>(context, videoDir, !context.options.dataDir.empty());
    // For V1 this pointer stays null, and dispatch, route and requireMastodon take null as the
    // sign of that dialect.
    if (context.options.dialect != Dialect::V1)
        mastodon = std::make_unique<mastodon::MastodonApi>(context, *media, context.options.dialect == Dialect::Pixelfed);

    server_ = std::make_unique<HttpServer>();
    // A held or delayed request occupies its thread the whole time, as does an open keep-alive
    // connection, so a small option is raised: 1 becomes 4, while 16 stays 16.
    int threads = std::max(4, context.options.threads);
    // httplib takes ownership of the returned queue and deletes it.
    server_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    server_->set_tcp_nodelay(true);
    server_->set_keep_alive_max_count(1000);
    server_->set_keep_alive_timeout(5);
    server_->set_read_timeout(10);
    server_->set_write_timeout(10);
    // Bodies above 1 MiB are refused by httplib itself with 413, without reaching dispatch.
    server_->set_payload_max_length(1024 * 1024);
    auto handler = [this](const httplib::Request& request, httplib::Response& response) { dispatch(request, response); };
    // HEAD needs no line of its own, as httplib sends it to the GET handlers.
    server_->Get(".*", handler);
    server_->Post(".*", handler);
    server_->Put(".*", handler);
    server_->Patch(".*", handler);
    server_->Delete(".*", handler);
    server_->Options(".*", handler);
    // Called for whatever escapes a handler. The pointer is rethrown here to learn its type;
    // things not derived from std::exception keep the text "unknown error".
    server_->set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr error) {
        std::string what = "unknown error";
        try {
            if (error) std::rethrow_exception(error);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        sendApiError(response, {500, "APIError", "The service could not answer: " + what});
    });
    // Gives the server's own refusals (bad request line, too large) the API's envelope; an empty error
    // body a test asked for at an image address stays empty.
    server_->set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request& request,
                                                                       httplib::Response& response) {
        // Pixelfed's empty refusals under /api/ stay empty too.
        if (!response.body.empty() || response.has_header("Location") || request.path.rfind("/media/", 0) == 0 ||
            request.path.rfind("/api/", 0) == 0)
            return httplib::Server::HandlerResponse::Unhandled;
        // A body too large sent to /v1/ thus gets type APIError and the text "(HTTP 413)"; only
        // 404 has a type of its own.
        sendApiError(response, {response.status, response.status == 404 ? "APINotFoundError" : "APIError",
                                "The request could not be served (HTTP " + std::to_string(response.status) + ")."});
        return httplib::Server::HandlerResponse::Handled;
    }));

    // Port 0 lets the system choose a free port, and the port field then holds the chosen one.
    if (context.options.port == 0) {
        port = server_->bind_to_any_port("127.0.0.1");
        if (port <= 0) throw std::runtime_error("cannot bind a loopback port");
    } else {
        if (!server_->bind_to_port("127.0.0.1", context.options.port))
            throw std::runtime_error("cannot bind 127.0.0.1:" + std::to_string(context.options.port));
        port = context.options.port;
    }
    // Needs the bound socket, so it cannot move above the bind. The base URL below is likewise set
    // before the listener thread starts, so no request can see it empty.
    server_->widenBacklog();
    context.baseUrl = "http://127.0.0.1:" + std::to_string(port);
    listener_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() only works once the server runs, so wait for it here.
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Set last: until then the front's running() refuses calls that would reach a half-built
    // service.
    running = true;
}

void PhotoService::Impl::stop() {
    // No server means that start never got that far or that stop has already run, so the
    // destructors may call this again.
    if (!server_) return;
    // Must precede the join below. The listener ends only when the request threads have ended, and
    // a request held by a fault or asleep in its latency would keep them busy.
    context.beginStopping();
    if (media) media->stop();
    server_->stop();
    // After this no handler is running, which makes it possible to free the handlers and the
    // store.
    if (listener_.joinable()) listener_.join();
    server_.reset();
    running = false;
    // Closing the database frees the data dir for the next service.
    mastodon.reset();
    // The handlers go before the store they reach through the context, and mastodon went before
    // the media host it refers to.
    api.reset();
    web.reset();
    media.reset();
    context.store.reset();
    if (!tempDir_.empty()) {
        // The overload with an error code does not throw on a failed removal, which matters
        // because destructors call stop.
        std::error_code ignored;
        std::filesystem::remove_all(tempDir_, ignored);
    }
}

void PhotoService::Impl::dispatch(const httplib::Request& request, httplib::Response& response) {
    // Answered ahead of log, faults and latency, so no fault can block the calls that control the
    // service and the log holds only the clients' traffic. The slash in the second test keeps a
    // path like "/administrator" out.
    if (request.path == "/admin" || request.path.rfind("/admin/", 0) == 0) return handleAdmin(*this, request, response);

    RequestRecord record;
    record.method = request.method;
    record.path = request.path;
    record.query = redactSecrets(parseQuery(queryOf(request)));
    if (isFormBody(request)) record.form = redactSecrets(parseQuery(request.body));
    record.start = std::chrono::steady_clock::now();
    // The network's latency: the answer leaves no sooner than this after the request came in. The
    // service's own work runs within it, as on a service whose requests do not queue for one
    // database, so ten answers due together are not spread by the work of each.
    const auto due = record.start + std::chrono::milliseconds(context.options.latencyMs);
    // The record is moved away here, so due had to be worked out before. Each return below
    // finishes the ticket, with status 0 when the connection closes without an answer.
    auto ticket = context.log.begin(std::move(record));

    auto taken = context.faults.take(request.method, request.path);
    // Points into taken, which therefore has to live until the end of this method.
    const Fault* fault = taken ? &taken->fault : nullptr;
    // Blocks this request's thread until releaseFault is called for the id. A false result means
    // that the wait ended without a release, and the client sees the connection close.
    if (fault && fault->held && !context.waitForRelease(taken->id)) {
        context.log.finish(ticket, 0);
        return dropConnection(request);
    }
    // A fault's latency delays the work itself.
    if (fault && fault->latencyMs > 0 && !context.sleepUnlessStopping(std::chrono::milliseconds(fault->latencyMs))) {
        context.log.finish(ticket, 0);
        return dropConnection(request);
    }
    // Returns true when the answer may leave. On false the ticket is finished and the connection
    // dropped, so the caller just returns. With a latency of 200 ms, 30 ms of work leaves 170 to
    // wait, while 250 ms of work leaves none; a fault's own delay counts as work and is not added
    // on top.
    const auto waitUntilDue = [&] {
        if (context.sleepUntilUnlessStopping(due)) return true;
        context.log.finish(ticket, 0);
        dropConnection(request);
        return false;
    };
    FaultKind kind = fault ? fault->kind : FaultKind::None;
    if (kind == FaultKind::DropConnection) {
        // The drop comes when the answer would have, not at once.
        if (!waitUntilDue()) return;
        dropConnection(request);
        context.log.finish(ticket, 0);
        return;
    }
    if (kind == FaultKind::ErrorStatus && mastodon) {
        // The other dialects' error shape: the meta's message, if any, as the error.
        std::string message = fault->meta.is_object() ? fault->meta.value("error_message", std::string()) : std::string();
        sendJson(response, fault->status, {{"error", message.empty() ? "Service unavailable" : message}});
    } else if (kind == FaultKind::ErrorStatus) {
        nlohmann::json meta = fault->meta.is_object() ? fault->meta : nlohmann::json::object();
        // The fault's status is only the default code: status 503 with no meta gives
        // {"meta":{"code":503}}, while a code already in the meta stays as given.
        if (!meta.contains("code")) meta["code"] = fault->status;
        sendJson(response, fault->status, {{"meta", meta}});
    } else if (kind == FaultKind::HtmlBody) {
        response.status = fault->status;
        response.set_content("<!DOCTYPE html><html><head><title>Service Unavailable</title></head>"
                             "<body><h1>Service Unavailable</h1><p>Please try again later.</p></body></html>",
                             "text/html; charset=utf-8");
    } else if (kind == FaultKind::FixedBody) {
        response.status = fault->status;
        response.set_content(fault->body, "application/json; charset=utf-8");
    } else if (kind == FaultKind::HostileImage) {
        // The path alone decides which image is sent, so repeated requests for one address get the
        // same one, while different addresses are spread over the kinds.
        const auto image = HOSTILE_IMAGES[hashKey(request.path) % std::size(HOSTILE_IMAGES)];
        response.status = 200;
        response.set_content(hostileImage(image), image == HostileImage::JpegHiddenFrame ? "image/jpeg" : "image/png");
    } else {
        // The faults that damage a body or add records also come here: they need the real answer
        // first and change it below.
        route(request, response);
    }
    if (kind == FaultKind::TruncatedBody || kind == FaultKind::StalledBody || kind == FaultKind::TrickleBody)
        applyBodyFault(*fault, response);
    if (kind == FaultKind::ExtraRecords) addRecords(*fault, response);
    if (!waitUntilDue()) return;
    // httplib keeps -1 until it sends and then fills in 200, or 206 for a Range request; both are
    // logged as 200. For a body cut, stalled or trickled, the ticket is finished before the bytes
    // go out, since the provider runs after this method returns.
    context.log.finish(ticket, response.status == -1 ? 200 : response.status);
}

void PhotoService::Impl::route(const httplib::Request& request, httplib::Response& response) {
    const auto& path = request.path;
    // The dialect is asked first and can claim any path, also one that a test below would match.
    // What nobody claims goes to the web pages, which have to answer unknown addresses.
    if (mastodon && mastodon->handles(path)) return mastodon->handle(request, response);
    if (path.rfind("/v1/", 0) == 0 || path == "/v1") return api->handle(request, response);
    if (path.rfind("/media/", 0) == 0) return media->handle(request, response);
    web->handle(request, response);
}

void PhotoService::Impl::addRecords(const Fault& fault, httplib::Response& response) {
    // With exceptions off, a body that is not JSON gives a discarded value, which is no object, so
    // the answer is left as it was.
    auto answer = nlohmann::json::parse(response.body, nullptr, /*allow_exceptions=*/false);
    if (!answer.is_object() || !answer.contains("data") || !answer["data"].is_array()) return;
    auto& data = answer["data"];
    // An array is spliced in one by one, anything else as a single entry. Data [a, b] with records
    // [x, y] becomes [x, y, a, b].
    if (fault.records.is_array())
        data.insert(data.begin(), fault.records.begin(), fault.records.end());
    else
        data.insert(data.begin(), fault.records);
    response.set_content(dumpJson(answer), "application/json; charset=utf-8");
}

// Sends the answer's headers with its full length, then half of the body, then fails the rest.
void PhotoService::Impl::applyBodyFault(const Fault& fault, httplib::Response& response) {
    // The provider is called after dispatch has returned, so it shares ownership of the body. It
    // also holds a pointer to the context, which stays valid because stop joins the server's
    // threads before Impl goes.
    auto body = std::make_shared<std::string>(std::move(response.body));
    // A moved-from string has no promised content, and httplib would send a body left here instead
    // of asking the provider.
    response.body.clear();
    std::string type = response.get_header_value("Content-Type");
    std::size_t half = body->size() / 2;
    bool stall = fault.kind == FaultKind::StalledBody;
    auto* context = &this->context;
    if (fault.kind == FaultKind::TrickleBody) {
        // One byte leaves per interval, so 500 bytes at 10 ms take about five seconds. Zero or a
        // negative interval counts as 1 ms.
        const auto interval = std::chrono::milliseconds(std::max(1, fault.intervalMs));
        response.set_content_provider(body->size(), type,
                                      [body, interval, context](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                          if (!context->sleepUnlessStopping(interval)) return false;
                                          return sink.write(body->data() + offset, 1);
                                      });
        return;
    }
    response.set_content_provider(
        body->size(), type, [body, half, stall, context](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            // The first call, at offset 0, sends the whole first half; the next arrives with
            // offset equal to half and fails. A body of 1001 bytes is announced as 1001 and ends
            // after 500. With a single byte half is 0, and nothing of the body is sent.
            if (offset < half) return sink.write(body->data(), half);
            // A stalled answer waits, bounded, until the service stops; then the connection is cut.
            if (stall) context->sleepUnlessStopping(std::chrono::seconds(60));
            return false;
        });
}

std::int64_t PhotoService::Impl::requireUser(const std::string& userId) {
    // An empty id stands for the demo user. An unreadable id and one without a user both throw, so
    // callers can rely on the user existing.
    auto id = userId.empty() ? std::optional<std::int64_t>(context.demoUserId) : parseId(userId);
    if (!id || !context.store->user(*id)) throw std::invalid_argument("unknown user id: " + userId);
    return *id;
}

mastodon::MastodonApi& PhotoService::Impl::requireMastodon() {
    if (!mastodon) throw std::logic_error("the service speaks v1 only; start it with a Mastodon-compatible dialect");
    return *mastodon;
}

std::string PhotoService::Impl::issueToken(const std::string& userId) {
    return context.issueToken(requireUser(userId), kAppClientId);
}

std::string PhotoService::Impl::postMedia(const std::string& userId, const std::string& caption, bool isVideo,
                                         std::optional<std::int64_t> createdTime) {
    auto owner = requireUser(userId);
    MediaRow row;
    row.owner = owner;
    row.createdTime = createdTime.value_or(context.now());
    row.isVideo = isVideo;
    if (!caption.empty()) row.caption = caption;
    row.filter = "Normal";
    row.shortcode = randomHex(6);
    // The number is not set above, so the id can be formatted only after insertMedia has filled it
    // into the row.
    auto guard = context.store->lock();
    context.store->insertMedia(row, caption.empty() ? std::vector<std::string>{} : extractTags(caption));
    return formatMediaId(row.num, row.owner);
}

bool PhotoService::Impl::deleteMedia(const std::string& mediaId) {
    auto num = parseMediaNum(mediaId);
    if (!num || !context.store->media(*num)) return false;
    context.store->deleteMedia(*num);
    return true;
}

std::string PhotoService::Impl::follow(const std::string& followerId, const std::string& followeeId) {
    auto from = requireUser(followerId);
    auto to = requireUser(followeeId);
    // The lock spans the reading and the writing of the relationship, so no other request can
    // change it in between.
    auto guard = context.store->lock();
    auto target = context.store->user(to);
    // An existing follow is left alone, or following a private account again would turn an
    // accepted follow back into a request. Otherwise a private account gets a request and a public
    // one is followed at once.
    if (context.store->outgoingStatus(from, to) != kFollows)
        context.store->setRelationship(from, to, target->isPrivate ? kRequested : kFollows);
    return context.store->outgoingStatus(from, to);
}

void PhotoService::Impl::unfollow(const std::string& followerId, const std::string& followeeId) {
    // Clears a pending request as well as a follow, without looking at which it was.
    context.store->setRelationship(requireUser(followerId), requireUser(followeeId), kNone);
}

bool PhotoService::Impl::acceptFollowRequest(const std::string& followerId, const std::string& followeeId) {
    auto from = requireUser(followerId);
    auto to = requireUser(followeeId);
    auto guard = context.store->lock();
    // Only a pending request can be accepted; an existing follow or no relationship at all returns
    // false and changes nothing.
    if (context.store->outgoingStatus(from, to) != kRequested) return false;
    context.store->setRelationship(from, to, kFollows);
    return true;
}

// ---- PhotoService ----

PhotoService::PhotoService() = default;
PhotoService::~PhotoService() { stop(); }

std::string PhotoService::start(const Options& options) {
    if (impl_ && impl_->running) throw std::logic_error("the service is already running");
    // Replaces an Impl that was stopped earlier, and with it the request log that could still be
    // read until now.
    impl_ = std::make_unique<Impl>(options);
    try {
        impl_->start();
    } catch (...) {
        // Destroying the Impl runs its stop, which takes down whatever start had built. Afterwards
        // the front behaves as if never started.
        impl_.reset();
        throw;
    }
    return impl_->context.baseUrl;
}

void PhotoService::stop() {
    // The Impl is kept after stopping, so the request log and plain values such as the base URL
    // can still be read.
    if (impl_) impl_->stop();
}

PhotoService::Impl& PhotoService::running() const {
    // Guards the methods that reach the store or the handlers, which stop has set to null.
    if (!impl_ || !impl_->running) throw std::logic_error("the photo service is not running");
    return *impl_;
}

PhotoService::Impl& PhotoService::started() const {
    // The weaker check, for the request log, which outlives stop.
    if (!impl_) throw std::logic_error("the photo service was never started");
    return *impl_;
}

bool PhotoService::isRunning() const { return impl_ && impl_->running; }
// This and the getters beside it do not throw: they give an empty value before the first start and
// the last known one after stop.
std::string PhotoService::baseUrl() const { return impl_ ? impl_->context.baseUrl : std::string(); }
int PhotoService::port() const { return impl_ ? impl_->port : 0; }
std::string PhotoService::adminKey() const { return impl_ ? impl_->context.adminKey : std::string(); }
std::string PhotoService::demoUserId() const { return impl_ ? impl_->context.seedInfo.demoUserId : std::string(); }
std::string PhotoService::demoUserName() const { return impl_ ? impl_->context.seedInfo.demoUserName : std::string(); }
std::string PhotoService::demoPassword() const { return impl_ ? impl_->context.options.demoPassword : std::string(); }
SeedInfo PhotoService::seedInfo() const { return impl_ ? impl_->context.seedInfo : SeedInfo{}; }

std::string PhotoService::issueToken(const std::string& userId) { return running().issueToken(userId); }
// The store is handed the token's hash, not the token.
bool PhotoService::revokeToken(const std::string& token) { return running().context.store->revokeToken(hashHex(token)); }
std::string PhotoService::postMedia(const std::string& userId, const std::string& caption, bool isVideo,
                                   std::optional<std::int64_t> createdTime) {
    return running().postMedia(userId, caption, isVideo, createdTime);
}
bool PhotoService::deleteMedia(const std::string& mediaId) { return running().deleteMedia(mediaId); }
std::string PhotoService::follow(const std::string& followerId, const std::string& followeeId) {
    return running().follow(followerId, followeeId);
}
void PhotoService::unfollow(const std::string& followerId, const std::string& followeeId) {
    running().unfollow(followerId, followeeId);
}
bool PhotoService::acceptFollowRequest(const std::string& followerId, const std::string& followeeId) {
    return running().acceptFollowRequest(followerId, followeeId);
}

std::vector<RequestRecord> PhotoService::requestLog() const { return started().context.log.records(); }
void PhotoService::clearRequestLog() { started().context.log.clear(); }
int PhotoService::maxConcurrentRequests(const std::string& pathPattern) const {
    return maxConcurrency(started().context.log.records(), pathPattern);
}

int PhotoService::addFault(const Fault& fault) { return running().context.faults.add(fault); }
void PhotoService::removeFault(int id) { running().context.faults.remove(id); }
void PhotoService::clearFaults() { running().context.faults.clear(); }
// Goes to the context and not to the fault list, because dispatch waits there for the release.
void PhotoService::releaseFault(int id) { running().context.releaseFault(id); }

void PhotoService::setImageOverride(const std::string& path, const ImageOverride& answer) {
    running().media->setOverride(path, answer);
}
void PhotoService::clearImageOverrides() { running().media->clearOverrides(); }

void PhotoService::setClockOffset(std::chrono::seconds offset) { running().context.clockOffset = offset.count(); }
std::int64_t PhotoService::nowSeconds() const { return running().context.now(); }
void PhotoService::setRateLimit(int requestsPerHour) { running().context.setRateLimit(requestsPerHour); }

nlohmann::json PhotoService::mastodonState() const { return running().requireMastodon().state(); }
std::string PhotoService::mastodonAccountId(const std::string& userId) const {
    // An unreadable user id is passed on as 0 here and does not throw, unlike in the calls that go
    // through requireUser.
    return running().requireMastodon().accountId(parseId(userId).value_or(0));
}
std::string PhotoService::mastodonStatusId(const std::string& mediaId) {
    auto num = parseMediaNum(mediaId);
    auto row = num ? running().context.store->media(*num) : std::nullopt;
    // The dialect is asked for only when the post exists, so an unknown media id gives an empty
    // string even on a V1 service, where a known one throws. The status is found by the row's seq,
    // not by its number.
    return row ? running().requireMastodon().statusIdOfMedia(row->seq) : std::string();
}
void PhotoService::setMastodonRateLimit(int limit, int windowSeconds) {
    running().requireMastodon().setRateLimit(limit, windowSeconds);
}
void PhotoService::rebuildHomeFeed(std::chrono::milliseconds duration) { running().requireMastodon().rebuildHomeFeed(duration); }
std::string PhotoService::addLatePost(const std::string& userId, std::chrono::seconds age, const std::string& caption) {
    auto& impl = running();
    return impl.requireMastodon().addLatePost(impl.requireUserId(userId), age.count(), caption);
}
std::string PhotoService::boost(const std::string& boosterUserId, const std::string& statusId) {
    auto& impl = running();
    return impl.requireMastodon().boost(impl.requireUserId(boosterUserId), statusId);
}

// This and the next method touch no Impl, so they work without a running service.
std::string PhotoService::jpegImage(int width, int height, std::uint64_t key) { return generateJpeg(width, height, key); }
std::string PhotoService::pngWithOversizedHeader(int width, int height) {
    // The qualified name is needed: inside the class the member hides the free function of the
    // same name, and a plain call would recurse without end.
    return halvane::photoservice::pngWithOversizedHeader(width, height);
}

}  // namespace halvane::photoservice
