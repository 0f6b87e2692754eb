// The peer-tool checks and the child-process runner of the ZIP tests.
#include "zip_peer_check.h"

#include <sys/wait.h>
#include <unistd.h>

#include "support/test_support.h"

namespace tarvelo::test {

namespace {

// Puts an archive through several independent tools and gathers their verdicts in one PeerReport;
// separately, runs a callback in a forked process and turns the way it ended into one number. The
// script below is handed to Python with -c: a failed assert makes it exit with an error, and on
// success its output becomes the report's names.
const char* kPythonCheck = R"PY(
import os, sys, zipfile, zlib
archive, root = sys.argv[1], os.fsencode(sys.argv[2])
pwd = sys.argv[3].encode() if len(sys.argv) > 3 and sys.argv[3] else None
names = []
with zipfile.ZipFile(archive) as z:
    for info in z.infolist():
        # zipfile decodes a name without the UTF-8 flag as CP437: back to the stored bytes.
        raw = info.filename.encode("utf-8" if info.flag_bits & 0x800 else "cp437")
        names.append(raw)
        path = os.path.join(root, raw)
        if info.is_dir():
            assert os.path.isdir(path), "not a folder: %r" % raw
            continue
        with open(path, "rb") as f:
            source = f.read()
        data = z.read(info, pwd=pwd)
        assert data == source, "bytes differ: %r" % raw
        assert info.file_size == len(source), "size differs: %r" % raw
        assert info.CRC == zlib.crc32(source), "CRC differs: %r" % raw
sys.stdout.buffer.write(b"\n".join(sorted(names)) + (b"\n" if names else b""))
)PY";

}  // namespace

// A failure doesn't stop the later tools, so details can hold several; names stays empty when the
// Python check fails.
PeerReport CheckWithPeers(const std::string& archive, const std::string& sourceRoot,
                          const std::string& password) {
    PeerReport report;
    auto fail = [&](const std::string& tool, const CommandResult& r) {
        report.ok = false;
        report.details +=
            tool + " failed (" + std::to_string(r.exitCode) + "):\n" + r.output + "\n";
    };
    std::string q = ShellQuote(archive);
    std::string pw = password.empty() ? "" : " -P " + ShellQuote(password);
    auto unzip = RunShell("unzip -t -qq" + pw + " " + q);
    if (unzip.exitCode != 0)
        fail("unzip -t", unzip);
    std::string seven = SevenZipProgram();
    if (!seven.empty()) {
        // With -p- 7-Zip has a password even when none was given, so it doesn't stop to ask for
        // one.
        std::string p7 = password.empty() ? " -p-" : " -p" + ShellQuote(password);
        auto r = RunShell(seven + " t -bd" + p7 + " " + q);
        if (r.exitCode != 0)
            fail(seven + " t", r);
    }
    auto tar = RunShell("bsdtar -tf " + q + " >/dev/null");
    if (tar.exitCode != 0)
        fail("bsdtar -tf", tar);
    auto py = RunShell(SystemPython() + " -c " + ShellQuote(kPythonCheck) + " " + q + " " +
                       ShellQuote(sourceRoot) + " " + ShellQuote(password));
    if (py.exitCode != 0) {
        fail("python zipfile", py);
    } else {
        report.names = py.output;
    }
    return report;
}

int RunInChild(const std::function<int()>& body) {
    // Output still buffered would be copied into the child and could then be written twice.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int code = 99;
        try {
            code = body();
        } catch (...) {
            // An exception must not leave this branch, or the child would go on running the
            // caller's code.
            code = 98;
        }
        // Skips static destructors and exit handlers set up by the parent. Just the low 8 bits of
        // code survive, so 256 reads as 0.
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by SIGKILL, signal 9, gives 137.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

}  // namespace tarvelo::test
