#include "support/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <tuple>

namespace bw::test {

namespace {

// A pipe whose two ends close on exec: a child started by another thread at the same moment must not
// inherit them, or this run's output would stay open (and its input unfinished) until that child ends.
bool closeOnExecPipe(int (&fds)[2]) {
    return pipe2(fds, O_CLOEXEC) == 0;
}

// In the child, between fork and exec: only async-signal-safe calls.
void becomeStandard(int fd, int standard) {
    if (fd == standard)
        fcntl(fd, F_SETFD, 0); // keep it open across exec
    else
        dup2(fd, standard); // the copy does not close on exec
}

} // namespace

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args, const std::string& input) {
    ProcessResult result;
    // A child that ends before reading all its input must not take the test process down with SIGPIPE:
    // the write fails with EPIPE instead. The children get the default back before exec.
    static const bool pipeSignalIgnored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
    (void)pipeSignalIgnored;
    // Built before the fork: the child of a threaded process must not allocate.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int in[2], out[2], err[2];
    if (!closeOnExecPipe(in)) return result;
    if (!closeOnExecPipe(out)) {
        for (int fd : in) close(fd);
        return result;
    }
    if (!closeOnExecPipe(err)) {
        for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
        return result;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        becomeStandard(in[0], 0);
        becomeStandard(out[1], 1);
        becomeStandard(err[1], 2);
        // Whatever else the test process holds (another run's pipes, files) stays out of the child.
        close_range(3, ~0U, 0);
        signal(SIGPIPE, SIG_DFL);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (pid < 0) {
        for (int fd : {in[1], out[0], err[0]}) close(fd);
        return result;
    }
    // Feed input and drain both outputs together so that no pipe fills up and blocks the child.
    std::size_t written = 0;
    bool inOpen = !input.empty(), outOpen = true, errOpen = true;
    if (inOpen)
        fcntl(in[1], F_SETFL, O_NONBLOCK);
    else
        close(in[1]);
    char buf[65536];
    while (outOpen || errOpen) {
        pollfd fds[3];
        int n = 0;
        int outIdx = -1, errIdx = -1, inIdx = -1;
        if (outOpen) fds[outIdx = n++] = {out[0], POLLIN, 0};
        if (errOpen) fds[errIdx = n++] = {err[0], POLLIN, 0};
        if (inOpen) fds[inIdx = n++] = {in[1], POLLOUT, 0};
        if (poll(fds, static_cast<nfds_t>(n), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (inIdx >= 0 && (fds[inIdx].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t w = write(in[1], input.data() + written, input.size() - written);
            if (w > 0) written += static_cast<std::size_t>(w);
            if ((w < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) {
                close(in[1]);
                inOpen = false;
            }
        }
        auto drain = [&](int idx, int fd, bool& open, std::string& text) {
            if (idx < 0 || !(fds[idx].revents & (POLLIN | POLLHUP | POLLERR))) return;
            const ssize_t r = read(fd, buf, sizeof buf);
            if (r < 0 && errno == EINTR) return;
            if (r <= 0)
                open = false;
            else
                text.append(buf, static_cast<std::size_t>(r));
        };
        drain(outIdx, out[0], outOpen, result.out);
        drain(errIdx, err[0], errOpen, result.err);
    }
    if (inOpen) close(in[1]);
    close(out[0]);
    close(err[0]);
    int status = 0;
    pid_t waited = 0;
    do {
        waited = waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited == pid) result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

std::string beltworksBinary() {
#ifdef BW_BINARY_DIR
    return std::string(BW_BINARY_DIR) + "/beltworks";
#else
    return "build/beltworks";
#endif
}

std::string repoContentDir() {
    return std::string(BW_SOURCE_DIR) + "/content";
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace bw::test
