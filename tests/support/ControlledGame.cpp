/*
 * Runs the game as a child process and talks to it in lines of JSON, one reply awaited per
 * request. The constructor connects two pipes to the child's input and output; send and reply work
 * on those, and the named queries go through ask. A reply left unread by a bare send would be
 * taken for the answer to the next question. The child must be waited for exactly once, by
 * killNow, quit or the destructor, and reaped_ records that.
 */
#include "support/ControlledGame.h"

#include "platform/PrefsStore.h"
#include "support/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bw::test {

using Json = nlohmann::json;

ControlledGame::ControlledGame(const std::vector<std::string>& args, const std::filesystem::path& logFile) {
    int in[2], out[2];
    // On a failure here the members keep their -1, so started() reports false and the destructor
    // has nothing to do.
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return;
    }
    // Everything the child needs is made before the fork: only async-signal-safe calls run after it.
    const std::string binary = beltworksBinary();
    std::vector<std::string> all = {binary, "--headless", "--control"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers refer to the strings in all, which must not change until the child has called
    // execv.
    for (const std::string& a : all) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string log = logFile.string();
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        const int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // Without a log file the child keeps the error output it inherited.
        if (logFd >= 0) ::dup2(logFd, 2);
        ::signal(SIGPIPE, SIG_DFL); // the test process may ignore it (see runProcess)
        ::execv(binary.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    toGame_ = in[1];
    fromGame_ = out[0];
}

ControlledGame::~ControlledGame() {
    if (toGame_ >= 0) ::close(toGame_);
    if (fromGame_ >= 0) ::close(fromGame_);
    // A process already waited for must not be signalled, as its number may belong to another by
    // then.
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

void ControlledGame::send(const Json& request) {
    const std::string line = request.dump() + "\n";
    // A pipe may accept just part of a line, so the rest is sent in further rounds. A failed write
    // is not reported here.
    for (std::size_t done = 0; done < line.size();) {
        const ssize_t n = ::write(toGame_, line.data() + done, line.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

Json ControlledGame::reply() {
    while (true) {
        const std::size_t end = buffer_.find('\n');
        if (end != std::string::npos) {
            const std::string line = buffer_.substr(0, end);
            // Bytes after the newline stay in the buffer for the next call, as one read can bring
            // several replies.
            buffer_.erase(0, end + 1);
            // Malformed text gives a discarded value instead of an exception.
            return Json::parse(line, nullptr, false);
        }
        char chunk[4096];
        const ssize_t n = ::read(fromGame_, chunk, sizeof chunk);
        if (n <= 0) return nullptr;
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

Json ControlledGame::ask(const Json& request) {
    send(request);
    return reply();
}

Json ControlledGame::get(const std::string& object, const std::string& component, const std::string& field) {
    const Json r = ask({{"op", "get"}, {"object", object}, {"component", component}, {"field", field}});
    return r.is_object() && r.value("ok", false) ? r["value"] : Json();
}

std::optional<bool> ControlledGame::active(const std::string& object) {
    const Json r = ask({{"op", "transform"}, {"object", object}});
    if (!r.is_object() || !r.value("ok", false)) return std::nullopt;
    return r["active"].get<bool>();
}

Json ControlledGame::prefs() {
    const Json r = ask({{"op", "prefs"}});
    return r.is_object() && r.contains("values") ? r["values"] : Json::object();
}

std::string ControlledGame::pathOf(const std::string& type) {
    const Json r = ask({{"op", "find"}, {"type", type}});
    return r.is_object() && r.value("ok", false) && !r["objects"].empty() ? r["objects"][0].get<std::string>() : "";
}

bool ControlledGame::step(int frames) {
    const Json r = ask({{"op", "step"}, {"frames", frames}});
    return r.is_object() && r.value("ok", false);
}

bool ControlledGame::killNow() {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
    // False if the game had already ended by itself, since its own exit status is then the one
    // collected.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

int ControlledGame::quit() {
    ::close(toGame_);
    // Closing the pipe gives the game the end of its input; the -1 keeps the destructor from
    // closing the descriptor twice.
    toGame_ = -1;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Json storedValues(const std::filesystem::path& dataDir) {
    platform::PrefsStore store;
    // A store that cannot be opened looks the same to the caller as an empty one.
    if (!store.open(dataDir).ok) return Json::object();
    return store.all();
}

int intOr(const Json& values, const std::string& key, int otherwise) {
    // The key is checked first because reading a missing key from a const object is undefined in
    // this library.
    return values.contains(key) && values[key].is_number_integer() ? values[key].get<int>() : otherwise;
}

} // namespace bw::test
