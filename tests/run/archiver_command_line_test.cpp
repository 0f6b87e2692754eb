// Tests of the external archivers' arguments, masks, passwords and exit codes, and the ZIP
// comment text.
#include "run/archiver_command_line.h"

#include <gmock/gmock.h>

#include <algorithm>

#include "run/archiver_masks.h"
#include "run/zip_comment.h"
#include "support/test_support.h"

namespace tarvelo::run {
namespace {

using test::CommandResult;
using test::RunShell;
using test::ShellQuote;

// Folder, archive and masks are fixed, so the cases below differ only in archiver, program,
// parameters and the full path choice.
ArchiverCall WindowsCall(ArchiverKind kind, const std::string& program,
                         const std::string& parameters, bool fullPath) {
    ArchiverCall call;
    call.kind = kind;
    call.program = program;
    call.parameters = parameters;
    call.alwaysFullPath = fullPath;
    call.folder = "C:\\Data\\Docs\\";
    call.archivePath = "D:\\Backup\\Data.rar";
    call.includeMasks = {"*.doc", "*.xls"};
    call.excludeMasks = {"~*.*"};
    return call;
}

using Args = std::vector<std::string>;

TEST(ArchiverCommandLineTest, WindowsFormsOneArgumentPerPathMaskAndParameter) {
    const std::string rar = "C:\\Program Files\\WinRAR\\Rar.exe";
    const std::string archive = "D:\\Backup\\Data.rar";
    // The order is the program, the command "a" (none for WinZip), the switches, the archive and
    // last the masks. Full paths are reached in three ways. WinRAR gets "-ep2". WinZip has "-rp"
    // turned into "-rP" and the folder put before each mask. 7-Zip gets no further switch: it
    // starts in "C:\" and its masks begin with "Data\Docs\".
    const struct {
        ArchiverCall call;
        Args expected;
        std::string workingFolder;
    } cases[] = {
        {WindowsCall(ArchiverKind::WinRar, rar, "-r -dh -m5 -s", false),
         {rar, "a", "-r", "-dh", "-m5", "-s", "-x~*.*", archive, "*.doc", "*.xls"},
         "C:\\Data\\Docs\\"},
        {WindowsCall(ArchiverKind::WinRar, rar, "-r -dh -m5 -s", true),
         {rar, "a", "-r", "-dh", "-m5", "-s", "-ep2", "-x~*.*", archive, "*.doc", "*.xls"},
         "C:\\Data\\Docs\\"},
        // 7-Zip: masks without regard to case, excludes at every depth.
        {WindowsCall(ArchiverKind::SevenZip, "7z.exe", "-r -t7z", false),
         {"7z.exe", "a", "-ssc-", "-r", "-t7z", "-xr!~*.*", archive, "*.doc", "*.xls"},
         "C:\\Data\\Docs\\"},
        {WindowsCall(ArchiverKind::SevenZip, "7z.exe", "-r -t7z", true),
         {"7z.exe", "a", "-ssc-", "-r", "-t7z", "-xr!~*.*", archive, "Data\\Docs\\*.doc",
          "Data\\Docs\\*.xls"},
         "C:\\"},
        {WindowsCall(ArchiverKind::WinZip, "wzzip.exe", "-ex -rp", false),
         {"wzzip.exe", "-ex", "-rp", "-x~*.*", archive, "*.doc", "*.xls"},
         "C:\\Data\\Docs\\"},
        {WindowsCall(ArchiverKind::WinZip, "wzzip.exe", "-ex -rp", true),
         {"wzzip.exe", "-ex", "-rP", "-x~*.*", archive, "C:\\Data\\Docs\\*.doc",
          "C:\\Data\\Docs\\*.xls"},
         "C:\\Data\\Docs\\"},
    };
    for (const auto& c : cases) {
        // The separator is passed explicitly, so the Windows forms do not depend on the default
        // that the POSIX tests use.
        const ArchiverCommand command = BuildArchiverCommand(c.call, '\\');
        EXPECT_EQ(command.arguments, c.expected);
        EXPECT_EQ(command.workingFolder, c.workingFolder) << c.expected[0];
    }
}

TEST(ArchiverCommandLineTest, SevenZipAbsoluteFormOnPosixStartsAtTheRoot) {
    ArchiverCall call;
    call.kind = ArchiverKind::SevenZip;
    call.program = "/usr/bin/7z";
    call.parameters = "-r -t7z";
    call.alwaysFullPath = true;
    call.folder = " /srv/data ";
    call.archivePath = "/backup/data.7z";
    call.includeMasks = {"*.*", "file one.txt"};
    const ArchiverCommand command = BuildArchiverCommand(call);
    EXPECT_EQ(command.arguments,
              (Args{"/usr/bin/7z", "a", "-ssc-", "-r", "-t7z", "-ir-!srv/data/file one.txt",
                    "/backup/data.7z", "srv/data/*"}));
    EXPECT_EQ(command.workingFolder, "/");
}

// Values of the profile never reach a shell and are never split: a destination made to look
// like more switches stays one argument, and the log line pastes back into the same arguments.
TEST(ArchiverCommandLineTest, HostileValuesStayOneArgumentAndTheLogLinePastesBack) {
    // Mixes both kinds of quotes, a command substitution and backticks with " -sdel ", which would
    // become a switch of its own if the text were split at blanks.
    const std::string hostile = "/x/a\" -sdel \"b/it's $(echo injected) `echo too`.7z";
    for (ArchiverKind kind : {ArchiverKind::WinRar, ArchiverKind::SevenZip, ArchiverKind::WinZip}) {
        ArchiverCall call;
        call.kind = kind;
        call.program = "/opt/my tools/arc";
        // Covers a double blank, quotes that open in the middle of a word and quotes around a
        // whole one. The quotes group text and are then removed, giving "-w/tmp/work dir" and
        // "-mx=9".
        call.parameters = "-r  -w\"/tmp/work dir\" '-mx=9'";
        call.folder = "/data";
        call.archivePath = hostile;
        call.includeMasks = {"file one.txt", "*.*"};
        call.excludeMasks = {"a b;*"};
        const ArchiverCommand command = BuildArchiverCommand(call);
        const Args& args = command.arguments;
        EXPECT_EQ(args.front(), "/opt/my tools/arc");
        EXPECT_EQ(std::count(args.begin(), args.end(), hostile), 1);
        EXPECT_EQ(std::count(args.begin(), args.end(), "-w/tmp/work dir"), 1);
        EXPECT_EQ(std::count(args.begin(), args.end(), "-mx=9"), 1);
        EXPECT_EQ(std::count(args.begin(), args.end(), "-sdel"), 0);

        // A real shell reads the logged line back into exactly the same arguments.
        const std::string script = "for a in \"$@\"; do printf '%s\\n' \"$a\"; done";
        // The quoted program takes 17 + 2 characters and the blank after it one more, 20 in all.
        // That part is cut off below, so the script receives the arguments and the program itself
        // is not started.
        ASSERT_EQ(command.logLine.substr(0, 20), "'/opt/my tools/arc' ");
        // The second "sh" fills $0 of the script; without it the first real argument would land
        // there and be missing from "$@".
        const CommandResult echoed =
            RunShell("sh -c " + ShellQuote(script) + " sh " + command.logLine.substr(20));
        std::string expected;
        // Starts at 1 to skip the program. One line per argument is unambiguous here, because none
        // of the values contains a line break.
        for (size_t i = 1; i < args.size(); ++i) {
            expected += args[i] + "\n";
        }
        EXPECT_EQ(echoed.output, expected) << command.logLine;
    }
}

TEST(ArchiverCommandLineTest, ParametersSplitAtBlanksWithQuotesKept) {
    // Quotes may open anywhere in a word and join what they hold to it. Inside one kind of quote
    // the other is plain text, so the apostrophe in "it's" stays. An empty pair of quotes still
    // counts as an argument, while empty text gives none.
    const struct {
        const char* text;
        Args expected;
    } cases[] = {
        {"-r -t7z", {"-r", "-t7z"}},
        {"  -r\t-t7z  ", {"-r", "-t7z"}},
        {"-p\"two words\" -w'/a b'", {"-ptwo words", "-w/a b"}},
        {"-p\"it's\" '-x\"q\"'", {"-pit's", "-x\"q\""}},
        {"\"\" x", {"", "x"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitParameters(c.text), c.expected) << c.text;
    }
}

TEST(ArchiverCommandLineTest, PasswordsAreMaskedInTheLogLineOnly) {
    // The switch stays visible and only its value becomes "***"; the asterisks are why the log
    // line then quotes that word. Which switch carries a password depends on the archiver: "-p" in
    // either case for 7-Zip, "-hp" and "-p" for WinRAR, "-s" for WinZip. WinRAR's "-p-" holds no
    // password and is shown unchanged.
    const struct {
        ArchiverKind kind;
        const char* parameters;
        const char* secret;
        const char* shown;
    } cases[] = {
        {ArchiverKind::SevenZip, "-r -pS3cret -mhe=on", "S3cret", "-r '-p***' -mhe=on"},
        {ArchiverKind::SevenZip, "-r -P\"two words\"", "two words", "-r '-P***'"},
        {ArchiverKind::WinRar, "-r -hpHidden1 -s", "Hidden1", "-r '-hp***' -s"},
        {ArchiverKind::WinRar, "-r -pPlain2 -p-", "Plain2", "-r '-p***' -p-"},
        {ArchiverKind::WinZip, "-ex -sZipPw3 -rp", "ZipPw3", "-ex '-s***' -rp"},
    };
    for (const auto& c : cases) {
        ArchiverCall call;
        call.kind = c.kind;
        call.program = "arc";
        call.parameters = c.parameters;
        call.folder = "/data";
        call.archivePath = "/out/a-pS3cret.zip";  // not a parameter: shown as it is
        call.includeMasks = {"*"};
        const ArchiverCommand command = BuildArchiverCommand(call);
        EXPECT_THAT(command.logLine, ::testing::HasSubstr(c.shown));
        EXPECT_THAT(command.logLine, ::testing::HasSubstr("/out/a-pS3cret.zip"));
        // Only the part before the archive path is searched, since the path contains "S3cret"
        // itself and would make the first case fail.
        const std::string rest = command.logLine.substr(0, command.logLine.find("/out/"));
        EXPECT_EQ(rest.find(c.secret), std::string::npos) << command.logLine;
        // The archiver itself still gets the password.
        const bool passed =
            std::any_of(command.arguments.begin(), command.arguments.end(),
                        [&](const std::string& a) { return a.find(c.secret) != a.npos; });
        EXPECT_TRUE(passed) << c.parameters;
    }
    EXPECT_EQ(MaskPassword(ArchiverKind::SevenZip, "-p"), "-p");  // asks; nothing to hide
    EXPECT_EQ(MaskPassword(ArchiverKind::WinRar, "-s"), "-s");    // solid, not a password
    // WinZip's password switch also begins with "-s", so masking has to look at the kind of
    // archiver and not at the letters alone.
    EXPECT_EQ(MaskPassword(ArchiverKind::SevenZip, "-sdel"), "-sdel");
}

// The masks select what the built-in writer would: for 7-Zip on Linux "*.*" alone would leave
// out README and Makefile, "file one.txt" under -r would take every sub-folder's copy too, and
// "-x!" would exclude in the top folder only.
TEST(ArchiverCommandLineTest, MasksTranslatedPerArchiver) {
    // `switches` go before the archive and `names` after it. For 7-Zip, "README.*" also yields
    // "README", as its mask would not match a name without a dot, and a name without wildcards
    // moves to an "-ir-!" switch so that it is not searched for in sub-folders. Exclude switches
    // come before these. Empty masks are skipped; WinRAR and WinZip get their include masks
    // unchanged.
    const struct {
        ArchiverKind kind;
        Args includes;
        Args excludes;
        Args switches;
        Args names;
    } cases[] = {
        {ArchiverKind::SevenZip, {"*.*"}, {}, {}, {"*"}},
        {ArchiverKind::SevenZip, {"sub/*.*", "README.*"}, {}, {}, {"sub/*", "README.*", "README"}},
        {ArchiverKind::SevenZip,
         {"file one.txt", "", "*.doc"},
         {"~*.*", ""},
         {"-xr!~*.*", "-ir-!file one.txt"},
         {"*.doc"}},
        {ArchiverKind::WinRar,
         {"*.*", "file one.txt"},
         {"~*.*"},
         {"-x~*.*"},
         {"*.*", "file one.txt"}},
        {ArchiverKind::WinZip, {"*.*"}, {"*.tmp"}, {"-x*.tmp"}, {"*.*"}},
    };
    for (const auto& c : cases) {
        const ArchiverMaskArguments out = TranslateMasks(c.kind, c.includes, c.excludes, "");
        EXPECT_EQ(out.switches, c.switches) << ArchiverDisplayName(c.kind);
        EXPECT_EQ(out.names, c.names) << ArchiverDisplayName(c.kind);
    }
    // A case switch of the user's own is not doubled (7-Zip refuses a switch given twice).
    ArchiverCall call;
    call.kind = ArchiverKind::SevenZip;
    call.program = "7z";
    call.parameters = "-r -ssc";
    call.archivePath = "/o.7z";
    call.includeMasks = {"*"};
    // "-ssc-" normally follows "a" for 7-Zip; here the user's "-ssc" takes its place and keeps its
    // position among the parameters.
    EXPECT_EQ(BuildArchiverCommand(call).arguments, (Args{"7z", "a", "-r", "-ssc", "/o.7z", "*"}));
}

// 7-Zip and WinRAR read the files of our own selection from a list file: no masks, no recursion
// switch (it would match each listed name in every sub-folder), UTF-8 lines, names that are
// never wildcards. Each line names the file as the archiver is to store it from its folder.
TEST(ArchiverCommandLineTest, ListFileFormsForSevenZipAndWinRar) {
    const struct {
        ArchiverKind kind;
        std::string parameters;
        bool fullPath;
        Args arguments;
        std::string folder;
        std::string line;  // of /data/docs/sub/-a b.txt
    } cases[] = {
        {ArchiverKind::SevenZip, "-r -t7z", false,
         Args{"7z", "a", "-ssc-", "-t7z", "-scsUTF-8", "-spd", "/out/d.7z", "@/tmp/list"},
         "/data/docs/", "sub/-a b.txt"},
        {ArchiverKind::SevenZip, "-R0 -mx=9", true,
         Args{"7z", "a", "-ssc-", "-mx=9", "-scsUTF-8", "-spd", "/out/d.7z", "@/tmp/list"}, "/",
         "data/docs/sub/-a b.txt"},
        {ArchiverKind::WinRar, "-r -m5", false,
         Args{"7z", "a", "-m5", "-scfl", "/out/d.7z", "@/tmp/list"}, "/data/docs/", "sub/-a b.txt"},
        {ArchiverKind::WinRar, "-r- -m5", true,
         Args{"7z", "a", "-m5", "-ep2", "-scfl", "/out/d.7z", "@/tmp/list"}, "/data/docs/",
         "sub/-a b.txt"},
    };
    for (const auto& c : cases) {
        ArchiverCall call;
        call.kind = c.kind;
        call.program = "7z";
        call.parameters = c.parameters;
        call.alwaysFullPath = c.fullPath;
        call.folder = "/data/docs/";
        call.archivePath = "/out/d.7z";
        call.includeMasks = {"-a*", "*.txt"};
        call.excludeMasks = {"sub"};
        call.listFile = "/tmp/list";
        const ArchiverCommand command = BuildArchiverCommand(call);
        EXPECT_EQ(command.arguments, c.arguments) << c.parameters;
        EXPECT_EQ(command.workingFolder, c.folder) << c.parameters;
        EXPECT_EQ(ListFileLine(call, "/data/docs/sub/-a b.txt"), c.line) << c.parameters;
    }
    EXPECT_TRUE(ReadsListFile(ArchiverKind::SevenZip));
    EXPECT_TRUE(ReadsListFile(ArchiverKind::WinRar));
    EXPECT_FALSE(ReadsListFile(ArchiverKind::WinZip));
}

TEST(ArchiverCommandLineTest, ExitCodesPerArchiver) {
    EXPECT_EQ(ClassifyExitCode(ArchiverKind::SevenZip, 0), ArchiverExit::Success);
    EXPECT_EQ(ClassifyExitCode(ArchiverKind::SevenZip, 1), ArchiverExit::Warnings);
    EXPECT_EQ(ClassifyExitCode(ArchiverKind::SevenZip, 2), ArchiverExit::Failure);
    EXPECT_EQ(ClassifyExitCode(ArchiverKind::SevenZip, 255), ArchiverExit::Failure);
    EXPECT_EQ(ClassifyExitCode(ArchiverKind::WinRar, 1), ArchiverExit::Warnings);
    EXPECT_EQ(ClassifyExitCode(ArchiverKind::WinRar, 10), ArchiverExit::Failure);
    // The same code 1 that means warnings for 7-Zip and WinRAR is a failure for WinZip, so the
    // codes cannot share one table.
    EXPECT_EQ(ClassifyExitCode(ArchiverKind::WinZip, 1), ArchiverExit::Failure);
}

TEST(ArchiverCommandLineTest, HelperRules) {
    EXPECT_EQ(FolderBelowDriveRoot("C:\\Data\\Docs\\", '\\'), "Data\\Docs\\");
    // For a network path the server name is dropped and the share kept, as the drive is in the
    // line above. A final separator stays only if the input had one.
    EXPECT_EQ(FolderBelowDriveRoot("\\\\server\\share\\dir", '\\'), "share\\dir");
    EXPECT_EQ(WinZipFullPathParameters("-ex -rp"), "-ex -rP");
    // The switch is appended when the parameters have none to change. An existing "-RP" counts as
    // present and is left as it is, so the switch is not given twice.
    EXPECT_EQ(WinZipFullPathParameters("-ex"), "-ex -rP");
    EXPECT_EQ(WinZipFullPathParameters("-ex -RP"), "-ex -RP");
}

TEST(ZipCommentTest, BannerThenLinesWithAlignedColonsAndNoFinalBreak) {
    const std::string comment = BuildZipComment("1.2.3", 0, "data 2026.zip");
    std::vector<std::string> lines;
    size_t start = 0;
    // Collects the lines that end in CR LF; the rest after the last break is added below. A
    // comment ending in a break would therefore give a nineteenth, empty line and fail the count.
    for (size_t at; (at = comment.find("\r\n", start)) != std::string::npos; start = at + 2) {
        lines.push_back(comment.substr(start, at - start));
    }
    lines.push_back(comment.substr(start));
    // ASSERT, because the checks below index the lines directly.
    ASSERT_EQ(lines.size(), 18u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_THAT(lines[i], ::testing::MatchesRegex("[# ]+"));
    }
    EXPECT_EQ(lines[10], "");
    EXPECT_EQ(lines[11], "This archive was created with Tarvelo");
    EXPECT_EQ(lines[13], kProductWebAddress);
    // The labels are padded to the 17 characters of "Date/time created", the longest, so "Tarvelo
    // version" gets two blanks before its colon and "Original name" four.
    EXPECT_EQ(lines[15], "Tarvelo version  : 1.2.3");
    EXPECT_EQ(lines[16], "Date/time created: " + FormatCommentTime(0));
    EXPECT_EQ(lines[17], "Original name    : data 2026.zip");
    // Time 0 falls on 31 December 1969 west of Greenwich and on 1 January 1970 elsewhere, so the
    // pattern accepts both in local time.
    EXPECT_THAT(FormatCommentTime(0),
                ::testing::MatchesRegex("[0-9][0-9] (Dec|Jan) 19[67][0-9] [0-9:]+"));
}

}  // namespace
}  // namespace tarvelo::run
