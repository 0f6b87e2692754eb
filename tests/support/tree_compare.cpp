// Tree comparison and extraction by unzip or bsdtar, through a small Python script.
#include "support/tree_compare.h"

#include "support/test_support.h"

namespace tarvelo::test {

namespace {

// Compares two trees by relative name (bytes), kind, content and, for files, permission bits.
const char* kCompareTrees = R"PY(
import os, stat, sys
a, b = os.fsencode(sys.argv[1]), os.fsencode(sys.argv[2])
def tree(root):
    items = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            full = os.path.join(folder, name)
            st = os.lstat(full)
            rel = os.path.relpath(full, root)
            if stat.S_ISDIR(st.st_mode):
                items[rel] = ("dir", None, None)
            elif stat.S_ISREG(st.st_mode):
                with open(full, "rb") as f:
                    items[rel] = ("file", f.read(), stat.S_IMODE(st.st_mode))
    return items
ta, tb = tree(a), tree(b)
problems = []
for rel in sorted(set(ta) | set(tb)):
    if rel not in tb:
        problems.append("missing %r" % rel)
    elif rel not in ta:
        problems.append("extra %r" % rel)
    elif ta[rel][:2] != tb[rel][:2]:
        problems.append("content differs %r" % rel)
    elif ta[rel][2] != tb[rel][2]:
        problems.append("mode %o instead of %o: %r" % (tb[rel][2], ta[rel][2], rel))
print("\n".join(problems))
sys.exit(1 if problems else 0)
)PY";

}  // namespace

// Symbolic links and special files enter neither listing, and the modes of folders are not
// compared. A root that does not exist is walked as an empty tree, so a missing actual folder
// gives one "missing" line for each expected entry.
std::string CompareTrees(const std::string& expected, const std::string& actual) {
    auto r = RunShell(SystemPython() + " -c " + ShellQuote(kCompareTrees) + " " +
                      ShellQuote(expected) + " " + ShellQuote(actual) + " 2>&1");
    // The exit code decides, not the text: if the script itself breaks, its traceback is returned
    // as a problem instead of passing as equal trees.
    return r.exitCode == 0 ? std::string() : r.output + "(exit " + std::to_string(r.exitCode) + ")";
}

// outFolder should be new or empty, because it is not cleared here and leftover files would be
// reported as "extra".
std::string ExtractAndCompare(const std::string& tool, const std::string& archive,
                              const std::string& sourceRoot, const std::string& outFolder) {
    std::string q = ShellQuote(archive);
    std::string out = ShellQuote(outFolder);
    std::string command;
    if (tool == "unzip") {
        // With -o unzip overwrites existing files instead of asking, which would leave the test
        // waiting for an answer.
        command = "unzip -q -o " + q + " -d " + out;
    } else if (tool == "bsdtar") {
        // bsdtar changes into the -C folder before extracting, so it must exist already; -p
        // restores the stored permission bits, which the comparison checks.
        command = "mkdir -p " + out + " && bsdtar -xpf " + q + " -C " + out;
    } else {
        return "unknown tool " + tool;
    }
    // A UTF-8 locale, as a Linux desktop has: unzip converts names with bit 11 to it.
    auto r = RunShell("LC_ALL=C.UTF-8 " + command + " 2>&1");
    // Any nonzero status ends the check before the trees are compared, even unzip's status 1,
    // which stands for mere warnings.
    if (r.exitCode != 0)
        return tool + " failed (" + std::to_string(r.exitCode) + "): " + r.output;
    std::string diff = CompareTrees(sourceRoot, outFolder);
    return diff.empty() ? std::string() : tool + ": " + diff;
}

}  // namespace tarvelo::test
