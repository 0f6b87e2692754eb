// Starts a test server script (FTP, SMTP) on 127.0.0.1 and stops it again.
#include "support/local_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "support/test_support.h"

// POSIX leaves it to the program to declare this variable; it hands the test's own environment to
// the server.
extern char** environ;

namespace tarvelo::test {

LocalServer::LocalServer(const std::string& script, const std::vector<std::string>& arguments) {
    char pattern[] = "/tmp/tarvelo-port-XXXXXX";
    // Only the unique name is wanted. The file is removed again and the script writes its own;
    // until then the read in the loop below fails and the wait goes on.
    int fd = mkstemp(pattern);
    if (fd < 0) {
        throw std::runtime_error("cannot create a port file");
    }
    close(fd);
    portFile_ = pattern;
    std::filesystem::remove(portFile_);

    std::vector<std::string> argv = {SystemPython(), script, "--port-file", portFile_};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // These pointers point into the strings of argv, so argv must not change between here and the
    // spawn. The closing null marks the end of the list.
    std::vector<char*> cargv;
    for (auto& a : argv) {
        cargv.push_back(a.data());
    }
    cargv.push_back(nullptr);
    if (posix_spawn(&pid_, cargv[0], nullptr, nullptr, cargv.data(), environ) != 0) {
        // The process id is not specified after a failed spawn, so it is set back to the value
        // that means no server.
        pid_ = -1;
        throw std::runtime_error("cannot start " + script);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(portFile_);
        if (in >> port_ && port_ > 0) {
            return;
        }
        int status = 0;
        // With WNOHANG the call returns 0 at once while the server runs. When it returns the id,
        // the process has been collected, and the id must be dropped because the system may give
        // it to another process.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("test server " + script + " ended at start-up");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A constructor that throws gets no destructor call, so the server and port file must be
    // cleared away here.
    Stop();
    throw std::runtime_error("test server " + script + " did not come up");
}

LocalServer::~LocalServer() {
    Stop();
}

// May be called again: the id is -1 after the first call. Waiting after the kill collects the
// process so that no zombie stays. The removal uses an error code because it also runs in the
// destructor, which must not throw.
void LocalServer::Stop() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    std::error_code ec;
    std::filesystem::remove(portFile_, ec);
}

std::string FtpServerScript() {
    return std::string(TARVELO_SOURCE_DIR) + "/tests/delivery/ftp_test_server.py";
}

std::string SmtpServerScript() {
    return std::string(TARVELO_SOURCE_DIR) + "/tests/delivery/smtp_test_server.py";
}

int UnusedLocalPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the system to pick a free port, and getsockname then tells which one. The result
    // is 0 if either call fails.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
        port = ntohs(addr.sin_port);
    }
    close(fd);
    return port;
}

}  // namespace tarvelo::test
