// CurlFtpClient against a real FTP server on 127.0.0.1.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <thread>

#include "delivery/curl_ftp_client.h"
#include "support/local_server.h"
#include "support/test_support.h"

namespace tarvelo::delivery {
namespace {

using test::LocalServer;

// Everything the client reported, in order, with a tag per event kind.
struct Recorder {
    // Guards lines alone. The two byte counters are atomics, so the abort test can poll lastWork
    // without taking this lock.
    std::mutex mutex;
    std::vector<std::string> lines;
    // A byte count is not negative, so the starting values -2 and -1 mean that no event has come
    // yet. For the empty file workBegin has to go from -2 to 0, which proves that the event was
    // sent.
    std::atomic<int64_t> workBegin = -2;
    std::atomic<int64_t> lastWork = -1;  // watched by another thread in the abort test

    // The callbacks hold a pointer to this Recorder, not a copy, so what the client reports later
    // shows up in the same members the test reads.
    FtpClientEvents Events() {
        FtpClientEvents e;
        e.status = [this](const std::string& t) { Add("status: " + t); };
        e.bannerBeforeLogin = [this](const std::string& t) { Add("before: " + t); };
        e.bannerAfterLogin = [this](const std::string& t) { Add("after: " + t); };
        e.workBegin = [this](int64_t n) { workBegin = n; };
        e.work = [this](int64_t n) { lastWork = n; };
        return e;
    }
    void Add(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    }
    // Joins the lines under the lock and ends each with a newline, so a text searched for cannot
    // match across two events by accident. The mutex is not recursive: Add must not be called from
    // in here.
    std::string All() {
        std::lock_guard<std::mutex> lock(mutex);
        std::string all;
        for (const auto& l : lines) {
            all += l + "\n";
        }
        return all;
    }
};

class CurlFtpClientTest : public test::TempDirTest {
  protected:
    // Creates the served folder before the server starts, and sets events and timeouts before a
    // test connects. The entries of extra go after the basic arguments. Five seconds per timeout
    // keep a hanging transfer from blocking the test run for long.
    void StartServer(const std::vector<std::string>& extra = {}) {
        std::filesystem::create_directories(tmp / "root/backups");
        std::vector<std::string> args = {"--root", tmp / "root", "--user",
                                         "backup", "--password", "s3cret-pw"};
        args.insert(args.end(), extra.begin(), extra.end());
        server = std::make_unique<LocalServer>(test::FtpServerScript(), args);
        client.SetEvents(recorder.Events());
        TransferTimeouts timeouts;
        timeouts.connectSeconds = 5;
        timeouts.responseSeconds = 5;
        timeouts.stallSeconds = 5;
        client.SetTimeouts(timeouts);
    }
    // Reads the port of the running server, so StartServer has to come first; before that the
    // pointer is null. The default password matches the one StartServer hands to the server.
    FtpLogin Login(const std::string& password = "s3cret-pw") {
        return FtpLogin{"127.0.0.1", server->port(), "backup", password};
    }

    // Declared before the client and therefore destroyed after it, so the server is still running
    // while the client is torn down.
    std::unique_ptr<LocalServer> server;
    CurlFtpClient client;
    Recorder recorder;
};

// The sizes cover an empty file, a single byte and 3145735 bytes, which do not end on a round
// block. The second name holds a space, # and %, characters that would change the meaning of a URL
// if they went into it unescaped.
TEST_F(CurlFtpClientTest, StoresFilesInTheFolderAndReportsBannersAndProgress) {
    StartServer();
    std::string error;
    ASSERT_TRUE(client.Connect(Login(), error)) << error;
    EXPECT_TRUE(client.Connected());
    ASSERT_TRUE(client.ChangeDir("backups", error)) << error;

    const std::vector<std::pair<std::string, size_t>> files = {
        {"one.zip", 0}, {"two words #1%.zip", 1}, {"three.zip", 3 * 1024 * 1024 + 7}};
    for (const auto& [name, size] : files) {
        std::string content = test::RandomBytes(size, static_cast<uint32_t>(size));
        test::WriteFile(tmp / ("local/" + name), content);
        ASSERT_TRUE(client.Put(tmp / ("local/" + name), name, error)) << name << ": " << error;
        EXPECT_EQ(recorder.workBegin.load(), static_cast<int64_t>(size));
        // An empty file has no bytes to report, so no work event is demanded for it. For the
        // others the last report must equal the full size, not merely come close.
        if (size > 0) {
            EXPECT_EQ(recorder.lastWork.load(), static_cast<int64_t>(size));
        }
        EXPECT_EQ(test::ReadFile(tmp / ("root/backups/" + name)), content) << name;
    }
    // Storing again replaces the file rather than appending to it.
    test::WriteFile(tmp / "local/one.zip", "new");
    ASSERT_TRUE(client.Put(tmp / "local/one.zip", "one.zip", error)) << error;
    EXPECT_EQ(test::ReadFile(tmp / "root/backups/one.zip"), "new");

    client.Disconnect();
    EXPECT_FALSE(client.Connected());
    std::string log = recorder.All();
    EXPECT_NE(log.find("before: 220 Tarvelo test FTP server ready."), std::string::npos) << log;
    EXPECT_NE(log.find("after: 230 "), std::string::npos) << log;
    EXPECT_NE(log.find("status: Connected."), std::string::npos) << log;
    EXPECT_NE(log.find("status: Disconnected."), std::string::npos) << log;
    // The whole recorded dialogue is searched, so a password that slips into a status line or a
    // banner would fail the test.
    EXPECT_EQ(log.find("s3cret-pw"), std::string::npos) << log;
}

TEST_F(CurlFtpClientTest, RefusedLoginFailsWithoutShowingThePassword) {
    StartServer();
    std::string error;
    EXPECT_FALSE(client.Connect(Login("wrong-pass-123"), error));
    EXPECT_FALSE(client.Connected());
    EXPECT_FALSE(error.empty());
    std::string log = recorder.All();
    // The refusal reaches the log through the same event as a successful login reply, with code
    // 530 in place of 230.
    EXPECT_NE(log.find("after: 530"), std::string::npos) << log;
    EXPECT_EQ(log.find("wrong-pass-123"), std::string::npos) << log;
    EXPECT_EQ(error.find("wrong-pass-123"), std::string::npos) << error;
}

TEST_F(CurlFtpClientTest, ChangeDirAcceptsOnlyExistingFolders) {
    StartServer();
    std::string error;
    // A refused CWD may cost the connection, so every case starts afresh.
    for (const std::string folder : {"missing", "backups\r\nDELE x"}) {
        // The second pass connects without a Disconnect before it, so Connect must work whatever
        // state the refused folder left behind.
        ASSERT_TRUE(client.Connect(Login(), error)) << error;
        // The plain name is refused by the server with a 550 reply. The other one holds a line
        // break: sent as it is, it would end the CWD command and start a DELE command on the
        // control connection.
        EXPECT_FALSE(client.ChangeDir(folder, error)) << folder;
    }
    ASSERT_TRUE(client.Connect(Login(), error)) << error;
    // A leading slash starts from the root the server offers, so this is the same folder as
    // "backups" right after login.
    EXPECT_TRUE(client.ChangeDir("/backups", error)) << error;
    std::string log = recorder.All();
    EXPECT_NE(log.find("status: CWD failed: 550"), std::string::npos) << log;
}

// The upload is 4194304 bytes long and the server is told to cut it after 100000, so the break
// falls well inside the data. The old archive may be replaced only by a complete upload, which is
// why the bytes must not go straight to the final name.
TEST_F(CurlFtpClientTest, TransferCutOffMidFileLeavesTheOldFileAndNoPartialOne) {
    StartServer({"--drop-stores", "1", "--drop-after", "100000"});
    // The archive an earlier run left on the server.
    test::WriteFile(tmp / "root/backups/big.zip", "the archive of yesterday");
    std::string error;
    ASSERT_TRUE(client.Connect(Login(), error)) << error;
    ASSERT_TRUE(client.ChangeDir("backups", error)) << error;
    const std::string bytes = test::RandomBytes(4 * 1024 * 1024, 5);
    test::WriteFile(tmp / "big.zip", bytes);
    EXPECT_FALSE(client.Put(tmp / "big.zip", "big.zip", error));
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(test::ReadFile(tmp / "root/backups/big.zip"), "the archive of yesterday");
    // The partial file goes with the next connection (the server drops only the first upload).
    ASSERT_TRUE(client.Connect(Login(), error)) << error;
    // The current folder belongs to the FTP session, so it has to be chosen again after a
    // reconnect. Without it RemovePartial and Put would work in the login folder.
    ASSERT_TRUE(client.ChangeDir("backups", error)) << error;
    client.RemovePartial("big.zip");
    EXPECT_FALSE(std::filesystem::exists(tmp / "root/backups/" + PartialName("big.zip")));
    EXPECT_TRUE(client.Put(tmp / "big.zip", "big.zip", error)) << error;
    // Compared inside EXPECT_TRUE so that a mismatch does not print two blocks of 4 MiB.
    EXPECT_TRUE(test::ReadFile(tmp / "root/backups/big.zip") == bytes);
    std::vector<std::string> names;
    // Listing the folder also finds leftovers under a name other than the one PartialName gives.
    for (const auto& f : std::filesystem::directory_iterator(tmp / "root/backups")) {
        names.push_back(f.path().filename());
    }
    EXPECT_EQ(names, std::vector<std::string>{"big.zip"});
}

TEST_F(CurlFtpClientTest, AbortFromAnotherThreadEndsAPutInProgress) {
    StartServer();
    std::string error;
    ASSERT_TRUE(client.Connect(Login(), error)) << error;
    ASSERT_TRUE(client.ChangeDir("backups", error)) << error;
    // A pipe that never ends stands in for a very large file.
    std::signal(SIGPIPE, SIG_IGN);  // the writer below outlives the reader
    std::string fifo = tmp / "endless";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe for writing blocks until someone opens it for reading, here the client inside
    // Put. On the main thread the fopen would wait forever, because Put would not be reached.
    std::thread writer([&] {
        FILE* f = std::fopen(fifo.c_str(), "wb");
        std::string block(65536, 'x');
        // The loop ends on a short write. With SIGPIPE ignored, writing to a pipe without a reader
        // returns an error instead of killing the test process.
        while (f != nullptr && std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
        }
        if (f != nullptr) {
            std::fclose(f);
        }
    });
    // Waits until 200000 bytes are reported, so the abort hits a transfer in progress and not the
    // connection phase. The counter starts at -1, so the loop cannot pass before the upload has
    // begun.
    std::thread aborter([&] {
        while (recorder.lastWork < 200000) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        client.Abort();
    });
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.Put(fifo, "endless.zip", error));
    // The source has no end, so Put can return early only through the abort or an error. The limit
    // proves that it does not wait for more data.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    aborter.join();
    writer.join();  // ends on the broken pipe once the client has closed its end
    // Nothing is left behind: neither the final name nor the partial file.
    EXPECT_FALSE(std::filesystem::exists(tmp / "root/backups/endless.zip"));
    EXPECT_FALSE(std::filesystem::exists(tmp / "root/backups/" + PartialName("endless.zip")));
    // The abort holds until it is reset: a Stop just before a connect is not lost.
    EXPECT_FALSE(client.Connect(Login(), error));
    // The same login that was just refused works after the reset, so the failure came from the
    // pending abort and not from the server.
    client.ResetAbort();
    EXPECT_TRUE(client.Connect(Login(), error)) << error;
}

// A server that stops answering once it holds the whole file (before its reply to the data, or
// when asked to rename) would hold the Put for minutes whatever the time-outs say; an Abort
// from another thread ends it at once, and the old file stays as it was.
TEST_F(CurlFtpClientTest, AbortEndsTheWaitForAServerThatStoppedAnswering) {
    for (const char* mode : {"--stall-after-data", "--stall-on-rename"}) {
        SCOPED_TRACE(mode);
        const std::string stalls = tmp / (std::string("stalls") + mode);
        StartServer({mode, "--stall-file", stalls});
        TransferTimeouts patient;
        patient.responseSeconds = 120;
        patient.stallSeconds = 120;
        client.SetTimeouts(patient);
        client.ResetAbort();
        test::WriteFile(tmp / "root/backups/file.zip", "the archive of yesterday");
        test::WriteFile(tmp / "file.zip", test::RandomBytes(100000, 21));
        std::string error;
        ASSERT_TRUE(client.Connect(Login(), error)) << error;
        ASSERT_TRUE(client.ChangeDir("backups", error)) << error;
        std::atomic<bool> stalled{false};
        std::chrono::steady_clock::time_point abortedAt;
        std::thread aborter([&] {
            // The server writes this file once it holds the data and has stopped answering.
            stalled = test::WaitUntil([&] { return std::filesystem::exists(stalls); });
            abortedAt = std::chrono::steady_clock::now();
            client.Abort();
        });
        EXPECT_FALSE(client.Put(tmp / "file.zip", "file.zip", error));
        client.Disconnect();  // nothing more is said to a server that stopped answering
        const auto returned = std::chrono::steady_clock::now();
        aborter.join();
        ASSERT_TRUE(stalled);
        EXPECT_LT(returned - abortedAt, std::chrono::seconds(10));
        EXPECT_EQ(test::ReadFile(tmp / "root/backups/file.zip"), "the archive of yesterday");
    }
}

TEST_F(CurlFtpClientTest, UntrustedTlsFailsAndPlainFtpOnlyWhenTlsIsOff) {
    StartServer({"--tls"});
    std::string error;
    // A self-signed certificate: no login in plain text behind the user's back.
    EXPECT_FALSE(client.Connect(Login(), error));
    EXPECT_FALSE(client.Connected());
    EXPECT_NE(error.find("TLS with 127.0.0.1 failed"), std::string::npos) << error;
    std::string log = recorder.All();
    EXPECT_NE(log.find("status: [Error] TLS with 127.0.0.1 failed"), std::string::npos) << log;
    EXPECT_NE(log.find("FTPUseTLS=False"), std::string::npos) << log;
    EXPECT_EQ(log.find("after: 230"), std::string::npos) << log;  // never logged in

    FtpLogin plain = Login();
    // Changes this one login, not the client: the same client and the same server now accept a
    // connection without TLS.
    plain.useTls = false;
    ASSERT_TRUE(client.Connect(plain, error)) << error << recorder.All();
    ASSERT_TRUE(client.ChangeDir("backups", error)) << error;
    test::WriteFile(tmp / "t.zip", "tls test");
    ASSERT_TRUE(client.Put(tmp / "t.zip", "t.zip", error)) << error;
    EXPECT_EQ(test::ReadFile(tmp / "root/backups/t.zip"), "tls test");
    EXPECT_EQ(recorder.All().find("s3cret-pw"), std::string::npos);
}

// StartServer is not used here, so the test sets events and timeouts itself and builds the login
// by hand; Login would read the port of a server that was not started.
TEST_F(CurlFtpClientTest, SilentOrMissingServerFailsWithinTheConnectTimeout) {
    std::filesystem::create_directories(tmp / "root");
    LocalServer silent(test::FtpServerScript(), {"--silent"});
    TransferTimeouts timeouts;
    timeouts.connectSeconds = 2;
    timeouts.responseSeconds = 2;
    client.SetTimeouts(timeouts);
    client.SetEvents(recorder.Events());
    // One port has a server told to stay silent, the other has no listener. Waiting 2 seconds to
    // connect and 2 for a reply makes 4, so the limit of 8 leaves room for a slow machine.
    for (int port : {silent.port(), test::UnusedLocalPort()}) {
        std::string error;
        auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(client.Connect(FtpLogin{"127.0.0.1", port, "u", "p"}, error)) << port;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
        EXPECT_FALSE(client.Connected());
    }
}

}  // namespace
}  // namespace tarvelo::delivery
