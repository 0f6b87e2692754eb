// FileBatch on Linux: the requests of a step go to the kernel through one io_uring submission,
// so a batch of small files costs a few system calls instead of several per file. Anything the
// ring cannot do (no io_uring, an old kernel, a container that forbids it, a request it turns
// down) is done with the plain system call, so the outcome is the same either way.
#include "platform/file_batch.h"

#include <fcntl.h>
#include <liburing.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/posix/open_flags.h"
#include "platform/posix/stat_attributes.h"

namespace tarvelo::platform {

namespace {

constexpr unsigned kRingEntries = 32;
// A result the ring never gave: the request is then made directly.
constexpr int kNotDone = INT_MIN;

// Outcomes that say the ring did not do the work (an operation it lacks, an interrupted
// submission), as opposed to the answer the system call itself would give.
bool RingDeclined(int result) {
    return result == kNotDone || result == -EINVAL || result == -EOPNOTSUPP || result == -EINTR ||
           result == -EAGAIN || result == -ECANCELED;
}

// One ring per thread, set up for its first batch.
class Ring {
  public:
    Ring() {
        io_uring_params params{};
        if (io_uring_queue_init_params(kRingEntries, &ring_, &params) != 0)
            return;
        ready_ = true;
        // Reads from the file's own position need IORING_FEAT_RW_CUR_POS; the three
        // operations need the kernel to know them.
        io_uring_probe* probe = io_uring_get_probe_ring(&ring_);
        const bool known = probe != nullptr && io_uring_opcode_supported(probe, IORING_OP_OPENAT) &&
                           io_uring_opcode_supported(probe, IORING_OP_READ) &&
                           io_uring_opcode_supported(probe, IORING_OP_CLOSE);
        // What an opened file is, and its archive record, where the kernel can tell through
        // the ring (Linux 5.6 and 5.19); else each is asked for directly.
        looksUp_ = probe != nullptr && io_uring_opcode_supported(probe, IORING_OP_STATX) &&
                   io_uring_opcode_supported(probe, IORING_OP_FGETXATTR);
        if (probe != nullptr)
            io_uring_free_probe(probe);
        usable_ = known && (params.features & IORING_FEAT_RW_CUR_POS) != 0;
    }
    ~Ring() {
        if (ready_)
            io_uring_queue_exit(&ring_);
    }
    // Lets go of a ring inherited from the parent process without touching its memory.
    void Forsake() {
        if (ready_)
            ::close(ring_.ring_fd);
        ready_ = usable_ = false;
    }
    Ring(const Ring&) = delete;
    Ring& operator=(const Ring&) = delete;

    bool LooksUp() const { return usable_ && looksUp_; }

    // Runs the `count` requests that `prepare(sqe, i)` describes; results[i] gets each one's
    // result, or kNotDone for those the ring did not take.
    template <class Prepare>
    void Run(size_t count, Prepare prepare, std::vector<int>& results) {
        results.assign(count, kNotDone);
        for (size_t first = 0; usable_ && first < count; first += kRingEntries) {
            const size_t n = std::min<size_t>(kRingEntries, count - first);
            for (size_t i = first; i < first + n; ++i) {
                io_uring_sqe* sqe = io_uring_get_sqe(&ring_);
                prepare(sqe, i);
                io_uring_sqe_set_data64(sqe, i);
            }
            size_t submitted = 0;
            while (submitted < n) {
                const int r = io_uring_submit(&ring_);
                if (r > 0) {
                    submitted += static_cast<size_t>(r);
                } else if (r != -EINTR && r != -EAGAIN) {
                    // Requests left in the queue would go with a later submission: this ring
                    // is used no more (what it took is still collected below).
                    usable_ = false;
                    break;
                }
            }
            for (size_t got = 0; got < submitted;) {
                io_uring_cqe* cqe = nullptr;
                const int r = io_uring_wait_cqe(&ring_, &cqe);
                if (r == -EINTR)
                    continue;
                if (r != 0) {
                    usable_ = false;  // nothing more can be collected
                    return;
                }
                results[io_uring_cqe_get_data64(cqe)] = cqe->res;
                io_uring_cqe_seen(&ring_, cqe);
                ++got;
            }
        }
    }

  private:
    io_uring ring_{};
    bool ready_ = false;
    bool usable_ = false;
    bool looksUp_ = false;
};

// Counts the forks of this process in the child, so that a thread of a child finds out that the
// ring its memory holds was its parent's.
std::atomic<unsigned> forkGeneration{0};
void CountFork() {
    forkGeneration.fetch_add(1, std::memory_order_relaxed);
}

Ring& ThreadRing() {
    static std::once_flag watching;
    std::call_once(watching, [] { pthread_atfork(nullptr, nullptr, CountFork); });
    static thread_local std::optional<Ring> ring;
    static thread_local unsigned generation = 0;
    const unsigned now = forkGeneration.load(std::memory_order_relaxed);
    if (ring && generation != now) {
        // The parent's ring: its memory is not the child's to use. Its descriptor goes; the
        // rest is left as it is, the parent's own.
        ring->Forsake();
        ring.reset();
    }
    if (!ring) {
        ring.emplace();
        generation = now;
    }
    return *ring;
}

// The descriptor number from which a batch counts as too close to the limit of open files: a
// quarter of the limit, at most 64, is left to everything else.
int DescriptorCeiling() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur > static_cast<rlim_t>(INT_MAX)) {
        return INT_MAX;
    }
    const int soft = static_cast<int>(limit.rlim_cur);
    return soft - std::min(64, soft / 4);
}

bool CanOpen(const FileBatch::OpenItem& item) {
    return item.folder != nullptr && item.folder->IsOpen() && item.name != nullptr &&
           item.name[0] != '\0' && std::strchr(item.name, '/') == nullptr;
}

}  // namespace

size_t FileBatch::FreeDescriptors() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    if (limit.rlim_cur == RLIM_INFINITY)
        return SIZE_MAX;
    // The system hands out the lowest free number: about how many are in use.
    const int probe = ::open("/", O_PATH | O_CLOEXEC);
    if (probe < 0)
        return 0;
    ::close(probe);
    return limit.rlim_cur > static_cast<rlim_t>(probe)
               ? static_cast<size_t>(limit.rlim_cur) - static_cast<size_t>(probe)
               : 0;
}

namespace {

// Asks the ring, for every open descriptor, what FileHandle::Adopt and OpenFileArchiveBit would
// ask the system one call at a time: each file's kind and state (mode 0: not known, Adopt asks)
// and its archive attribute (-1: not read).
std::vector<FileHandle::OpenedState> LookUpOpened(const std::vector<int>& descriptors,
                                                  std::span<const FileBatch::OpenItem> items) {
    const size_t n = descriptors.size();
    std::vector<FileHandle::OpenedState> found(n);
    Ring& ring = ThreadRing();
    if (!ring.LooksUp())
        return found;
    std::vector<struct statx> stats(n);
    std::vector<std::array<char, posix::kArchiveRecordRoom>> records(n);
    // Requests 0..n-1 look at the files, n..2n-1 read their archive records.
    std::vector<int> results;
    ring.Run(
        2 * n,
        [&](io_uring_sqe* sqe, size_t i) {
            const size_t k = i % n;
            if (descriptors[k] < 0 || (i >= n && !items[k].readArchiveBit)) {
                io_uring_prep_nop(sqe);
            } else if (i < n) {
                io_uring_prep_statx(sqe, descriptors[k], "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT,
                                    STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_INO,
                                    &stats[k]);
            } else {
                io_uring_prep_fgetxattr(sqe, descriptors[k], posix::ArchiveRecordName(),
                                        records[k].data(), posix::kArchiveRecordRoom);
            }
        },
        results);
    for (size_t k = 0; k < n; ++k) {
        if (descriptors[k] < 0 || results[k] != 0)
            continue;
        const struct statx& sx = stats[k];
        FileHandle::OpenedState& state = found[k];
        state.size = sx.stx_size;
        state.mtime = sx.stx_mtime.tv_sec;
        state.mtimeNs = sx.stx_mtime.tv_nsec;
        state.mode = sx.stx_mode;
        state.inode = sx.stx_ino;
        state.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
        const int record = results[n + k];
        if (!items[k].readArchiveBit || RingDeclined(record))
            continue;
        struct stat st {};
        st.st_size = static_cast<off_t>(state.size);
        st.st_mtim.tv_sec = static_cast<time_t>(state.mtime);
        st.st_mtim.tv_nsec = static_cast<long>(state.mtimeNs);
        state.archiveBit = posix::ArchiveBitFromRecord(records[k].data(), record, st) ? 1 : 0;
    }
    return found;
}

}  // namespace

void FileBatch::OpenForReading(std::span<OpenItem> items) {
    const int flags = posix::OpenFlags(FileHandle::Mode::Read);
    std::vector<int> results;
    ThreadRing().Run(
        items.size(),
        [&](io_uring_sqe* sqe, size_t i) {
            const OpenItem& item = items[i];
            if (CanOpen(item))
                io_uring_prep_openat(sqe, item.folder->Descriptor(), item.name, flags, 0666);
            else
                io_uring_prep_nop(sqe);  // answered below, as OpenIn would
        },
        results);
    std::vector<int> descriptors(items.size(), -1);
    std::vector<int> openErrors(items.size(), EINVAL);
    for (size_t i = 0; i < items.size(); ++i) {
        OpenItem& item = items[i];
        item.file->Close();
        if (!CanOpen(item))
            continue;
        int fd = results[i];
        if (RingDeclined(fd)) {
            do {
                fd = ::openat(item.folder->Descriptor(), item.name, flags, 0666);
            } while (fd < 0 && errno == EINTR);
            if (fd < 0 && errno == EWOULDBLOCK)
                fd = posix::OpenReadingAfterLeaseBreak(item.folder->Descriptor(), item.name);
        } else if (fd < 0) {
            errno = -fd;
            fd = -1;
        }
        descriptors[i] = fd;
        openErrors[i] = fd < 0 ? errno : 0;
    }
    const std::vector<FileHandle::OpenedState> found = LookUpOpened(descriptors, items);
    for (size_t i = 0; i < items.size(); ++i) {
        OpenItem& item = items[i];
        if (descriptors[i] < 0) {
            item.opened = false;
            item.error = openErrors[i];
            continue;
        }
        const FileHandle::OpenedState& state = found[i];
        item.opened = item.file->Adopt(descriptors[i], FileHandle::Mode::Read,
                                       state.mode != 0 ? &state : nullptr);
        item.error = item.opened ? 0 : errno;
    }
    // The system hands out the lowest free descriptor, so a high one means the process is near
    // its limit of open files. Then the batch keeps nothing open: opening one file at a time,
    // and whatever else the process opens meanwhile, must still find room.
    const int ceiling = DescriptorCeiling();
    if (std::any_of(items.begin(), items.end(), [&](const OpenItem& item) {
            return item.opened && item.file->Descriptor() >= ceiling;
        })) {
        for (OpenItem& item : items) {
            if (!item.opened)
                continue;
            item.file->Close();
            item.opened = false;
            item.error = EMFILE;
        }
    }
}

void FileBatch::Read(std::span<ReadItem> items) {
    std::vector<int> results;
    ThreadRing().Run(
        items.size(),
        [&](io_uring_sqe* sqe, size_t i) {
            const ReadItem& item = items[i];
            // Offset -1: from the file's position, which the read moves on.
            io_uring_prep_read(sqe, item.file->Descriptor(), item.data,
                               static_cast<unsigned>(std::min<size_t>(item.size, INT_MAX)),
                               static_cast<uint64_t>(-1));
        },
        results);
    for (size_t i = 0; i < items.size(); ++i) {
        ReadItem& item = items[i];
        if (RingDeclined(results[i])) {
            item.result = item.file->Read(item.data, item.size);
            item.error = item.result < 0 ? errno : 0;
        } else if (results[i] < 0) {
            item.result = -1;
            item.error = -results[i];
        } else {
            item.result = results[i];
            item.error = 0;
        }
    }
}

void FileBatch::Close(std::span<FileHandle* const> files) {
    std::vector<int> descriptors;
    descriptors.reserve(files.size());
    for (FileHandle* file : files) {
        if (file->fd_ >= 0)
            descriptors.push_back(file->fd_);
        file->fd_ = -1;
    }
    std::vector<int> results;
    ThreadRing().Run(
        descriptors.size(),
        [&](io_uring_sqe* sqe, size_t i) { io_uring_prep_close(sqe, descriptors[i]); }, results);
    for (size_t i = 0; i < descriptors.size(); ++i) {
        // Only a request the ring never took leaves the descriptor open: after any result the
        // number may already belong to a file another thread opened.
        if (results[i] == kNotDone)
            ::close(descriptors[i]);
    }
}

}  // namespace tarvelo::platform
