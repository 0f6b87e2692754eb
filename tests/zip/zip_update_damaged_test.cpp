// Updating archives whose directory had to be searched for or rebuilt: kept entries keep their
// bytes, and an archive whose entries cannot all be trusted is left as it is.
#include <gtest/gtest.h>

#include "support/test_support.h"
#include "zip/format/zip_exceptions.h"
#include "zip/write/zip_writer.h"

namespace tarvelo::zip {
namespace {

using test::ReadFile;
using test::TestDataPath;
using test::WriteFile;

class UpdateDamaged : public test::TempDirTest {
  protected:
    void SetUp() override { WriteFile(tmp / "src/added.txt", "added by the update\n"); }

    // Adds src/added.txt to `archive`; returns what Zip returned or the exception's text.
    std::string Update(const std::string& archive,
                       TIncompleteZipMode mode = TIncompleteZipMode::izAssumeMulti) {
        TZipWriter w;
        w.SetZipName(archive);
        w.SetRootDir(tmp / "src");
        w.IncompleteZipMode = mode;
        w.FilesList = {"*.*"};
        try {
            return std::to_string(w.Zip());
        } catch (const std::exception& e) {
            return e.what();
        }
    }

    // "name size sha256" of every entry, read by Python's zipfile.
    std::string PythonListing(const std::string& archive) {
        WriteFile(tmp / "list.py",
                  "import hashlib, sys, zipfile\n"
                  "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                  "    data = zipfile.ZipFile(sys.argv[1]).read(i)\n"
                  "    print(i.filename, len(data), hashlib.sha256(data).hexdigest()[:16])\n");
        auto result =
            test::RunShell(test::SystemPython() + " " + test::ShellQuote(tmp / "list.py") + " " +
                           test::ShellQuote(archive) + " 2>&1");
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return result.output;
    }
};

TEST_F(UpdateDamaged, ArchiveAfterAStubKeepsTheBytesOfItsEntries) {
    std::string archive = tmp / "prefixed.zip";
    WriteFile(archive, ReadFile(TestDataPath("zip/dd-streamed-prefix100-infozip.zip")));
    EXPECT_EQ(Update(archive), "1");
    EXPECT_EQ(
        PythonListing(archive),
        "notes.txt 13390 7bd4c1cd4f1b79c8\n"
        "data.bin 3000 8cd561520d71b01a\n"
        "added.txt 20 " +
            test::RunShell("printf 'added by the update\\n' | sha256sum | cut -c1-16").output);
    auto unzip = test::RunShell("unzip -tq " + test::ShellQuote(archive));
    EXPECT_EQ(unzip.exitCode, 0) << unzip.output;
}

TEST_F(UpdateDamaged, DamagedArchiveIsLeftAsItIs) {
    struct Case {
        std::string fixture;
        TIncompleteZipMode mode;
        bool cutAtDirectory;  // no central directory and no end record at all
        std::string error;
    };
    const Case cases[] = {
        {"dd-streamed-central-damaged-infozip.zip", TIncompleteZipMode::izAssumeMulti, false,
         "the central directory is damaged; the archive is not updated"},
        // Rebuilt on request, but one entry's size cannot be known: copying it would write an
        // empty entry.
        {"dd-descriptor-lost-infozip.zip", TIncompleteZipMode::izAssumeBad, true,
         "entry \"notes.txt\" has no known size (its data descriptor was not found)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        std::string bytes = ReadFile(TestDataPath("zip/" + c.fixture));
        if (c.cutAtDirectory)
            bytes = bytes.substr(0, bytes.rfind(std::string("PK\x01\x02", 4)));
        std::string archive = tmp / "damaged.zip";
        WriteFile(archive, bytes);
        std::string result = Update(archive, c.mode);
        EXPECT_NE(result.find(c.error), std::string::npos) << result;
        EXPECT_EQ(ReadFile(archive), bytes);
    }
}

}  // namespace
}  // namespace tarvelo::zip
