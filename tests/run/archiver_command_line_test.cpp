// Tests of the external archivers' command lines and the ZIP comment text.
#include "run/archiver_command_line.h"

#include <gmock/gmock.h>

#include "run/zip_comment.h"

namespace tarvelo::run {
namespace {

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

TEST(ArchiverCommandLineTest, WindowsFormsAsDocumented) {
    const std::string rar = "C:\\Program Files\\WinRAR\\Rar.exe";
    const struct {
        ArchiverCall call;
        std::string expected;
        std::string workingFolder;
    } cases[] = {
        {WindowsCall(ArchiverKind::WinRar, rar, "-r -dh -m5 -s", false),
         rar + " a -r -dh -m5 -s -x~*.* \"D:\\Backup\\Data.rar\" *.doc *.xls", "C:\\Data\\Docs\\"},
        {WindowsCall(ArchiverKind::WinRar, rar, "-r -dh -m5 -s", true),
         rar + " a -r -dh -m5 -s -ep2  -x~*.* \"D:\\Backup\\Data.rar\" *.doc *.xls",
         "C:\\Data\\Docs\\"},
        {WindowsCall(ArchiverKind::SevenZip, "7z.exe", "-r -t7z", false),
         "7z.exe a -r -t7z -x!~*.* \"D:\\Backup\\Data.rar\" *.doc *.xls", "C:\\Data\\Docs\\"},
        {WindowsCall(ArchiverKind::SevenZip, "7z.exe", "-r -t7z", true),
         "7z.exe a -r -t7z -x!~*.* \"D:\\Backup\\Data.rar\" \"Data\\Docs\\*.doc\" "
         "\"Data\\Docs\\*.xls\"",
         "C:\\"},
        {WindowsCall(ArchiverKind::WinZip, "wzzip.exe", "-ex -rp", false),
         "wzzip.exe -ex -rp -x~*.* \"D:\\Backup\\Data.rar\" *.doc *.xls", "C:\\Data\\Docs\\"},
        {WindowsCall(ArchiverKind::WinZip, "wzzip.exe", "-ex -rp", true),
         "wzzip.exe -ex -rP -x~*.* \"D:\\Backup\\Data.rar\" \"C:\\Data\\Docs\\*.doc\" "
         "\"C:\\Data\\Docs\\*.xls\"",
         "C:\\Data\\Docs\\"},
    };
    for (const auto& c : cases) {
        const ArchiverCommand command = BuildArchiverCommand(c.call, '\\');
        EXPECT_EQ(command.commandLine, c.expected);
        EXPECT_EQ(command.workingFolder, c.workingFolder) << c.expected;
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
    call.includeMasks = {"*"};
    const ArchiverCommand command = BuildArchiverCommand(call);
    EXPECT_EQ(command.commandLine, "/usr/bin/7z a -r -t7z \"/backup/data.7z\" \"srv/data/*\"");
    EXPECT_EQ(command.workingFolder, "/");
}

TEST(ArchiverCommandLineTest, HelperRules) {
    EXPECT_EQ(FolderBelowDriveRoot("C:\\Data\\Docs\\", '\\'), "Data\\Docs\\");
    EXPECT_EQ(FolderBelowDriveRoot("\\\\server\\share\\dir", '\\'), "share\\dir");
    EXPECT_EQ(WinZipFullPathParameters("-ex -rp"), "-ex -rP");
    EXPECT_EQ(WinZipFullPathParameters("-ex"), "-ex -rP");
    EXPECT_EQ(WinZipFullPathParameters("-ex -RP"), "-ex -RP");
}

TEST(ZipCommentTest, BannerThenLinesWithAlignedColonsAndNoFinalBreak) {
    const std::string comment = BuildZipComment("1.2.3", 0, "data 2026.zip");
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at; (at = comment.find("\r\n", start)) != std::string::npos; start = at + 2) {
        lines.push_back(comment.substr(start, at - start));
    }
    lines.push_back(comment.substr(start));
    ASSERT_EQ(lines.size(), 18u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_THAT(lines[i], ::testing::MatchesRegex("[# ]+"));
    }
    EXPECT_EQ(lines[10], "");
    EXPECT_EQ(lines[11], "This archive was created with Tarvelo");
    EXPECT_EQ(lines[13], kProductWebAddress);
    EXPECT_EQ(lines[15], "Tarvelo version  : 1.2.3");
    EXPECT_EQ(lines[16], "Date/time created: " + FormatCommentTime(0));
    EXPECT_EQ(lines[17], "Original name    : data 2026.zip");
    EXPECT_THAT(FormatCommentTime(0),
                ::testing::MatchesRegex("[0-9][0-9] (Dec|Jan) 19[67][0-9] [0-9:]+"));
}

}  // namespace
}  // namespace tarvelo::run
