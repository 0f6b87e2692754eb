// Extraction: output paths confined to the destination, overwrite rules, attributes and times,
// and the content of third-party archives.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "platform/platform.h"
#include "support/sha256.h"
#include "support/test_support.h"
#include "zip/format/dos_time.h"
#include "zip/format/zip_exceptions.h"
#include "zip/read/extract_path.h"
#include "zip/read/zip_reader.h"

namespace tarvelo::zip {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TestDataPath;
using test::WriteFile;

using test::Sha256Hex;

// ConfinedRelativePath is exercised on strings alone, so no row needs a file on disk. It takes the
// stored folder and name separately, and a climb in either half must be refused: "../" as the
// folder, or ".." as the name.
TEST(ExtractPath, StoredNamesStayBelowTheDestination) {
    struct Case {
        std::string folder, name;
        bool recreate;
        std::string expected;           // "!" = refused
        bool backslashDelimits = true;  // false: a name written on UNIX
    };
    // A ".." component is refused even where the path would balance out: "a\..\" with "evil" would
    // resolve to "evil", yet the expected answer is a refusal. An empty name and a name with an
    // embedded NUL are refused too. With recreate false the folder is dropped, so "docs/" and
    // "a.txt" give just "a.txt".
    const Case cases[] = {
        {"docs/", "a.txt", true, "docs/a.txt"},
        {"docs/", "a.txt", false, "a.txt"},
        {"/etc/", "passwd", true, "etc/passwd"},            // absolute: below the destination
        {"C:\\Windows\\", "x.dll", true, "Windows/x.dll"},  // drive replaced
        {"c:/", "x", true, "x"},
        {"//server/share/dir/", "f", true, "dir/f"},  // server and share dropped
        {"\\\\server\\share\\", "f", true, "f"},
        {"./a/./b/", "f", true, "a/b/f"},
        {"../", "evil", true, "!"},
        {"a/../../", "evil", true, "!"},
        {"a\\..\\", "evil", true, "!"},
        {"", "..", false, "!"},
        {"", "", true, "!"},
        {"x/", std::string("a\0b", 3), true, "!"},
        // On UNIX "\\" is a character of the name; only "/" and ".." components count there.
        {"", "a\\b.txt", true, "a\\b.txt", false},
        {"d\\e/", "f\\", true, "d\\e/f\\", false},
        {"", "..\\up.txt", true, "..\\up.txt", false},
        {"../", "a\\b", true, "!", false},
        {"x/../../", "f", true, "!", false},
        {"/etc/", "passwd", true, "etc/passwd", false},
    };
    for (const Case& c : cases) {
        std::string relative;
        // The empty list in fourth place means that no leading folder is cut from the stored path;
        // the call after the loop covers that argument.
        bool ok =
            ConfinedRelativePath(c.folder, c.name, c.recreate, {}, relative, c.backslashDelimits);
        // The output string counts only when the call succeeded, so a refusal is turned into "!"
        // without looking at it.
        EXPECT_EQ(ok ? relative : "!", c.expected) << c.folder << c.name;
    }
    std::string relative;
    // A listed prefix is matched without regard to letter case and removed before the rest is
    // built: "/home/me/Data/sub/" loses "/home/me/data/", which leaves "sub/f".
    ASSERT_TRUE(
        ConfinedRelativePath("/home/me/Data/sub/", "f", true, {"/home/me/data/"}, relative));
    EXPECT_EQ(relative, "sub/f");
}

// Archives and the helper script live in tmp and the output goes one level below it. An entry that
// climbed out by one ".." would therefore land in tmp, where a test can still find it.
class Extraction : public test::TempDirTest {
  protected:
    // This only builds the path. The folder does not exist until a test or an extraction creates
    // it, and several tests remove it between runs.
    std::string dest() { return tmp / "out"; }

    // Writes an archive with Python's zipfile; `body` uses `z` (the open ZipFile) and may
    // use `info(name, date_time=..., attr=..., system=...)`.
    std::string MakeZip(const std::string& name, const std::string& body) {
        // The path is pasted unescaped into a single-quoted Python literal, so `name` must hold no
        // quote or backslash.
        std::string path = tmp / name;
        // The body follows a "with" line, so each of its lines needs the four-space indent and a
        // line end. An entry written through info() has a fixed date, attributes and host system;
        // a plain name given to writestr takes the current time and the host running Python. The
        // defaults are the DOS archive attribute (0x20) and host 0, which is DOS.
        std::string script =
            "import zipfile\n"
            "def info(name, date_time=(2020, 5, 17, 10, 30, 0), attr=0x20, system=0):\n"
            "    i = zipfile.ZipInfo(name, date_time)\n"
            "    i.external_attr = attr\n"
            "    i.create_system = system\n"
            "    return i\n"
            "with zipfile.ZipFile('" +
            path + "', 'w') as z:\n" + body;
        // The script goes through a file instead of the command line, so quotes and backslashes in
        // the body need no shell escaping. Each call overwrites the previous script, which has
        // finished by then.
        WriteFile(tmp / "make.py", script);
        auto result =
            test::RunShell(test::SystemPython() + " " + test::ShellQuote(tmp / "make.py"));
        // EXPECT is used because ASSERT cannot appear in a function that returns a value. On
        // failure the path still comes back and Python's own output is shown.
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return path;
    }

    // Sets what these tests share and returns UnZip's count of extracted entries. Password,
    // overwrite mode and other handlers stay as the caller set them, so they have to be assigned
    // before this call. A skip handler set earlier is replaced.
    int Extract(TZipReader& reader, const std::string& archive) {
        reader.SetZipName(archive);
        reader.SetDestDir(dest());
        reader.RecreateDirs = true;
        reader.DoAll = true;
        // The handler captures the fixture and leaves the bool argument untouched. It appends
        // only: a test that extracts several times clears `skipped` itself.
        reader.OnSkippingFile = [this](TZipReader&, TSkipReason reason, const std::string& name,
                                       int, bool&) {
            // The reason number comes first, then one space, as in "1 /tmp/out/f.txt". With a
            // one-digit reason the name starts at position 2, which the test of damaged archives
            // relies on.
            skipped.push_back(std::to_string(static_cast<int>(reason)) + " " + name);
        };
        return reader.UnZip();
    }

    // Every file below `folder`, relative, with its content.
    std::map<std::string, std::string> Tree(const std::string& folder) {
        std::map<std::string, std::string> files;
        // The iterator does not descend into linked directories by default, so a link is listed as
        // one item and nothing behind it shows up as extracted.
        for (auto& item : fs::recursive_directory_iterator(folder)) {
            std::string relative = fs::relative(item.path(), folder).string();
            // This has to come before the regular-file check, which follows links and would report
            // a link to a file as that file.
            if (item.is_symlink()) {
                files[relative] = "->" + fs::read_symlink(item.path()).string();
            } else if (item.is_regular_file()) {
                files[relative] = ReadFile(item.path().string());
            } else {
                // The trailing slash tells a folder from an empty file, since both have empty
                // content.
                files[relative + "/"] = "";
            }
        }
        return files;
    }

    // Skip events in the order they came, each as a reason number and a name.
    std::vector<std::string> skipped;
};

// Extracts each fixture whole and compares the files with recorded digests. Entries are matched by
// their index in the archive, so two entries of the same name would still have separate digests.
TEST_F(Extraction, FixtureContentsMatchTheirDigests) {
    // name "file/index" -> sha256, for every entry whose content is known.
    std::map<std::string, std::map<int, std::string>> digests;
    std::map<std::string, std::string> passwords;
    // The table is tab-separated. Used here are column 0 (archive), 1 (password), 3 (entry index)
    // and 10 (SHA-256), with "-" standing for no password or no digest.
    std::istringstream lines(ReadFile(TestDataPath("zip/expected.tsv")));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> f;
        std::istringstream fields(line);
        // An empty field in the middle of a line is kept, but getline yields nothing for an empty
        // last one. Such a line ends up with ten fields and contributes no digest.
        for (std::string field; std::getline(fields, field, '\t');)
            f.push_back(field);
        if (f.size() == 11 && f[10] != "-")
            digests[f[0]][std::stoi(f[3])] = f[10];
        // The password is taken from every row, including rows without a digest, because the
        // archive must open even if none of its contents are listed.
        passwords[f[0]] = f[1] == "-" ? "" : f[1];
    }
    const std::set<std::string> fixtures = {"shrink-dos-sharpcompress.zip",
                                            "implode-dos-nested-libarchive-pr2949.zip",
                                            "reduce4-zip2.zip",
                                            "zipcrypto-deflate-dd-12345678-libarchive.zip",
                                            "zipcrypto-stored-test-sharpcompress.zip",
                                            "zip64-dd-yauzl.zip",
                                            "dd-stored-nosig-go.zip",
                                            "utf8-japanese-libarchive.zip",
                                            "cp437-name-libzip.zip",
                                            "winxp-go.zip"};
    int checked = 0;
    for (const std::string& file : fixtures) {
        SCOPED_TRACE(file);
        // Without this, a file left by the previous archive could stand in for one that the
        // current archive failed to write, or raise an overwrite question.
        fs::remove_all(dest());
        TZipReader reader;
        reader.Password = passwords[file];
        int extracted = Extract(reader, TestDataPath("zip/" + file));
        // Folder entries count as extracted too, so the result has to equal the full number of
        // entries.
        EXPECT_EQ(extracted, reader.EntryCount());
        for (int i = 0; i < reader.EntryCount(); ++i) {
            const TZipHeaderInfo& entry = reader.Entry(i);
            std::string path = dest() + "/" + entry.FullName();
            // A folder has no content to hash; it is enough that it was created.
            if (entry.IsFolderEntry()) {
                EXPECT_TRUE(fs::is_directory(path)) << path;
                continue;
            }
            // ASSERT ends the test here, because hashing a missing file would only add a
            // misleading second failure.
            ASSERT_TRUE(fs::is_regular_file(path)) << path;
            auto digest = digests[file].find(i);
            // No recorded digest means the content is unknown; the check that the file exists has
            // already been made.
            if (digest == digests[file].end())
                continue;
            EXPECT_EQ(Sha256Hex(ReadFile(path)), digest->second) << path;
            ++checked;
        }
    }
    // A table that failed to parse would leave no digests, and the loop above would then pass
    // without comparing anything. The lower bound rules that out.
    EXPECT_GE(checked, 29);
}

// Damaged archives: each entry whose data checks out is restored with its bytes, every other
// one fails with its reason and leaves no file, and the count says so.
TEST_F(Extraction, DamagedArchivesRestoreWhatChecksOut) {
    // "file/name" -> SHA-256 of the content, from expected.tsv.
    std::map<std::string, std::string> digests;
    // The same table is read again, this time keyed by archive and entry name, because the cases
    // below list their files by name.
    std::istringstream lines(ReadFile(TestDataPath("zip/expected.tsv")));
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');)
            f.push_back(field);
        // The field count is tested first: a blank line has no fields, so looking at f[0] before
        // that would be out of range.
        if (f.size() != 11 || f[0][0] == '#')
            continue;
        std::string name;
        // Names are stored as pairs of hex digits, which keeps any byte representable: "6e6f"
        // becomes "no". The i + 1 bound ignores an odd digit at the end.
        for (size_t i = 0; i + 1 < f[4].size(); i += 2)
            name += static_cast<char>(std::stoi(f[4].substr(i, 2), nullptr, 16));
        digests[f[0] + "/" + name] = f[10];
    }
    // The two lists are complete, not samples. A file that appears without being listed, or a
    // failure with another reason, makes the case fail.
    struct Case {
        std::string file, password;
        std::vector<std::string> restored;  // the files written, each with its listed digest
        std::set<std::string> failures;     // "entry: what"
    };
    const std::string unknown = "size and CRC unknown: its data descriptor was not found";
    // In the row with the wrong password, plain.txt is still restored while the other two entries
    // are refused, so a bad password must not stop the whole run. In the same way "second" and the
    // three "ok" entries come out although a neighbour is damaged.
    const Case cases[] = {
        {"dd-streamed-prefix100-infozip.zip", "", {"notes.txt", "data.bin"}, {}},
        {"dd-streamed-central-damaged-infozip.zip", "", {"notes.txt", "data.bin"}, {}},
        {"zip64dd-stdin-central-damaged-infozip.zip", "", {"-"}, {}},
        {"dd-descriptor-lost-infozip.zip", "", {"data.bin"}, {"notes.txt: " + unknown}},
        {"zipcrypto-three-secret-infozip.zip",
         "wrong178",
         {"plain.txt"},
         {"notes.txt: wrong password", "data.bin: wrong password"}},
        {"deflate-exceeds-declared-size-libarchive.zip",
         "",
         {"second"},
         {"first: File is larger than uncompressed size!"}},
        {"tester-negatives-broken-libzip.zip",
         "crypt",
         {"storedok", "deflateok", "cryptok"},
         {"storedcrcerror: bad CRC", "deflatecrcerror: bad CRC",
          "deflatezliberror: invalid compressed data"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        fs::remove_all(dest());
        TZipReader reader;
        reader.Password = c.password;
        std::set<std::string> failures;
        // Failures arrive by three routes: this event for a checksum mismatch, OnEntryError for
        // other damage, and a skip for a wrong password. All are folded into one set of "entry:
        // what" strings, so their order does not matter.
        reader.OnBadCRC = [&](TZipReader& r, uint32_t, uint32_t, int index) {
            failures.insert(r.EntryName(index) + ": bad CRC");
        };
        reader.OnEntryError = [&](TZipReader& r, int index, const std::string& reason) {
            failures.insert(r.EntryName(index) + ": " + reason);
        };
        // The list belongs to the fixture and would otherwise still hold the skips of the previous
        // case.
        skipped.clear();
        int restored = Extract(reader, TestDataPath("zip/" + c.file));
        for (const std::string& skip : skipped) {
            // Only password skips are expected here. Any other reason number would be mislabelled
            // by the next line, so it is reported first.
            EXPECT_EQ(skip.substr(0, 2), "0 ");  // srBadPassword
            failures.insert(skip.substr(2) + ": wrong password");
        }
        EXPECT_EQ(failures, c.failures);
        EXPECT_EQ(restored, static_cast<int>(c.restored.size()));
        std::map<std::string, std::string> want;
        // at() throws for a name missing from the table, so a mistyped case cannot end up compared
        // with an empty digest.
        for (const std::string& name : c.restored)
            want[name] = digests.at(c.file + "/" + name);
        // The whole tree is hashed, not just the expected names. A partial or temporary file left
        // by a failed entry becomes an extra key and breaks the comparison.
        std::map<std::string, std::string> got;
        for (const auto& [name, content] : Tree(dest()))
            got[name] = Sha256Hex(content);
        EXPECT_EQ(got, want);
    }
}

// Refused names are skipped one by one and the rest of the archive is still extracted. Absolute
// names and drive letters are not refused but placed below the destination.
TEST_F(Extraction, HostileNamesNeverLeaveTheDestination) {
    // Four backslashes here become two in the Python source and one in the stored name. The two
    // names that use them go through info() with host 0, which makes the backslash a folder
    // separator.
    std::string archive = MakeZip("hostile.zip",
                                  "    z.writestr('../evil1.txt', 'x')\n"
                                  "    z.writestr('/abs/evil2.txt', 'y')\n"
                                  "    z.writestr('a/../../evil3.txt', 'x')\n"
                                  "    z.writestr(info('..\\\\evil4.txt'), 'x')\n"
                                  "    z.writestr(info('C:\\\\dos\\\\file.txt'), 'z')\n"
                                  "    z.writestr('good/ok.txt', 'fine')\n");
    TZipReader reader;
    // The three that come out are evil2.txt, file.txt and ok.txt. The other three climb with "..",
    // by slash or by backslash, and account for the three skips checked below.
    EXPECT_EQ(Extract(reader, archive), 3);
    // "../evil1.txt" would resolve to this very place, next to the output folder.
    EXPECT_EQ(Tree(tmp.path()).count("evil1.txt"), 0u);
    auto tree = Tree(dest());
    // Comparing the full tree also shows that "a/../../evil3.txt" did not leave an "a" folder
    // behind before it was refused.
    EXPECT_EQ(tree, (std::map<std::string, std::string>{{"abs/", ""},
                                                        {"abs/evil2.txt", "y"},
                                                        {"dos/", ""},
                                                        {"dos/file.txt", "z"},
                                                        {"good/", ""},
                                                        {"good/ok.txt", "fine"}}));
    EXPECT_EQ(skipped.size(), 3u);
}

// A UNIX archiver stores a name holding "\\" as it is: that is a file of that name. Names from
// DOS and Windows hosts use "\\" between folders.
TEST_F(Extraction, BackslashesSeparateFoldersOnlyInNamesFromDosAndWindows) {
    // The system numbers are the host codes of the zip format: 3 is UNIX, 0 DOS, 10 Windows NTFS
    // and 14 VFAT. The same "..\" prefix is therefore an ordinary file name in the third entry and
    // a climb out of the folder in the last.
    std::string archive = MakeZip("backslash.zip",
                                  "    z.writestr(info('a\\\\b.txt', system=3), 'unix')\n"
                                  "    z.writestr(info('dir/x\\\\y', system=3), 'in dir')\n"
                                  "    z.writestr(info('..\\\\up.txt', system=3), 'stays')\n"
                                  "    z.writestr(info('dos\\\\f.txt', system=0), 'dos')\n"
                                  "    z.writestr(info('nt\\\\g.txt', system=10), 'nt')\n"
                                  "    z.writestr(info('..\\\\evil.txt', system=14), 'no')\n");
    TZipReader reader;
    EXPECT_EQ(Extract(reader, archive), 5);
    EXPECT_EQ(Tree(dest()), (std::map<std::string, std::string>{{"a\\b.txt", "unix"},
                                                                {"dir/", ""},
                                                                {"dir/x\\y", "in dir"},
                                                                {"..\\up.txt", "stays"},
                                                                {"dos/", ""},
                                                                {"dos/f.txt", "dos"},
                                                                {"nt/", ""},
                                                                {"nt/g.txt", "nt"}}));
    EXPECT_EQ(skipped.size(), 1u);
    // This is where "..\evil.txt" would land if its backslash were followed as a separator without
    // the check for "..".
    EXPECT_FALSE(fs::exists(tmp / "evil.txt"));
}

TEST_F(Extraction, NeverWritesThroughSymbolicLinks) {
    fs::create_directories(dest());
    fs::create_directories(tmp / "outside");
    // The link exists before extraction starts, so the path "link/x.txt" looks confined as text.
    // Only a check on disk can tell that it leads outside.
    fs::create_directory_symlink(tmp / "outside", dest() + "/link");
    // An archived symbolic link comes out as a plain file holding the link text, so a later
    // entry cannot use it as a way out either.
    std::string archive = MakeZip("links.zip",
                                  "    z.writestr('link/x.txt', 'through a link')\n"
                                  "    z.writestr(info('made', attr=0o120777 << 16, system=3), '" +
                                      tmp / "outside" +
                                      "')\n"
                                      "    z.writestr('made/y.txt', 'through an archived link')\n"
                                      "    z.writestr('plain.txt', 'ok')\n");
    TZipReader reader;
    // "made" and "plain.txt" are written. "link/x.txt" is skipped because its folder is a link,
    // and "made/y.txt" because a plain file already stands where its folder would be.
    EXPECT_EQ(Extract(reader, archive), 2);
    EXPECT_TRUE(fs::is_empty(tmp / "outside"));
    // is_regular_file follows links, so it says nothing about the item itself; the is_symlink
    // check after it does.
    EXPECT_TRUE(fs::is_regular_file(dest() + "/made"));
    EXPECT_FALSE(fs::is_symlink(dest() + "/made"));
    EXPECT_EQ(ReadFile(dest() + "/plain.txt"), "ok");
    EXPECT_EQ(skipped.size(), 2u);

    // A link in the place of the file itself is replaced, its target left alone.
    WriteFile(tmp / "outside/target.txt", "untouched");
    fs::create_symlink(tmp / "outside/target.txt", dest() + "/plain2.txt");
    archive = MakeZip("replace.zip", "    z.writestr('plain2.txt', 'new')\n");
    TZipReader again;
    // Always makes sure that the entry is not turned down because something already has its name.
    again.OverwriteMode = TUZOverwriteMode::Always;
    EXPECT_EQ(Extract(again, archive), 1);
    EXPECT_FALSE(fs::is_symlink(dest() + "/plain2.txt"));
    EXPECT_EQ(ReadFile(dest() + "/plain2.txt"), "new");
    // Opening the existing path for writing would have followed the link and changed this file.
    EXPECT_EQ(ReadFile(tmp / "outside/target.txt"), "untouched");
}

TEST_F(Extraction, OverwriteModes) {
    // The entry is dated 2020-05-17 10:30; the existing file older or newer than that.
    std::string archive = MakeZip("one.zip", "    z.writestr(info('f.txt'), 'from archive')\n");
    // The time is taken from the reader itself, not computed here. DOS times carry no time zone,
    // so the rows below stay exact wherever the test runs.
    TZipReader probe;
    probe.SetZipName(archive);
    probe.LoadDirectory();
    const int64_t entryTime = probe.EntryTime(0);
    struct Case {
        TUZOverwriteMode mode;
        int64_t fileAge;     // seconds before the entry's time (negative: newer)
        const char* prompt;  // "yes"/"no" answer of OnPromptForOverwrite, "" for none
        bool replaced;
    };
    // An age of 3600 sets the file an hour before the entry, so ifNewer replaces it and ifOlder
    // keeps it; -3600 reverses both. At age 0 the times are equal, and ifNewer keeps the file.
    const Case cases[] = {
        {TUZOverwriteMode::Always, 3600, "", true},
        {TUZOverwriteMode::Never, 3600, "", false},
        {TUZOverwriteMode::ifNewer, 3600, "", true},
        {TUZOverwriteMode::ifNewer, -3600, "", false},
        {TUZOverwriteMode::ifNewer, 0, "", false},
        {TUZOverwriteMode::ifOlder, -3600, "", true},
        {TUZOverwriteMode::ifOlder, 3600, "", false},
        {TUZOverwriteMode::Prompt, 0, "yes", true},
        {TUZOverwriteMode::Prompt, 0, "no", false},
        {TUZOverwriteMode::Prompt, 0, "", false},  // no handler, no message handler: keep
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode) * 1000 + c.fileAge);
        // An earlier row may have replaced the file, so it is written again each time. The time is
        // set after the content, because writing would reset it to now.
        WriteFile(dest() + "/f.txt", "existing");
        platform::SetFileTime(dest() + "/f.txt", entryTime - c.fileAge);
        TZipReader reader;
        reader.OverwriteMode = c.mode;
        // The handler is attached only for rows with an answer, so the last row meets a reader
        // that has nobody to ask.
        if (*c.prompt) {
            // The handler answers through the `overwrite` reference. The name it receives is the
            // full path on disk, not the name stored in the archive.
            reader.OnPromptForOverwrite = [&](TZipReader&, bool& overwrite, int index,
                                              std::string& name) {
                EXPECT_EQ(index, 0);
                EXPECT_EQ(name, dest() + "/f.txt");
                overwrite = std::string(c.prompt) == "yes";
            };
        }
        skipped.clear();
        EXPECT_EQ(Extract(reader, archive), c.replaced ? 1 : 0);
        EXPECT_EQ(ReadFile(dest() + "/f.txt"), c.replaced ? "from archive" : "existing");
        if (!c.replaced) {
            // A kept file is reported with reason 1 and its path on disk, unlike a password skip,
            // which carries the entry's name.
            EXPECT_EQ(skipped, std::vector<std::string>{"1 " + dest() + "/f.txt"});
        }
    }

    // Without OnPromptForOverwrite the question goes out as message 196.
    TZipReader reader;
    std::string asked;
    // This reader keeps its default overwrite mode and finds the "existing" file that the last row
    // left in place, so it has to ask. The answer goes back through the last argument.
    reader.OnHandleMessage = [&](TZipReader&, int id, const std::string& text,
                                 const std::string& caption, int flags, int& answer) {
        asked = std::to_string(id) + "|" + text + "|" + caption + "|" + std::to_string(flags);
        answer = kIdYes;
    };
    EXPECT_EQ(Extract(reader, archive), 1);
    EXPECT_EQ(asked, "196|Replace existing file f.txt?|File Exists Alert|4");
}

TEST_F(Extraction, FailedEntryLeavesTheExistingFileAndNoLitter) {
    // The file has the name of the damaged entry, and Always permits replacing it. It may still
    // only be given up once the new data has passed its check.
    WriteFile(dest() + "/a", "keep me");
    TZipReader reader;
    reader.OverwriteMode = TUZOverwriteMode::Always;
    uint32_t badCrcs = 0;
    reader.OnBadCRC = [&](TZipReader&, uint32_t, uint32_t, int) { ++badCrcs; };
    EXPECT_EQ(Extract(reader, TestDataPath("zip/bad-crc-libzip.zip")), 0);
    EXPECT_EQ(badCrcs, 1u);
    // The tree must hold this one file and nothing else, so a temporary file left after the
    // checksum failure would show up here.
    EXPECT_EQ(Tree(dest()), (std::map<std::string, std::string>{{"a", "keep me"}}));

    // A deflate stream that expands past its recorded size stops there and leaves nothing of
    // that entry.
    EXPECT_EQ(Extract(reader, TestDataPath("zip/deflate-exceeds-declared-size-libarchive.zip")), 1);
    // One entry of this archive still came out, which the count of 1 above confirms; the oversized
    // one must not leave even the part that fitted.
    EXPECT_FALSE(fs::exists(dest() + "/first"));
    EXPECT_EQ(ReadFile(dest() + "/a"), "keep me");
}

TEST_F(Extraction, TimesAndAttributes) {
    // A DOS entry keeps its attributes in the low byte, where 0x21 is archive plus read-only. A
    // UNIX entry keeps its mode in the upper 16 bits, hence the shift; 0o104600 is mode 0600 with
    // the set-user-ID bit.
    std::string archive =
        MakeZip("attrs.zip",
                "    z.writestr(info('ro.txt', attr=0x21), 'read only')\n"
                "    z.writestr(info('rw.txt', (2001, 2, 3, 4, 5, 6)), 'normal')\n"
                "    z.writestr(info('tool', attr=0o100755 << 16, system=3), '#!/bin/sh')\n"
                "    z.writestr(info('secret', attr=0o104600 << 16, system=3), 'suid dropped')\n");
    TZipReader reader;
    EXPECT_EQ(Extract(reader, archive), 4);
    struct stat st {};
    ASSERT_EQ(stat((dest() + "/rw.txt").c_str(), &st), 0);
    // Both times are compared in DOS form, which has a resolution of two seconds, so a finer
    // difference does not count. Entry 1 is rw.txt.
    EXPECT_EQ(UnixToDosDateTime(st.st_mtime), UnixToDosDateTime(reader.EntryTime(1)));
    EXPECT_EQ(st.st_mode & S_IWUSR, static_cast<mode_t>(S_IWUSR));
    ASSERT_EQ(stat((dest() + "/ro.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IWUSR, 0u);
    ASSERT_EQ(stat((dest() + "/tool").c_str(), &st), 0);
    // A UNIX mode is applied exactly, so all nine permission bits are compared here and not just
    // the owner's write bit.
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    ASSERT_EQ(stat((dest() + "/secret").c_str(), &st), 0);
    // The wider mask includes the set-user-ID bit: had it been kept, the result would be 04600.
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // A read-only file is replaced only with ReplaceReadOnly.
    TZipReader again;
    // This reader is set up by hand because Extract() turns DoAll on, and here only ro.txt is
    // wanted. Always alone is not enough to replace it, so the first run returns 0.
    again.OverwriteMode = TUZOverwriteMode::Always;
    again.FilesList = {"ro.txt"};
    again.DoAll = false;
    again.SetZipName(archive);
    again.SetDestDir(dest());
    EXPECT_EQ(again.UnZip(), 0);
    again.ReplaceReadOnly = true;
    // The list has to be filled again, because UnZip empties it.
    again.FilesList = {"ro.txt"};
    EXPECT_EQ(again.UnZip(), 1);

    // Without RetainAttributes the files keep the defaults.
    fs::remove_all(dest());
    TZipReader plain;
    plain.RetainAttributes = false;
    EXPECT_EQ(Extract(plain, archive), 4);
    ASSERT_EQ(stat((dest() + "/ro.txt").c_str(), &st), 0);
    // ro.txt was stored as read-only, so the owner's write bit shows that its attribute was
    // ignored.
    EXPECT_EQ(st.st_mode & S_IWUSR, static_cast<mode_t>(S_IWUSR));
}

TEST_F(Extraction, SelectionFoldersAndRelativePaths) {
    std::string archive = MakeZip("tree.zip",
                                  "    z.writestr('base/Docs/', '')\n"
                                  "    z.writestr('base/Docs/A.TXT', 'a')\n"
                                  "    z.writestr('base/Docs/b.bin', 'b')\n"
                                  "    z.writestr('base/empty/', '')\n"
                                  "    z.writestr('base/c.txt', 'c')\n");
    TZipReader reader;
    reader.SetZipName(archive);
    reader.SetDestDir(dest());
    // The pattern has no folder part, yet it selects "base/Docs/A.TXT" and "base/c.txt" alike, so
    // it matches at any depth.
    reader.FilesList = {"*.txt"};  // letter case ignored
    EXPECT_EQ(reader.UnZip(), 2);
    // A finished run uses up the selection; a caller who wants the same files again must set it
    // again.
    EXPECT_TRUE(reader.FilesList.empty());
    // Without RecreateDirs, names only, straight into the destination.
    EXPECT_EQ(Tree(dest()), (std::map<std::string, std::string>{{"A.TXT", "a"}, {"c.txt", "c"}}));

    fs::remove_all(dest());
    reader.RecreateDirs = true;
    reader.DoAll = true;
    // The prefix is cut from the stored path without regard to letter case, so "base/Docs/A.TXT"
    // becomes "Docs/A.TXT" and no "base" folder appears.
    reader.RelativePathList = {"BASE/"};
    // Five is the three files plus the two folder entries. "empty/" can only come from its own
    // entry, as no file lies below it.
    EXPECT_EQ(reader.UnZip(), 5);
    EXPECT_EQ(Tree(dest()), (std::map<std::string, std::string>{{"Docs/", ""},
                                                                {"Docs/A.TXT", "a"},
                                                                {"Docs/b.bin", "b"},
                                                                {"empty/", ""},
                                                                {"c.txt", "c"}}));
}

TEST_F(Extraction, UnknownMethodIsAnnounced) {
    TZipReader reader;
    std::vector<std::string> messages;
    reader.OnHandleMessage = [&](TZipReader&, int id, const std::string& text,
                                 const std::string& caption, int, int&) {
        messages.push_back(std::to_string(id) + " " + text + " / " + caption);
    };
    // An unsupported method is no exception: the entry is left out of the count and the user hears
    // of it through OnHandleMessage, exactly once.
    EXPECT_EQ(Extract(reader, TestDataPath("zip/method98-ppmd-zip2.zip")), 0);
    EXPECT_EQ(messages, std::vector<std::string>{"197 Unknown Compression Method / Zip Error"});
    EXPECT_FALSE(fs::exists(dest() + "/ipsum.txt"));
}

}  // namespace
}  // namespace tarvelo::zip
