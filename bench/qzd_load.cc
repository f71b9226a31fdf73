// qzd under load from many signed-in clients at once. Each client signs in
// for real (SRP, its own device and session), keeps one connection alive
// and sends signed requests (request MAC, bodies sealed under its session
// key) one after another; a few threads drive all the clients with epoll,
// so that the load generator takes little of the cores it shares with qzd.
//
// A run signs every client in, warms up, then measures for a fixed time or
// number of requests, and ends with one line that scripts read:
//
//   MIX clients=N requests_per_s=R p50_ms=X p99_ms=Y p999_ms=Z errors=E
//
// It starts its own qzd on a fresh SQLite file (--qzd) and provisions the
// accounts there, or targets a running qzd (--url, with --db and --qzd to
// provision accounts in that qzd's database). It only ever connects to
// 127.0.0.1.
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "process_cpu.h"
#include "qz/base64/base64.h"
#include "qz/build_settings.h"
#include "qz/crypto/account_key.h"
#include "qz/crypto/random.h"
#include "qz/crypto/sha/sha.h"
#include "qz/crypto/srp_client.h"
#include "qz/crypto/symmetric_key.h"
#include "qz/json/reader.h"
#include "qz/json/writer.h"
#include "qz/protocol/signin.h"
#include "qz/protocol/headers.h"
#include "qz/protocol/request_mac.h"
#include "qz/protocol/vault.h"
#include "qz/protocol/vault_item.h"

namespace {

using namespace qz;
using Clock = std::chrono::steady_clock;

constexpr char kPassword[] = "load test password";
constexpr int kMaxClients = 1024;
constexpr int kMaxSeconds = 600;
constexpr long kMaxRequests = 100'000'000;
// Items each client stores before the run: what the read mix lists and
// reads, and what the write mix updates.
constexpr int kItemsPerClient = 10;
constexpr std::chrono::seconds kSetupTimeout{300};
// Used for two separate counts per client: 5xx replies in Client::Take and lost connections in
// Driver::failed. Twenty are tolerated and the twenty-first ends the run. Neither count is reset
// during setup.
constexpr int kSetupRetries = 20;
constexpr std::chrono::milliseconds kIdleReconnect{4000};

const char kUsage[] =
    "usage: qzd_load --mix MIX [--clients N] [--seconds S | --requests N] [--warmup S]\n"
    "                [--threads T] [--accounts A]\n"
    "                (--qzd PATH | --url URL --db DB [--key-file F] --qzd PATH [--qzd-pid PID])\n"
    "\n"
    "Drives qzd with N signed-in clients speaking the real protocol, each on its\n"
    "own session and kept-alive connection, and reports requests per second, the\n"
    "50th, 99th and 99.9th percentile latency and errors by status. The last line\n"
    "of a run is:\n"
    "  MIX clients=N requests_per_s=R p50_ms=X p99_ms=Y p999_ms=Z errors=E\n"
    "\n"
    "  --mix MIX       keysets: key-set reads; read: account, vault list, item\n"
    "                  overviews and one item in turn; write: item creates and\n"
    "                  updates, and a vault create in every ten; signin: whole\n"
    "                  sign-ins (lookup, SRP exchange, verification, signout)\n"
    "  --clients N     concurrent clients, 1 to 1024 (default 16)\n"
    "  --seconds S     measure for S seconds, 1 to 600 (default 10)\n"
    "  --requests N    or until N requests have been answered (at most 600 s)\n"
    "  --warmup S      seconds of load before measuring, 0 to 60 (default 1)\n"
    "  --threads T     threads driving the clients, 1 to 16 (default 1)\n"
    "  --accounts A    accounts the clients share, 1 to N (default: min(N, 8))\n"
    "  --qzd PATH      the qzd program: started on a fresh SQLite file in a\n"
    "                  temporary folder unless --url is given; with --url, used\n"
    "                  only to provision accounts in --db\n"
    "  --url URL       a running qzd at http://127.0.0.1:PORT\n"
    "  --db DB         that qzd's database (sqlite:PATH or postgresql://...)\n"
    "  --key-file F    the key file of that database's secrets, if qzd needs one\n"
    "  --qzd-pid PID   that qzd's process, to report its CPU time per request\n";

enum class Mix { kKeySets, kRead, kWrite, kSignin };

// Some defaults mean "not given": accounts 0 is replaced in parseOptions, an empty url makes main
// start its own qzd, and qzdPid 0 leaves out the CPU figures.
struct Options {
  Mix mix = Mix::kKeySets;
  std::string mixName;
  int clients = 16;
  int seconds = 10;
  long requests = 0;  // none: measure for `seconds`
  int warmup = 1;
  int threads = 1;
  int accounts = 0;
  std::string qzd, url, db, keyFile;
  long qzdPid = 0;
};

[[noreturn]] void die(const std::string& text) {
  std::fprintf(stderr, "qzd_load: %s\n", text.c_str());
  std::exit(1);
}

// The whole text must be a decimal number within low and high, both included. "16x" is refused
// because parsing stops before the end, and a number too large for long comes back as an error.
long number(const std::string& flag, const std::string& text, long low, long high) {
  long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
    die(flag + " takes a number from " + std::to_string(low) + " to " + std::to_string(high));
  return value;
}

Options parseOptions(int argc, char** argv) {
  Options o;
  bool seconds = false;
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    if (flag == "--help" || flag == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    }
    // Apart from --help, each flag takes the next argument as its value, so a flag at the end of
    // the line is refused here.
    if (i + 1 >= argc) die("missing value for " + flag + "\n" + kUsage);
    std::string value = argv[++i];
    if (flag == "--mix") {
      static const std::map<std::string, Mix> mixes{
          {"keysets", Mix::kKeySets}, {"read", Mix::kRead}, {"write", Mix::kWrite}, {"signin", Mix::kSignin}};
      auto found = mixes.find(value);
      if (found == mixes.end()) die("--mix is one of keysets, read, write, signin");
      o.mix = found->second;
      o.mixName = value;
    } else if (flag == "--clients") {
      o.clients = static_cast<int>(number(flag, value, 1, kMaxClients));
    } else if (flag == "--seconds") {
      o.seconds = static_cast<int>(number(flag, value, 1, kMaxSeconds));
      seconds = true;
    } else if (flag == "--requests") {
      o.requests = number(flag, value, 1, kMaxRequests);
    } else if (flag == "--warmup") {
      o.warmup = static_cast<int>(number(flag, value, 0, 60));
    } else if (flag == "--threads") {
      o.threads = static_cast<int>(number(flag, value, 1, 16));
    } else if (flag == "--accounts") {
      o.accounts = static_cast<int>(number(flag, value, 1, kMaxClients));
    } else if (flag == "--qzd") {
      o.qzd = value;
    } else if (flag == "--url") {
      o.url = value;
    } else if (flag == "--db") {
      o.db = value;
    } else if (flag == "--key-file") {
      o.keyFile = value;
    } else if (flag == "--qzd-pid") {
      o.qzdPid = number(flag, value, 1, 1L << 22);
    } else {
      die("unknown flag " + flag + "\n" + kUsage);
    }
  }
  if (o.mixName.empty()) die("--mix is required\n" + std::string(kUsage));
  if (o.qzd.empty()) die("--qzd is required (to start qzd, or to provision accounts for --url)");
  if (!o.url.empty() && o.db.empty()) die("--url needs --db, the database to provision accounts in");
  // With --requests alone the time limit rises from 10 s to 600 s, so the count normally ends the
  // run. If --seconds is given too, whichever limit is reached first ends it.
  if (o.requests > 0 && !seconds) o.seconds = kMaxSeconds;
  // Done after all flags are read, so their order doesn't matter. 16 clients get 8 accounts and 3
  // clients get 3; --accounts 20 with 16 clients becomes 16. Capping the threads as well leaves no
  // account or thread without a client.
  if (o.accounts == 0) o.accounts = std::min(o.clients, 8);
  o.accounts = std::min(o.accounts, o.clients);
  o.threads = std::min(o.threads, o.clients);
  return o;
}

// The port of "http://127.0.0.1:PORT" (a trailing "/" allowed); anything
// else is refused, so that the load goes nowhere but this machine.
uint16_t loopbackPort(const std::string& url) {
  constexpr std::string_view prefix = "http://127.0.0.1:";
  std::string_view rest(url);
  if (!rest.starts_with(prefix)) die("--url must be http://127.0.0.1:PORT");
  rest.remove_prefix(prefix.size());
  if (rest.ends_with('/')) rest.remove_suffix(1);
  return static_cast<uint16_t>(number("the port of --url", std::string(rest), 1, 65535));
}

// --- processes --------------------------------------------------------------

// Runs the program with `input` on its standard input; its standard output,
// or none when it fails.
std::optional<std::string> runProgram(const std::vector<std::string>& args, const std::string& input) {
  // The input is written whole before any output is read, so it must fit in the pipe's buffer; the
  // one caller sends a short password line.
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return std::nullopt;
  pid_t pid = fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    close(in[0]), close(in[1]), close(out[0]), close(out[1]);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only if execv failed. _exit leaves without flushing output buffers copied from the
    // parent, and the status 127 makes the parent return none.
    _exit(127);
  }
  // The parent must drop its copy of the output's write end, or the read loop below would never
  // see the end of the output.
  close(in[0]), close(out[1]);
  (void)!write(in[1], input.data(), input.size());
  // Closing the pipe gives the program the end of its input.
  close(in[1]);
  std::string output;
  char buffer[4096];
  // Output is drained before waitpid: a child with more to write than the pipe holds would
  // otherwise block and never exit.
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) output.append(buffer, n);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return output;
}

struct Account {
  std::string email;
  crypto::AccountKeyPtr key;
};

// Accounts made with qzd's own admin verb, with a low PBKDF2 count so that
// the clients' key derivation stays out of the figures.
std::vector<Account> provision(const Options& o, const std::string& db) {
  std::vector<Account> accounts;
  std::string tag = std::to_string(getpid()) + "-" + std::to_string(Clock::now().time_since_epoch().count() % 1000000);
  for (int i = 0; i < o.accounts; ++i) {
    std::string email = "load" + std::to_string(i) + "-" + tag + "@example.com";
    std::vector<std::string> args{o.qzd, "account", "create", "--db", db, "--email", email, "--iterations", "1000"};
    if (!o.keyFile.empty()) args.insert(args.end(), {"--key-file", o.keyFile});
    auto output = runProgram(args, std::string(kPassword) + "\n");
    if (!output) die("qzd account create failed for " + email);
    auto at = output->find("secret key: ");
    if (at == std::string::npos) die("qzd account create printed no secret key");
    // The label is 12 characters long. If it starts at 5 and the line ends at 20, the secret
    // starts at 17 and is 20 - 5 - 12 = 3 characters long.
    std::string secret = output->substr(at + 12, output->find('\n', at) - at - 12);
    auto key = crypto::FindAccountKey(secret);
    if (!key) die("qzd account create printed a bad secret key");
    accounts.push_back({email, std::move(*key)});
  }
  return accounts;
}

// A qzd serving a fresh SQLite file in a folder of its own, stopped and
// removed when this ends.
struct OwnQzd {
  // Both stay unset when --url names a running qzd; the destructor then does nothing.
  std::filesystem::path dir;
  pid_t pid = 0;
  std::string url;

  ~OwnQzd() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      // Waits for qzd to exit before the folder is removed, so that its database isn't deleted
      // while in use.
      waitpid(pid, nullptr, 0);
    }
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }

  std::string db() const { return "sqlite:" + (dir / "qzd.sqlite").string(); }

  // Needs dir to be set. qzd listens on port 0, which lets the kernel pick a free port, so the
  // address can be learned only from what qzd prints. Returning after that line also means that
  // qzd is up far enough to have an address.
  void start(const std::string& program) {
    int out[2];
    if (pipe(out) != 0) die("cannot make a pipe");
    std::string log = (dir / "qzd.log").string();
    pid = fork();
    if (pid < 0) die("cannot start qzd");
    if (pid == 0) {
      dup2(out[1], STDOUT_FILENO);
      int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd >= 0) dup2(fd, STDERR_FILENO);
      close(out[0]), close(out[1]);
      // A named string, so that the pointer given to execl stays valid.
      std::string database = db();
      execl(program.c_str(), program.c_str(), "serve", "--listen", "127.0.0.1:0", "--db", database.c_str(),
            "--max-vaults-per-user", "1000000", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    // The first line qzd prints is its address.
    std::string line;
    // Read a byte at a time up to the newline. If the program exits or can't be started, the pipe
    // ends and the line stays empty, which is reported below.
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    if (line.empty()) die("qzd printed no address; see its log");
    url = line;
  }
};

std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

// --- the protocol -----------------------------------------------------------

std::string randomText(size_t bytes) {
  // The size is in random bytes, not characters. The text is unpadded base64url, four characters
  // for three bytes: 18 bytes make a 24-character ID, and 12 bytes make 16 characters.
  auto random = crypto::RandomBytes(bytes);
  if (!random) die("no random bytes");
  return base64::RawURLEncode(*random);
}

std::string newID() { return randomText(18); }

// What a stored item or vault attribute looks like to qzd: a sealed message
// it never opens.
crypto::jwk::JwkMessage opaque(size_t bytes) {
  // The sizes callers pass are those before encoding, so opaque(120) carries 160 characters of
  // data.
  return {"vaultkey", "A256GCM", "b5+jwk+json", randomText(12), randomText(bytes)};
}

struct HTTPRequest {
  std::string method, path, body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// One client: its account, its device and session, and the conversation it
// holds with qzd, one request at a time.
class Client {
 public:
  // Keeps references to the account and the options, so both must stay where they are while the
  // client lives. main provisions all accounts before it makes the first client and doesn't change
  // that vector afterwards.
  Client(const Account& account, int index, const Options& o) : account_(account), options_(o) {
    // The index keeps clients of one run apart, and the random part keeps runs apart. The two
    // punctuation characters of base64url are then removed, so the name is letters and digits and
    // its length can vary a little.
    device_ = "loaddevice" + std::to_string(index) + randomText(6);
    device_.erase(std::remove_if(device_.begin(), device_.end(), [](char c) { return c == '-' || c == '_'; }),
                  device_.end());
  }

  // Whether setup is over: signed in once (and, for the session mixes, its
  // items stored).
  bool Ready() const { return ready_; }
  // Whether the request Next gave last starts a unit the run counts: any
  // request once ready, or the lookup that begins a sign-in in the signin
  // mix.
  bool StartsUnit() const { return startsUnit_; }
  // Set when setup failed.
  const std::string& Failure() const { return failure_; }

  // The next request to send.
  HTTPRequest Next() {
    // Worked out before the switch because work() moves step_ on to kLookup in the signin mix;
    // afterwards the start of a sign-in could no longer be told from a lookup repeated within it.
    startsUnit_ = ready_ && (options_.mix != Mix::kSignin || step_ == Step::kWork);
    switch (step_) {
      case Step::kLookup: return lookup();
      case Step::kRegisterDevice: return registerDevice();
      case Step::kExchange: return exchange();
      case Step::kVerify: return verify();
      case Step::kKeySets: return session("GET", "/api/v1/account/keysets");
      case Step::kVaults: return session("GET", "/api/v1/vaults");
      case Step::kStoreItems: return storeItems(kItemsPerClient);
      case Step::kSignout: return session("PUT", "/api/v1/session/signout");
      case Step::kWork: return work();
    }
    return {};
  }

  // Takes the reply to the request Next gave. Returns whether that request
  // completes a unit the run counts (a request; a whole sign-in).
  // A refused step of a sign-in ends that sign-in, counted as an error.
  bool Take(int status, const std::string& body) {
    // Once setup is over, any reply counts as an answered request, whatever its status; the driver
    // files a status other than 200 as an error. Item versions are taken only from successful
    // writes.
    if (ready_ && options_.mix != Mix::kSignin) {
      if (status == 200 && options_.mix == Mix::kWrite) noteWrite(body);
      return true;
    }
    if (status != 200) {
      if (ready_) {
        // Back to kWork, so that the next request begins a new sign-in. Returning true makes the
        // driver record this one with its failing status.
        step_ = Step::kWork;
        return true;
      }
      // A step that qzd could not serve (a 5xx: transactions that
      // conflicted, say) is tried again a few times; a sign-in from its
      // start.
      if (status >= 500 && ++setupRetries_ <= kSetupRetries) {
        // Within a sign-in the session can't be picked up midway, so it restarts at the lookup.
        // Later setup steps leave step_ alone, and Next repeats the same one.
        if (signingIn()) step_ = Step::kLookup;
        return false;
      }
      failure_ = "setup request failed with status " + std::to_string(status) + ": " + body.substr(0, 200);
      return false;
    }
    return advance(body);
  }

 private:
  // signingIn compares positions in this list, so the steps of a sign-in must stay first, with
  // kVerify the last of them.
  enum class Step { kLookup, kRegisterDevice, kExchange, kVerify, kKeySets, kVaults, kStoreItems, kSignout, kWork };

  bool signingIn() const { return step_ <= Step::kVerify; }

  HTTPRequest signinRequest(std::string method, std::string path, std::string body) {
    return {std::move(method), std::move(path), std::move(body), {{protocol::kSessionIDHeader, sessionID_}}};
  }

  HTTPRequest lookup() {
    // Drops the previous session's ID, so a lookup carries an empty session header until its reply
    // names a new session.
    sessionID_.clear();
    return signinRequest("GET", "/api/v2/auth/" + account_.email + "/A3/" + account_.key->UUID() + "/" + device_, "");
  }

  HTTPRequest registerDevice() {
    protocol::Device d{device_, "Vantrel CLI", "030001", "load", "amd64", "Linux", "0.0.0", ""};
    return signinRequest("POST", "/api/v1/device", json::Encode(d));
  }

  HTTPRequest exchange() {
    json::Writer a;
    a.BeginObject().Member("sessionID", sessionID_).Member("userA", srp_->HexA()).EndObject();
    return signinRequest("POST", "/api/v1/auth", a.str());
  }

  HTTPRequest verify() {
    using crypto::sha::Sha256;
    // Hashes the account key's ID and the session ID separately, joins the two digests and hashes
    // them again, which ties the verification to this account key and this session.
    std::string hash = base64::RawURLEncode(Sha256(Sha256(account_.key->UUID()) + Sha256(sessionID_)));
    json::Writer v;
    v.BeginObject().Member("sessionID", sessionID_).Member("clientVerifyHash", hash);
    v.Member("client", "Vantrel CLI/030001").EndObject();
    // The first message sealed under the key from the exchange; advance has set sessionKey_ by the
    // time this step is reached.
    return signinRequest("POST", "/api/v2/auth/verify", json::Encode(*sessionKey_.Encrypt(v.str())));
  }

  // A session request: signed with a request ID never used before in this
  // session (the milliseconds since sign-in from a random start, as a
  // client makes them, kept rising) and its body sealed.
  HTTPRequest session(std::string method, std::string path, std::string_view plaintext = {}) {
    int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - signedInAt_).count();
    // The time gives the ID unless it hasn't moved on. From a start of 1000, a request after 5 ms
    // gets 1005 and a second one in the same millisecond gets 1006, because the last ID plus one
    // is then the larger.
    requestID_ = std::max(requestID_ + 1, initialRequestID_ + ms);
    std::string id = std::to_string(requestID_);
    std::string message = protocol::MACMessage(sessionID_, method, "127.0.0.1", path, "", id);
    // Only the first 12 bytes of the HMAC are sent, 16 characters once encoded. The ID in the
    // header is the one that was signed.
    std::string mac = base64::RawURLEncode(crypto::sha::HmacSha256(macKey_, message).substr(0, 12));
    HTTPRequest r{std::move(method), std::move(path), "",
                  {{protocol::kSessionIDHeader, sessionID_}, {protocol::kMACHeader, protocol::MACHeaderValue(id, mac)}}};
    // Requests without plaintext, such as the reads and the signout, go out with an empty body
    // instead of a sealed empty message.
    if (!plaintext.empty()) r.body = json::Encode(*sessionKey_.Encrypt(plaintext));
    return r;
  }

  // Opens a sealed reply: envelope, decryption under the session key, then JSON. A failure at any
  // of the three gives none, and callers treat them alike.
  std::optional<nlohmann::json> open(const std::string& body) {
    auto envelope = json::Decode<crypto::jwk::JwkMessage>(body);
    if (!envelope) return std::nullopt;
    auto plaintext = sessionKey_.Decrypt(*envelope);
    if (!plaintext) return std::nullopt;
    auto value = json::Parse(*plaintext);
    if (!value) return std::nullopt;
    return std::move(*value);
  }

  // Handles a 200 reply during setup or, in the signin mix, in any sign-in: it keeps what later
  // steps need and sets the next step. A reply that can't be used sets failure_, which the driver
  // checks after every Take and which stops the whole run, even after setup.
  bool advance(const std::string& body) {
    auto fail = [&](std::string what) {
      failure_ = std::move(what);
      return false;
    };
    switch (step_) {
      case Step::kLookup: {
        auto reply = json::Parse(body);
        if (!reply || !reply->contains("sessionID")) return fail("lookup: no session");
        sessionID_ = (*reply)["sessionID"];
        if ((*reply).value("status", "") == "device-not-registered") {
          // The session of this reply is not used further. Once the device is registered,
          // kRegisterDevice goes back to the lookup, which supplies the session and the user auth
          // for the exchange.
          step_ = Step::kRegisterDevice;
          return false;
        }
        auto auth = crypto::UserAuth::FromJSON((*reply)["userAuth"]);
        if (!auth) return fail("lookup: no user auth");
        auto key = std::make_shared<crypto::accountKey3>(account_.key->UUID(), account_.key->Key());
        auto srp = crypto::NewSRPWithEmailPasswordAccountKeyUserAuthSessionID(account_.email, kPassword, key, *auth,
                                                                             sessionID_);
        if (!srp) return fail("lookup: " + srp.error().Text());
        // Each sign-in gets a new SRP state in place of the last one's, and exchange() then sends
        // its A.
        srp_.emplace(std::move(*srp));
        step_ = Step::kExchange;
        return false;
      }
      case Step::kRegisterDevice:
        step_ = Step::kLookup;
        return false;
      case Step::kExchange: {
        auto reply = json::Parse(body);
        if (!reply || !srp_->SetB(reply->value("userB", ""))) return fail("exchange: bad B");
        auto raw = srp_->SessionRawKey();
        if (!raw) return fail("exchange: no session key");
        rawKey_ = Bytes(raw->View());
        // Two keys come from the one raw key: this one seals and opens bodies, while the MAC key
        // below signs requests.
        sessionKey_ = crypto::NewSessionSymmetricKey(sessionID_, rawKey_);
        macKey_ = protocol::SessionMACKey(rawKey_);
        step_ = Step::kVerify;
        return false;
      }
      case Step::kVerify: {
        // This reply is sealed, unlike those of the lookup and the exchange. That it opens shows
        // that both sides derived the same session key.
        auto reply = open(body);
        if (!reply) return fail("verify: reply does not open");
        userUUID_ = reply->value("userUuid", "");
        // Starts the clock for this session's request IDs. The last ID goes back to 0 below, so
        // that a higher one from an earlier session doesn't carry over through the max in
        // session().
        signedInAt_ = Clock::now();
        initialRequestID_ = std::uniform_int_distribution<int64_t>(0, 1L << 31)(random_);
        requestID_ = 0;
        // The signin mix needs no key set, vault or items, so it goes straight to the signout.
        step_ = options_.mix == Mix::kSignin ? Step::kSignout : Step::kKeySets;
        return false;
      }
      case Step::kKeySets: {
        auto reply = open(body);
        if (!reply || !reply->contains("keysets") || !(*reply)["keysets"].is_array() || (*reply)["keysets"].empty())
          return fail("key sets: none");
        keySetUUID_ = (*reply)["keysets"][0].value("uuid", "");
        step_ = Step::kVaults;
        return false;
      }
      case Step::kVaults: {
        auto reply = open(body);
        if (!reply || !reply->is_array() || reply->empty()) return fail("vaults: none");
        // All item reads and writes of this client go to its first vault.
        vaultUUID_ = (*reply)[0].value("uuid", "");
        step_ = Step::kStoreItems;
        return false;
      }
      case Step::kStoreItems:
        noteWrite(body);
        // work() picks items with a remainder by items_.size(), so the list must not be empty once
        // the client is ready. noteWrite has just filled it from the versions in the reply.
        if (items_.size() < kItemsPerClient) return fail("storing items: not all stored");
        step_ = Step::kWork;
        ready_ = true;
        return false;
      case Step::kSignout: {
        // A sign-in ends with its signout, so that sessions do not pile up;
        // the first one is setup, every later one counts.
        bool counted = ready_;
        // From here on Take treats a refused step as a failed sign-in instead of a setup failure,
        // and StartsUnit is true for each new lookup.
        ready_ = true;
        step_ = Step::kWork;
        return counted;
      }
      case Step::kWork: return false;
    }
    return false;
  }

  // The steady work of the mix.
  HTTPRequest work() {
    // Raised first, so the first turn is 1. The read mix therefore goes vault list, overviews, one
    // item, account, and repeats; turns 3, 7 and 11 read items 0, 1 and 2.
    ++turn_;
    switch (options_.mix) {
      case Mix::kKeySets: return session("GET", "/api/v1/account/keysets");
      case Mix::kRead:
        switch (turn_ % 4) {
          case 0: return session("GET", "/api/v1/account");
          case 1: return session("GET", "/api/v1/vaults");
          case 2: return session("GET", "/api/v1/vault/" + vaultUUID_ + "/items/overviews");
          default:
            return session("GET", "/api/v1/vault/" + vaultUUID_ + "/item/" + items_[turn_ / 4 % items_.size()].UUID);
        }
      case Mix::kWrite:
        // In ten turns this makes one vault (turn 10), four new items (2, 4, 6 and 8) and five
        // updates (the odd ones). The test for ten has to come first, as ten is also even.
        if (turn_ % 10 == 0) return createVault();
        if (turn_ % 2 == 0) return storeItems(1);
        return updateItem();
      case Mix::kSignin:
        // Sets the step here so that the reply is handled as a lookup; this unit ends when the
        // signout has been answered.
        step_ = Step::kLookup;
        return lookup();
    }
    return {};
  }

  protocol::VaultItem newItem() {
    protocol::VaultItem item;
    item.UUID = newID();
    item.TemplateUuid = "001";
    item.EncryptedBy = "vaultkey";
    item.EncOverview = opaque(120);
    item.EncDetails = opaque(400);
    return item;
  }

  HTTPRequest storeItems(int count) {
    // pending_ holds exactly what this request sends, so that noteWrite can match the reply to it.
    pending_.clear();
    for (int i = 0; i < count; ++i) pending_.push_back(newItem());
    return session("PATCH", "/api/v2/vault/" + vaultUUID_ + "/0/items", json::Encode(pending_));
  }

  HTTPRequest updateItem() {
    // Odd turns walk through the items in order: turns 1, 3 and 5 take items 0, 1 and 2, and turn
    // 21 is back at 0. The item keeps its ID and goes out with the version noteWrite last stored
    // for it.
    protocol::VaultItem& item = items_[turn_ / 2 % items_.size()];
    item.EncOverview = opaque(120);
    item.EncDetails = opaque(400);
    pending_ = {item};
    return session("PATCH", "/api/v2/vault/" + vaultUUID_ + "/0/items", json::Encode(pending_));
  }

  HTTPRequest createVault() {
    // With nothing pending, noteWrite returns at once on this request's reply, which is not about
    // items.
    pending_.clear();
    protocol::Vault vault;
    vault.UUID = newID();
    vault.Type = "U";
    vault.EncAttrs = opaque(200);
    protocol::VaultAccess access;
    access.VaultUUID = vault.UUID;
    access.AccessorType = protocol::kAccessorUser;
    // The one access entry is for the client's own user, using the IDs learned at verification and
    // from the first key set.
    access.AccessorUUID = userUUID_;
    access.ACL = protocol::kAclAll;
    access.VaultKeySN = 1;
    access.EncryptedBy = keySetUUID_;
    access.EncVaultKey = opaque(256);
    vault.Access.push_back(access);
    return session("POST", "/api/v1/vault", json::Encode(vault));
  }

  // Keeps the versions qzd gave the items just stored.
  void noteWrite(const std::string& body) {
    if (pending_.empty()) return;
    auto reply = open(body);
    if (!reply || !reply->contains("updatedItems")) return;
    const auto& updated = (*reply)["updatedItems"];
    for (auto& item : pending_) {
      auto version = updated.find(item.UUID);
      // An item missing from the reply keeps the version it had; a new one is not added to the
      // list.
      if (version == updated.end()) continue;
      item.ItemVersion = version->get<uint32_t>();
      auto known = std::find_if(items_.begin(), items_.end(), [&](const auto& i) { return i.UUID == item.UUID; });
      // Known items take the new version. New ones join only until the list holds kItemsPerClient,
      // so the items the write mix creates later don't make it grow.
      if (known != items_.end()) known->ItemVersion = item.ItemVersion;
      else if (items_.size() < kItemsPerClient) items_.push_back(item);
    }
  }

  const Account& account_;
  const Options& options_;
  std::string device_;
  Step step_ = Step::kLookup;
  std::string failure_;
  bool ready_ = false, startsUnit_ = false;
  int setupRetries_ = 0;
  std::string sessionID_, userUUID_, keySetUUID_, vaultUUID_;
  std::optional<crypto::SRP> srp_;
  Bytes rawKey_, macKey_;
  crypto::SymmetricKey sessionKey_;
  Clock::time_point signedInAt_;
  int64_t initialRequestID_ = 0, requestID_ = 0;
  std::mt19937_64 random_{std::random_device{}()};
  uint64_t turn_ = 0;
  std::vector<protocol::VaultItem> items_, pending_;
};

// --- the event loop ---------------------------------------------------------

enum class Phase { kSetup, kWarmup, kMeasure, kStop };

// Shared by main and all driver threads without a lock. main moves the phase forward, and drivers
// set it to kStop on a failure or at the limit. The limit can be a plain number because it is set
// before the threads start.
struct Shared {
  std::atomic<Phase> phase{Phase::kSetup};
  std::atomic<int> ready{0};
  std::atomic<long> measured{0};
  long limit = 0;  // requests to measure; none when 0
};

// Belongs to one driver and is written by its thread alone; main reads it after joining the
// threads, so no lock is needed.
struct Tally {
  std::vector<float> latenciesMs;
  std::map<std::string, long> errors;  // by status, or "connection"
};

// A client's connection: the bytes of the request being sent and of the
// reply arriving.
struct Connection {
  // The client isn't owned here. An fd of -1 means that there is no connection, and the next send
  // opens one.
  Client* client;
  int fd = -1;
  std::string out{};
  size_t sent = 0;
  std::string in{};
  Clock::time_point lastReply{};  // qzd closes a connection idle for long
  Clock::time_point unitStarted{};  // of the request, or of the sign-in it is a step of
  Phase unitPhase = Phase::kSetup;
  int setupFailures = 0;
};

// Drives its clients from the one thread that calls Run. Each connection has one request under
// way, and its reply triggers the next. Epoll events carry a connection's index, so connections_
// must keep its order and size after the constructor.
class Driver {
 public:
  Driver(std::vector<Client*> clients, uint16_t port, Shared& shared) : port_(port), shared_(shared) {
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    for (Client* c : clients) connections_.push_back(Connection{.client = c});
  }
  ~Driver() {
    for (auto& c : connections_)
      if (c.fd >= 0) close(c.fd);
    close(epoll_);
  }

  void Run() {
    // The first request of each client; from here on replies and lost connections cause the sends.
    for (auto& c : connections_) send(c);
    epoll_event events[64];
    while (shared_.phase != Phase::kStop) {
      // Wakes at least every 100 ms, so that a change to kStop is seen even when no reply arrives.
      int n = epoll_wait(epoll_, events, 64, 100);
      for (int i = 0; i < n; ++i) {
        Connection& c = connections_[events[i].data.u64];
        if (events[i].events & EPOLLOUT) flush(c);
        if (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) receive(c);
      }
    }
  }

  Tally& tally() { return tally_; }
  const std::string& failure() const { return failure_; }

 private:
  bool connect(Connection& c) {
    c.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int one = 1;
    // Sends small requests at once instead of holding them back until earlier data is
    // acknowledged, which would show up as latency.
    setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port_);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On a non-blocking socket EINPROGRESS is the normal answer; epoll reports the socket writable
    // once it is connected, and flush then sends the waiting request.
    if (::connect(c.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
      close(c.fd);
      c.fd = -1;
      return false;
    }
    // Counts a new connection as just used, so that send doesn't take it for an idle one.
    c.lastReply = Clock::now();
    // Edge-triggered: epoll reports changes, not a lasting state. That lets EPOLLOUT stay
    // registered without waking the loop all the time, and it obliges flush and receive to go on
    // until the socket would block.
    epoll_event event{EPOLLIN | EPOLLOUT | EPOLLET, {.u64 = static_cast<uint64_t>(&c - connections_.data())}};
    epoll_ctl(epoll_, EPOLL_CTL_ADD, c.fd, &event);
    return true;
  }

  // Closes the connection and drops what had arrived; it opens nothing itself. The next send sees
  // fd -1 and connects. Closing the socket also takes it out of the epoll set.
  void reconnect(Connection& c) {
    if (c.fd >= 0) close(c.fd);
    c.fd = -1;
    c.in.clear();
  }

  void send(Connection& c) {
    if (shared_.phase == Phase::kStop) return;
    HTTPRequest r = c.client->Next();
    std::string& out = c.out;
    out.clear();
    out += r.method + " " + r.path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n";
    for (const auto& [name, value] : r.headers) out += name + ": " + value + "\r\n";
    // A request other than GET states its length even when it is 0, as the signout's PUT does.
    if (!r.body.empty() || r.method != "GET")
      out += "Content-Type: application/json\r\nContent-Length: " + std::to_string(r.body.size()) + "\r\n";
    out += "\r\n";
    out += r.body;
    c.sent = 0;
    c.in.clear();
    // qzd closes a connection idle for 5 s, perhaps just as a request
    // leaves: one idle nearly that long (its client waited through the
    // setup of the others) is replaced first.
    if (c.fd >= 0 && Clock::now() - c.lastReply > kIdleReconnect) reconnect(c);
    // Set before connecting, so the time of a new connection is part of the latency. In the signin
    // mix the later steps leave the start alone, and the figure spans everything from the lookup
    // to the signout's reply.
    if (c.client->StartsUnit()) {
      c.unitStarted = Clock::now();
      c.unitPhase = shared_.phase;
    }
    if (c.fd < 0 && !connect(c)) {
      ++tally_.errors["connection"];
      return;
    }
    flush(c);
  }

  void flush(Connection& c) {
    // Continues from c.sent, so a request taken in parts is neither repeated nor cut. Called when
    // there is nothing left to send, as after a late EPOLLOUT, it does nothing.
    while (c.sent < c.out.size()) {
      ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
      if (n > 0) {
        c.sent += n;
        continue;
      }
      // The socket's buffer is full or it is still connecting. The rest stays in c.out until
      // EPOLLOUT brings the loop back here.
      if (n < 0 && (errno == EAGAIN || errno == EINPROGRESS || errno == ENOTCONN)) return;
      return failed(c);
    }
  }

  void receive(Connection& c) {
    if (c.fd < 0) return;
    char buffer[65536];
    bool closed = false;
    while (true) {
      ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
      if (n > 0) {
        c.in.append(buffer, n);
        continue;
      }
      // EAGAIN means that all bytes so far have been read. Zero is the end of the stream, and any
      // other error is treated as a closed connection too.
      closed = n == 0 || errno != EAGAIN;
      break;
    }
    // A connection closed after a whole reply has served its request.
    if (!complete(c, closed) && closed) failed(c);
  }

  // Hands a complete reply to its client and sends the next request.
  bool complete(Connection& c, bool closed) {
    size_t headEnd = c.in.find("\r\n\r\n");
    // Twelve characters reach the end of the status code: in "HTTP/1.1 200" it starts at offset 9,
    // where the next line reads it.
    if (headEnd == std::string::npos || c.in.size() < 12) return false;
    int status = std::atoi(c.in.c_str() + 9);
    size_t length = 0;
    std::string head = c.in.substr(0, headEnd);
    // Header names may come in any case, so the searches below run on a lower-case copy of the
    // head; the body is taken from the original bytes.
    for (auto& ch : head) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // The searched text, with its line break, is 17 characters long, and strtoul skips the space
    // after it. Without the header the length stays 0.
    if (auto at = head.find("\r\ncontent-length:"); at != std::string::npos)
      length = std::strtoul(head.c_str() + at + 17, nullptr, 10);
    // The blank line takes 4 bytes: with the head ending at 100 and a length of 50, the reply is
    // whole at 154 bytes. Until then the bytes stay in c.in for the next receive.
    if (c.in.size() < headEnd + 4 + length) return false;
    bool closes = head.find("\r\nconnection: close") != std::string::npos;
    c.lastReply = Clock::now();
    std::string body = c.in.substr(headEnd + 4, length);
    c.in.clear();
    // Must come before finish, which sends the next request over this same connection object and
    // would otherwise use a socket that is closing.
    if (closes || closed) reconnect(c);
    finish(c, status, body);
    return true;
  }

  void finish(Connection& c, int status, const std::string& body) {
    // Read before Take, which may change it, so that each client adds to shared_.ready once.
    bool wasReady = c.client->Ready();
    bool counted = c.client->Take(status, body);
    if (!c.client->Failure().empty()) {
      // Stored before the phase changes, so that when main sees kStop in the setup loop the text
      // is already there.
      failure_ = c.client->Failure();
      shared_.phase = Phase::kStop;
      return;
    }
    if (!wasReady && c.client->Ready()) ++shared_.ready;
    // Has to come before send, which may overwrite the start time and phase of the unit being
    // recorded.
    if (counted) record(c, status);
    send(c);
  }

  void record(Connection& c, int status) {
    // Counts a unit only if it began and ended while measuring; one begun during warm-up or
    // finished after the stop is left out.
    if (c.unitPhase != Phase::kMeasure || shared_.phase != Phase::kMeasure) return;
    tally_.latenciesMs.push_back(std::chrono::duration<float, std::milli>(Clock::now() - c.unitStarted).count());
    if (status != 200) ++tally_.errors[std::to_string(status)];
    // The count is shared by all drivers. The one that reaches the limit stops everyone, while
    // units that other threads are recording at that moment may still be added.
    if (shared_.limit > 0 && ++shared_.measured >= shared_.limit) shared_.phase = Phase::kStop;
  }

  void failed(Connection& c) {
    reconnect(c);
    // A lost connection has no latency, so it is added to the errors but not to the answered
    // requests.
    if (shared_.phase == Phase::kMeasure) ++tally_.errors["connection"];
    if (shared_.phase == Phase::kSetup && ++c.setupFailures > kSetupRetries) {
      failure_ = "connections to qzd failed during setup";
      shared_.phase = Phase::kStop;
      return;
    }
    // The request is lost; the client goes on with a new one.
    send(c);
  }

  uint16_t port_;
  Shared& shared_;
  int epoll_;
  std::vector<Connection> connections_;
  Tally tally_;
  std::string failure_;
};

float percentile(const std::vector<float>& sorted, double q) {
  if (sorted.empty()) return 0;
  // The index is q times the size, rounded down: with 10 samples, 0.5 picks index 5 and 0.999
  // picks index 9. The cap keeps it inside the list. The input must be sorted in ascending order.
  return sorted[std::min(sorted.size() - 1, static_cast<size_t>(q * static_cast<double>(sorted.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  Options o = parseOptions(argc, argv);
  // A write to a child that has already exited then returns an error instead of ending this
  // program.
  signal(SIGPIPE, SIG_IGN);

  // Declared before the clients and drivers and so destroyed after them: qzd is stopped once their
  // connections are closed. With --url it stays empty and stops nothing.
  OwnQzd own;
  std::string db = o.db;
  if (o.url.empty()) {
    char dir[] = "/tmp/qzd_load.XXXXXX";
    if (!mkdtemp(dir)) die("cannot make a temporary folder");
    own.dir = dir;
    db = own.db();
  }
  // For an own qzd this runs before it starts, so the accounts are in the database when it begins
  // serving.
  std::vector<Account> accounts = provision(o, db);
  if (o.url.empty()) {
    own.start(o.qzd);
    o.url = own.url;
    o.qzdPid = own.pid;
    std::fprintf(stderr, "qzd_load: started qzd (process %ld) at %s\n", o.qzdPid, o.url.c_str());
  }
  uint16_t port = loopbackPort(o.url);

  std::vector<std::unique_ptr<Client>> clients;
  // Accounts are dealt out in turn: with 16 clients on 8 accounts, clients 0 and 8 share account
  // 0, each with its own device and session.
  for (int i = 0; i < o.clients; ++i) clients.push_back(std::make_unique<Client>(accounts[i % o.accounts], i, o));
  Shared shared;
  shared.limit = o.requests;
  std::vector<std::unique_ptr<Driver>> drivers;
  for (int t = 0; t < o.threads; ++t) {
    std::vector<Client*> mine;
    // Deals the clients out by stride: 5 clients on 2 threads give 0, 2, 4 and 1, 3, so the
    // threads differ by at most one client.
    for (int i = t; i < o.clients; i += o.threads) mine.push_back(clients[i].get());
    drivers.push_back(std::make_unique<Driver>(std::move(mine), port, shared));
  }
  std::vector<std::thread> threads;
  for (auto& d : drivers) threads.emplace_back([&d] { d->Run(); });

  auto stopWith = [&](const std::string& text) {
    // The phase must change first, since Run returns only on kStop and the joins would otherwise
    // wait forever.
    shared.phase = Phase::kStop;
    for (auto& t : threads) t.join();
    die(text);
  };
  auto failure = [&]() -> std::string {
    for (auto& d : drivers)
      if (!d->failure().empty()) return d->failure();
    return "";
  };
  // Setup: every client signed in and, for the session mixes, its items stored.
  auto deadline = Clock::now() + kSetupTimeout;
  // Ends when all clients are ready, or early if a driver stops the run on a failure, which the
  // check after the loop reports.
  while (shared.ready < o.clients && shared.phase != Phase::kStop) {
    if (Clock::now() > deadline) stopWith("setup took too long");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!failure().empty()) stopWith("setup failed: " + failure());
  shared.phase = Phase::kWarmup;
  std::this_thread::sleep_for(std::chrono::seconds(o.warmup));

  // None when no process is known or its figures can't be read; the CPU line is then left out of
  // the report.
  std::optional<double> cpuBefore = o.qzdPid > 0 ? bench::ProcessCpuSeconds(o.qzdPid) : std::nullopt;
  auto start = Clock::now();
  shared.phase = Phase::kMeasure;
  auto end = start + std::chrono::seconds(o.seconds);
  while (shared.phase == Phase::kMeasure && Clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Stops the drivers and tells in one step who ended the run: kMeasure means that the time ran
  // out, while kStop means that a driver reached the limit or failed.
  Phase was = shared.phase.exchange(Phase::kStop);
  double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  // Read before the joins, so that waiting for the threads doesn't add to the measured span.
  std::optional<double> cpuAfter = cpuBefore ? bench::ProcessCpuSeconds(o.qzdPid) : std::nullopt;
  for (auto& t : threads) t.join();
  if (was != Phase::kMeasure && !failure().empty()) die("failed: " + failure());

  std::vector<float> latencies;
  // Refusals by status are counted here and among the latencies, so they are part of the answered
  // requests and the rate; "connection" errors are counted here alone.
  std::map<std::string, long> errors;
  for (auto& d : drivers) {
    latencies.insert(latencies.end(), d->tally().latenciesMs.begin(), d->tally().latenciesMs.end());
    for (const auto& [status, count] : d->tally().errors) errors[status] += count;
  }
  std::sort(latencies.begin(), latencies.end());
  long errorCount = 0;
  std::string byStatus;
  for (const auto& [status, count] : errors) {
    errorCount += count;
    byStatus += " " + status + "=" + std::to_string(count);
  }
  std::printf("qzd_load: %s, %d clients on %d threads, %d accounts, %.1f s measured after %d s of warm-up\n",
              o.mixName.c_str(), o.clients, o.threads, o.accounts, elapsed, o.warmup);
  std::printf("answered: %zu; errors by status:%s\n", latencies.size(), byStatus.empty() ? " none" : byStatus.c_str());
  if (cpuBefore && cpuAfter && !latencies.empty()) {
    // "Per request" means per counted unit, so in the signin mix it is the cost of a whole
    // sign-in.
    double cpu = cpuAfter.value_or(0) - cpuBefore.value_or(0);
    std::printf("qzd CPU: %.2f s user+system, %.3f ms per request\n", cpu,
                1000 * cpu / static_cast<double>(latencies.size()));
  }
  std::printf("load average: %s\n", loadAverage().c_str());
  // The rate uses the time that really passed, not --seconds, because a request limit can end the
  // run sooner.
  std::printf("%s clients=%d requests_per_s=%.0f p50_ms=%.2f p99_ms=%.2f p999_ms=%.2f errors=%ld\n", o.mixName.c_str(),
              o.clients, static_cast<double>(latencies.size()) / elapsed, percentile(latencies, 0.5),
              percentile(latencies, 0.99), percentile(latencies, 0.999), errorCount);
  return 0;
}
