// Starts a test server script (FTP, SMTP) on 127.0.0.1 and stops it again.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tarvelo::test {

// Runs `/usr/bin/python3 <script> --port-file <file> <arguments...>`, waits until the script
// has written the port it listens on, and kills the server in the destructor. Throws
// std::runtime_error when the server does not come up within 15 seconds.
class LocalServer {
  public:
    LocalServer(const std::string& script, const std::vector<std::string>& arguments);
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    int port() const { return port_; }
    // Stops the server now (the destructor then does nothing).
    void Stop();

  private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string portFile_;
};

// The test servers that live beside the delivery tests.
std::string FtpServerScript();
std::string SmtpServerScript();

// A port on 127.0.0.1 on which nothing listens (bound once, then released).
int UnusedLocalPort();

}  // namespace tarvelo::test
