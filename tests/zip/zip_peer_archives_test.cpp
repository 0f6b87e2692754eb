// Archives written by other tools, made at test time: every one must test clean and extract to
// the original bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "support/test_support.h"
#include "zip/read/zip_reader.h"

namespace tarvelo::zip {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::RunShell;
using test::ShellQuote;
using test::WriteFile;

// Each test has Make run another tool over one small source tree, then passes the archive to
// Check, which reads it with TZipReader and compares the result with that tree. Commands run
// inside src, so they write to ../name, while Make returns tmp / name; the two spellings must
// agree or Check opens the wrong path.
class PeerArchives : public test::TempDirTest {
  protected:
    void SetUp() override {
        src = tmp / "src";
        WriteFile(src + "/data/text.txt", std::string(20000, 'a') + "tail\n");
        WriteFile(src + "/data/random.bin", test::RandomBytes(300000, 7));
        WriteFile(src + "/data/empty.txt", "");
        WriteFile(src + "/data/deep/er/note.md", "# note\n");
        WriteFile(src + "/data/Grüße €.txt", "utf-8 name");
    }

    // Runs a shell command in the source folder; the archive is `name` in tmp.
    std::string Make(const std::string& name, const std::string& command) {
        std::string archive = tmp / name;
        auto result = RunShell("cd " + ShellQuote(src) + " && " + command + " 2>&1");
        EXPECT_EQ(result.exitCode, 0) << command << "\n" << result.output;
        return archive;
    }

    void Check(const std::string& archive, const std::string& password = "") {
        SCOPED_TRACE(archive);
        TZipReader reader;
        reader.SetZipName(archive);
        reader.Password = password;
        std::vector<std::string> problems;
        reader.OnBadCRC = [&](TZipReader& r, uint32_t, uint32_t, int i) {
            problems.push_back("bad CRC " + r.EntryName(i));
        };
        reader.OnSkippingFile = [&](TZipReader&, TSkipReason, const std::string& n, int, bool&) {
            problems.push_back("skipped " + n);
        };
        EXPECT_TRUE(reader.TestArchive());
        // The tree holds five files. The Python script stores just those, while tools that also
        // store folders give more, so five is a lower bound.
        EXPECT_GE(reader.EntryCount(), 5);

        // One output folder per archive, such as out-plain.zip, so that files from an earlier
        // Check in the same test cannot hide a missing one.
        std::string out = tmp / ("out-" + fs::path(archive).filename().string());
        reader.SetDestDir(out);
        reader.RecreateDirs = true;
        reader.DoAll = true;
        reader.UnZip();
        // The streamed message is evaluated only on failure, so front() is not called on an empty
        // list.
        EXPECT_TRUE(problems.empty()) << problems.front();
        // Walking the source instead of the archive catches files that were not extracted;
        // additional entries, such as the manifest jar writes, are ignored.
        for (auto& item : fs::recursive_directory_iterator(src)) {
            if (!item.is_regular_file())
                continue;
            std::string relative = fs::relative(item.path(), src).string();
            std::string copy = out + "/" + relative;
            // A failed ASSERT returns from Check only; the calling test goes on to its next
            // archive.
            ASSERT_TRUE(fs::exists(copy)) << relative;
            EXPECT_EQ(ReadFile(copy), ReadFile(item.path().string())) << relative;
        }
    }

    std::string src;
};

TEST_F(PeerArchives, InfoZip) {
    Check(Make("plain.zip", "zip -q -r ../plain.zip data"));
    // Streamed to a pipe: sizes and CRCs only in data descriptors.
    Check(Make("streamed.zip", "zip -q -r -fd - data | cat > ../streamed.zip"));
    // -fz forces Zip64 fields onto entries far too small to need them, which spares the test a
    // file of 4 GiB.
    Check(Make("zip64.zip", "zip -q -r -fz ../zip64.zip data"));
    Check(Make("stored.zip", "zip -q -r -0 ../stored.zip data"));
    Check(Make("crypt.zip", "zip -q -r -P 'sesame' ../crypt.zip data"), "sesame");
    Check(Make("crypt-streamed.zip", "zip -q -r -P 'sesame' - data | cat > ../crypt-streamed.zip"),
          "sesame");
}

TEST_F(PeerArchives, SevenZip) {
    std::string seven = test::SevenZipProgram();
    ASSERT_FALSE(seven.empty());
    Check(Make("7z.zip", seven + " a -tzip -bd ../7z.zip data >/dev/null"));
    Check(Make("7z-crypt.zip", seven + " a -tzip -bd -psesame ../7z-crypt.zip data >/dev/null"),
          "sesame");
}

TEST_F(PeerArchives, PythonBsdtarAndJar) {
    std::string script =
        "import os, zipfile\n"
        "for mode, name in ((zipfile.ZIP_DEFLATED, '../py.zip'), (zipfile.ZIP_STORED, "
        "'../py0.zip')):\n"
        "    with zipfile.ZipFile(name, 'w', mode) as z:\n"
        "        for root, dirs, files in os.walk('data'):\n"
        "            for f in files:\n"
        "                z.write(os.path.join(root, f))\n";
    // The script lies in tmp, outside src, or Check would expect to find it among the extracted
    // files.
    WriteFile(tmp / "py.py", script);
    // One run writes both py.zip and py0.zip, so the returned path is dropped and each archive is
    // checked by name.
    Make("py.zip", test::SystemPython() + " " + ShellQuote(tmp / "py.py"));
    Check(tmp / "py.zip");
    Check(tmp / "py0.zip");
    Check(Make("bsdtar.zip", "bsdtar --format zip -cf ../bsdtar.zip data"));
    Check(
        Make("bsdtar-stored.zip",
             "bsdtar --format zip --options zip:compression=store -cf ../bsdtar-stored.zip data"));
    Check(Make("app.jar", "jar cf ../app.jar data"));
}

}  // namespace
}  // namespace tarvelo::zip
