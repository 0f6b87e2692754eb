// FileBatch: many files opened, read and closed at once answer exactly as FileHandle does one by
// one, through the kernel's ring and where the system forbids the ring (as some containers do).
#include <linux/filter.h>
#include <linux/io_uring.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_batch.h"
#include "platform/platform.h"
#include "support/test_support.h"

namespace tarvelo::platform {
namespace {

using test::TempDirTest;
using test::WriteFile;

class FileBatchTest : public TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        WriteFile(tmp / "dir/empty", "");
        WriteFile(tmp / "dir/a b ü.txt", "a few words");
        WriteFile(tmp / "dir/long.bin", test::RandomBytes(200000, 7));
        ASSERT_EQ(0, mkfifo((tmp / "dir/pipe").c_str(), 0600));
        ASSERT_EQ(0, mkdir((tmp / "dir/sub").c_str(), 0700));
        // Archive attributes of both kinds: cleared by a backup, and set again by a change since.
        ASSERT_TRUE(ClearArchiveAttribute(tmp / "dir/a b ü.txt"));
        ASSERT_TRUE(ClearArchiveAttribute(tmp / "dir/long.bin"));
        WriteFile(tmp / "dir/long.bin", test::RandomBytes(200001, 8));
    }
};

// Open descriptors, those of io_uring rings (`rings`) apart from the rest; -1 when none is left
// to look with.
int OpenDescriptors(bool rings = false) {
    const std::vector<std::string> targets = test::OpenDescriptorTargets();
    if (targets.empty())
        return -1;
    return static_cast<int>(std::count_if(targets.begin(), targets.end(), [&](const auto& t) {
        return (t.find("io_uring") != std::string::npos) == rings;
    }));
}

bool RingsOffered() {
    io_uring_params params{};
    const int fd = static_cast<int>(syscall(__NR_io_uring_setup, 2, &params));
    if (fd >= 0)
        close(fd);
    return fd >= 0;
}

// Opens, reads and closes the test folder's files in one batch each; "" when every answer is
// what FileHandle gives one file at a time, else what differed.
std::string CheckBatch(const std::string& folderPath) {
    std::ostringstream wrong;
    const int descriptorsBefore = OpenDescriptors();
    FolderHandle folder;
    if (!folder.Open(folderPath))
        return "folder not opened";
    struct Case {
        const char* name;
        int error;  // 0: opens
    };
    const Case cases[] = {
        {"empty", 0},    {"a b ü.txt", 0},    {"long.bin", 0},          {"pipe", EINVAL},
        {"sub", EISDIR}, {"missing", ENOENT}, {"../dir/empty", EINVAL}, {"", EINVAL}};
    const size_t count = std::size(cases);
    std::vector<FileHandle> files(count);
    std::vector<FileBatch::OpenItem> opens(count);
    for (size_t i = 0; i < count; ++i) {
        opens[i].folder = &folder;
        opens[i].name = cases[i].name;
        opens[i].file = &files[i];
        opens[i].readArchiveBit = i % 4 != 3;  // and some without
    }
    FileBatch::OpenForReading(opens);

    std::vector<std::string> buffers;
    std::vector<FileBatch::ReadItem> reads;
    buffers.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const bool shouldOpen = cases[i].error == 0;
        if (opens[i].opened != shouldOpen || files[i].IsOpen() != shouldOpen ||
            opens[i].error != cases[i].error) {
            wrong << cases[i].name << ": opened " << opens[i].opened << " error "
                  << std::strerror(opens[i].error) << "; ";
        }
        if (!opens[i].opened)
            continue;
        struct stat st;
        stat((folderPath + "/" + cases[i].name).c_str(), &st);
        if (files[i].Opened().size != static_cast<uint64_t>(st.st_size) ||
            files[i].Opened().mtime != st.st_mtim.tv_sec ||
            files[i].Opened().mtimeNs != st.st_mtim.tv_nsec ||
            files[i].Opened().mode != static_cast<uint32_t>(st.st_mode)) {
            wrong << cases[i].name << ": not the state of the open file; ";
        }
        const bool archiveBit = IsArchiveAttributeSet(folderPath + "/" + cases[i].name);
        if (OpenFileArchiveBit(files[i]) != archiveBit)
            wrong << cases[i].name << ": archive attribute not " << archiveBit << "; ";
        // One byte more than the file holds, as the compressing workers ask.
        buffers.emplace_back(static_cast<size_t>(st.st_size) + 1, '\0');
        FileBatch::ReadItem read;
        read.file = &files[i];
        read.data = buffers.back().data();
        read.size = buffers.back().size();
        reads.push_back(read);
    }
    FileBatch::Read(reads);
    for (size_t r = 0, i = 0; i < count; ++i) {
        if (!opens[i].opened)
            continue;
        const std::string expected = test::ReadFile(folderPath + "/" + cases[i].name);
        if (reads[r].result != static_cast<int64_t>(expected.size()) ||
            buffers[r].compare(0, expected.size(), expected) != 0) {
            wrong << cases[i].name << ": read " << reads[r].result << " bytes, not its "
                  << expected.size() << "; ";
        }
        ++r;
    }
    // The reads moved the files' positions: each is at its end now.
    FileBatch::Read(reads);
    for (const auto& read : reads) {
        if (read.result != 0)
            wrong << "a second read gave " << read.result << " instead of the end; ";
    }

    std::vector<FileHandle*> toClose;
    for (auto& file : files)
        toClose.push_back(&file);
    FileBatch::Close(toClose);
    for (size_t i = 0; i < count; ++i) {
        if (files[i].IsOpen())
            wrong << cases[i].name << ": still open; ";
    }
    folder.Close();
    if (OpenDescriptors() != descriptorsBefore)
        wrong << "descriptors left open: " << OpenDescriptors() - descriptorsBefore << "; ";
    return wrong.str();
}

TEST_F(FileBatchTest, OpensReadsAndClosesAsOneFileAtATime) {
    // Twice: a thread's second batch uses the ring its first one set up.
    EXPECT_EQ(CheckBatch(tmp / "dir"), "");
    EXPECT_EQ(CheckBatch(tmp / "dir"), "");
    // Where the system offers rings, the batches went through one; a thread's ring goes with it.
    const int rings = OpenDescriptors(true);
    if (RingsOffered()) {
        EXPECT_GE(rings, 1);
    }
    std::string onAnotherThread;
    std::thread([&] { onAnotherThread = CheckBatch(tmp / "dir"); }).join();
    EXPECT_EQ(onAnotherThread, "");
    EXPECT_EQ(OpenDescriptors(true), rings);
}

// Runs `check` in a forked child on the calling thread; its answer ("" when all was right), or
// what went wrong with the child itself.
std::string InChild(const std::function<std::string()>& check) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child < 0)
        return "no fork";
    if (child == 0) {
        close(pipeFds[0]);
        const std::string result = check() + "#";
        [[maybe_unused]] ssize_t n = write(pipeFds[1], result.data(), result.size());
        _exit(0);
    }
    close(pipeFds[1]);
    std::string result;
    char text[512];
    for (ssize_t n; (n = read(pipeFds[0], text, sizeof text)) > 0;)
        result.append(text, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child ended with status " + std::to_string(status) + "; " + result;
    if (result.empty() || result.back() != '#')
        return "child's answer cut short: " + result;
    result.pop_back();
    return result;
}

// Where io_uring is forbidden (a seccomp filter that refuses io_uring_setup, as container
// runtimes install), every request is made with its plain system call.
TEST_F(FileBatchTest, SameAnswersWhereTheRingIsForbidden) {
    EXPECT_EQ(InChild([&]() -> std::string {
                  sock_filter filter[] = {
                      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
                      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_io_uring_setup, 0, 1),
                      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
                      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
                  };
                  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
                  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
                      prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
                      return "filter not installed";
                  }
                  if (syscall(__NR_io_uring_setup, 4, nullptr) != -1 || errno != EPERM)
                      return "io_uring_setup still allowed";
                  // A thread of its own, which has set up no ring yet.
                  std::string result;
                  std::thread([&] { result = CheckBatch(tmp / "dir"); }).join();
                  return result;
              }),
              "");
}

// A child process forked by a thread that has a ring (its parent's, whose memory the child does
// not have) gets one of its own for its batches.
TEST_F(FileBatchTest, AForkedChildBatchesWithARingOfItsOwn) {
    ASSERT_EQ(CheckBatch(tmp / "dir"), "");
    EXPECT_EQ(InChild([&] { return CheckBatch(tmp / "dir"); }), "");
    // The parent's ring still serves it.
    EXPECT_EQ(CheckBatch(tmp / "dir"), "");
}

// Near the limit of open files a batch keeps nothing open, so that files opened one at a time
// still find room.
TEST_F(FileBatchTest, NearTheOpenFileLimitNothingStaysOpen) {
    for (int i = 0; i < 16; ++i)
        WriteFile(tmp / ("many/f" + std::to_string(i)), "x");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int code = 0;
        std::thread([&] {
            FolderHandle folder;
            folder.Open(tmp / "many");
            const int before = OpenDescriptors();
            if (FileBatch::FreeDescriptors() < 1000) {
                code = 10;  // the test needs the usual limit to start with
                return;
            }
            rlimit limit{};
            getrlimit(RLIMIT_NOFILE, &limit);
            // Fewer free than the batch has files.
            limit.rlim_cur = static_cast<rlim_t>(before + 12);
            setrlimit(RLIMIT_NOFILE, &limit);
            if (FileBatch::FreeDescriptors() >= 16) {
                code = 11;
                return;
            }
            std::vector<std::string> names;
            for (int i = 0; i < 16; ++i)
                names.push_back("f" + std::to_string(i));
            std::vector<FileHandle> files(16);
            std::vector<FileBatch::OpenItem> opens(16);
            for (size_t i = 0; i < 16; ++i) {
                opens[i].folder = &folder;
                opens[i].name = names[i].c_str();
                opens[i].file = &files[i];
            }
            FileBatch::OpenForReading(opens);
            for (size_t i = 0; i < 16; ++i) {
                if (opens[i].opened || files[i].IsOpen() || opens[i].error != EMFILE)
                    code = 20;
            }
            if (OpenDescriptors() != before)
                code = 30;
        }).join();
        _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace tarvelo::platform
