// Tests of the command-line evaluation: modes, switches and the error messages.
#include "profile/command_line.h"

#include "support/test_support.h"

namespace tarvelo {
namespace {

// Command lines are evaluated without touching the disk: this helper passes a file check that
// knows one existing file, "exists.kvf". The two mode numbers stand for the stored settings, which
// the result starts from and the switches may override. The tests then look at the action to take,
// the run mode, the options and whether the archiver selector is to be changed, going from no
// arguments through a single one to the commands with their switches.
CommandLineResult Evaluate(const std::vector<std::string>& arguments, int32_t nameMode = 0,
                           int32_t destinationMode = 0) {
    return EvaluateCommandLine(arguments, nameMode, destinationMode,
                               [](const std::string& path) { return path == "exists.kvf"; });
}

TEST(CommandLineTest, NoArgumentsIsInteractiveWithTheSettingsDefaults) {
    CommandLineResult result = Evaluate({}, 1, 2);
    EXPECT_EQ(result.Action, CommandLineAction::None);
    EXPECT_EQ(result.Mode, RunMode::Interactive);
    EXPECT_FALSE(result.SelectFormat);
    // Nothing on the command line overrides the 1 and 2 passed in, so both must come through
    // unchanged.
    EXPECT_EQ(result.Options.NameMode, 1);
    EXPECT_EQ(result.Options.DestinationMode, 2);
    EXPECT_EQ(result.Options.Format, "zip");
}

TEST(CommandLineTest, SingleArgument) {
    CommandLineResult run = Evaluate({"exists.kvf"});
    EXPECT_EQ(run.Action, CommandLineAction::RunProfile);
    EXPECT_EQ(run.Mode, RunMode::Profile);
    EXPECT_EQ(run.Options.ProfileFile, "exists.kvf");

    // Not an existing file: the window stays open with the built-in ZIP writer selected.
    CommandLineResult other = Evaluate({"missing.kvf"});
    // A name that does not exist is not treated as an error here: there is no action to run, but
    // the format selection is still set.
    EXPECT_EQ(other.Action, CommandLineAction::None);
    EXPECT_EQ(other.Mode, RunMode::Interactive);
    EXPECT_TRUE(other.SelectFormat);
    EXPECT_EQ(other.ArchiveFormat, 0);
}

TEST(CommandLineTest, CommandsAndMessages) {
    struct Case {
        std::vector<std::string> arguments;
        CommandLineAction action;
        const char* runMode;
        const char* message;
    };
    // Command words and switch names match in any letter case. A known command that lacks its
    // required switch still reports its own run mode beside the error, while an unknown first word
    // leaves the mode name empty. An existing profile followed by a further argument is refused,
    // although on its own it would run.
    const Case cases[] = {
        {{"e", "/file:x.kvf"}, CommandLineAction::EditProfile, "e", ""},
        {{"E", "/FILE:x.kvf"}, CommandLineAction::EditProfile, "e", ""},
        {{"e", "/folder:/data"},
         CommandLineAction::ShowErrorAndEnd,
         "e",
         "Command line command e requires additional /file: parameter."},
        {{"AddTree", "/Folder:/data"}, CommandLineAction::AddTreeAndRun, "addtree", ""},
        {{"addtree", "/file:x.kvf"},
         CommandLineAction::ShowErrorAndEnd,
         "addtree",
         "Command line command addtree requires additional /folder: parameter."},
        {{"x", "x.kvf"}, CommandLineAction::ShowErrorAndEnd, "", "Invalid command line parameter."},
        {{"exists.kvf", "e"},
         CommandLineAction::ShowErrorAndEnd,
         "",
         "Invalid command line parameter."},
    };
    for (const Case& c : cases) {
        // Reads the first two arguments, so every row in the table needs at least two.
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
        CommandLineResult result = Evaluate(c.arguments);
        EXPECT_EQ(result.Action, c.action);
        EXPECT_STREQ(RunModeName(result.Mode), c.runMode);
        EXPECT_EQ(result.Message, c.message);
    }
    // Only the switch name ignores case. The value after the colon keeps its spelling and its
    // space, which matters for file names on case-sensitive systems.
    EXPECT_EQ(Evaluate({"E", "/FILE:Mixed Case.kvf"}).Options.ProfileFile, "Mixed Case.kvf");
    // "e" evaluates nothing further: the archiver selector is left alone.
    EXPECT_FALSE(Evaluate({"e", "/file:x.kvf", "/format:rar"}).SelectFormat);
    // addtree without a folder still sets the archiver before it ends.
    CommandLineResult missing = Evaluate({"addtree", "/format:7z"});
    // The call has no /folder:, yet /format:7z has already taken effect, so the selector is set to
    // index 2.
    EXPECT_TRUE(missing.SelectFormat);
    EXPECT_EQ(missing.ArchiveFormat, 2);
}

TEST(CommandLineTest, AddTreeSwitches) {
    // Both modes start at 0, so the 2 for the parent destination and the 1 for the folder name can
    // only come from the switches.
    CommandLineResult result = Evaluate(
        {"addtree", "/folder:/srv/Data", "/dest:parent", "/format:7z", "/name:folder"}, 0, 0);
    EXPECT_EQ(result.Action, CommandLineAction::AddTreeAndRun);
    EXPECT_EQ(result.Options.Folder, "/srv/Data");
    EXPECT_EQ(result.Options.DestinationMode, 2);
    EXPECT_EQ(result.Options.NameMode, 1);
    EXPECT_TRUE(result.SelectFormat);
    EXPECT_EQ(result.ArchiveFormat, 2);

    struct Case {
        std::string argument;
        int32_t nameMode;
        const char* format;
        int32_t destinationMode;
        const char* destinationPath;
    };
    // Each row gives the complete outcome against a base of name mode 1, format "zip" and
    // destination mode 1. An unknown switch or an unsupported format such as tar leaves that base
    // as it was. A destination that is neither source nor parent becomes mode 3, with the text
    // kept as the path in its original case.
    const Case cases[] = {
        {"/name:COMPLETEly", 0, "zip", 1, ""},  // only the prefix counts
        {"/NAME:folder", 1, "zip", 1, ""},
        {"/format:RAR", 1, "rar", 1, ""},
        {"/format:zipper", 1, "zip", 1, ""},
        {"/dest:Source", 1, "zip", 1, ""},
        {"/DEST:PARENT", 1, "zip", 2, ""},
        {"/dest:/backup/Target", 1, "zip", 3, "/backup/Target"},
        {"/unknown:1", 1, "zip", 1, ""},
        {"/format:tar", 1, "zip", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        // The argument under test comes last, so it has to override what stands before it:
        // "/name:COMPLETEly" turns the 1 set by "/name:folder" back into 0.
        CommandLineResult r = Evaluate({"addtree", "/folder:/d", "/name:folder", c.argument}, 0, 1);
        EXPECT_EQ(r.Options.NameMode, c.nameMode);
        EXPECT_EQ(r.Options.Format, c.format);
        EXPECT_EQ(r.Options.DestinationMode, c.destinationMode);
        EXPECT_EQ(r.Options.DestinationPath, c.destinationPath);
    }
}

}  // namespace
}  // namespace tarvelo
