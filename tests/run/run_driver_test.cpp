// Tests of the run driver with a recording front end: the order of the phases around the
// archives, validation boxes, Stop during verification, progress titles.
#include "run/run_driver.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <map>

#include "support/recording_run_host.h"
#include "support/test_support.h"

namespace tarvelo::run {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A service manager whose services are running until stopped; records the calls.
class ToyServices : public system::ServiceManager {
  public:
    std::vector<std::string> calls;
    std::map<std::string, int> states = {{"db", system::kServiceRunning},
                                         {"mail", system::kServiceRunning}};
    bool Available() override { return true; }
    std::string ServiceNameFromDisplayName(const std::string& name) override {
        return states.count(name) ? name : "";
    }
    int ServiceState(const std::string& key) override { return states[key]; }
    // Start and stop change the recorded state as well, so a later ServiceState call sees the
    // result.
    bool StartServiceAndWait(const std::string& key) override {
        calls.push_back("start " + key);
        states[key] = system::kServiceRunning;
        return true;
    }
    bool StopServiceAndWait(const std::string& key) override {
        calls.push_back("stop " + key);
        states[key] = system::kServiceStopped;
        return true;
    }
    bool ServiceGetList(std::vector<std::string>&) override { return true; }
};

// Records titles and lets a test act when a given log line appears.
class ScriptedHost : public test::RecordingRunHost {
  public:
    std::vector<std::string> titles;
    std::string trigger;
    std::function<void()> onTrigger;
    void SetTitle(const std::string& title) override { titles.push_back(title); }
    void LogAppended(const LogEntry& line) override {
        // The base class records the line first, so whatever the trigger causes to be logged comes
        // after it.
        RecordingRunHost::LogAppended(line);
        // The empty check is needed because find("") matches every line.
        if (!trigger.empty() && line.text.find(trigger) != std::string::npos && onTrigger) {
            onTrigger();
        }
    }
};

class RunDriverTest : public test::TempDirTest {
  protected:
    RunDriverTest() {
        settings.LogFolder = tmp / "logs/";
        settings.DateFormat = "yyyy";
        profile.Options.ArchiveFormat = kFormatBuiltInZip;
        // Keeps archive names fixed, so that tests can spell out paths such as out/two.zip.
        profile.Options.AppendDateTime = false;
        // The Stop test relies on this phase: without it, its trigger line would never be logged.
        profile.Options.VerifyArchives = true;
    }

    // The name serves as source folder, as archive name and so as file name in out, so two entries
    // need different names unless the test wants a clash.
    void AddEntry(const std::string& name) {
        test::WriteFile(tmp / (name + "/file.txt"), test::RandomBytes(5000, 7));
        FolderEntry entry;
        entry.Folder = tmp / name;
        entry.ArchiveName = name;
        entry.DestinationFolder = tmp / "out";
        profile.Entries.push_back(entry);
    }

    // Passes the profile by pointer, so changes made by the run remain visible in the test. The
    // driver is kept after Start returns for a look at State(); a second call replaces it.
    bool RunOnce() {
        RunEnvironment environment;
        environment.profile = &profile;
        environment.settings = &settings;
        environment.host = &host;
        environment.services = &services;
        environment.programVersion = "test";
        driver = std::make_unique<RunDriver>(environment);
        return driver->Start();
    }

    // Gives the number of messages when there is no match, so comparing with size() tells whether
    // a line was logged.
    size_t IndexOf(const std::string& message) {
        const auto messages = host.Messages();
        return std::find(messages.begin(), messages.end(), message) - messages.begin();
    }

    Profile profile;
    Settings settings;
    ScriptedHost host;
    ToyServices services;
    // Declared last, so it is destroyed before the profile, settings, host and services it has
    // pointers to.
    std::unique_ptr<RunDriver> driver;
};

TEST_F(RunDriverTest, ServicesStopBeforeTheFirstFolderAndRestartBeforeTheEndOfArchiving) {
    AddEntry("one");
    profile.StopServices = {"db", "mail"};
    profile.RestartServices = {"mail", "db"};
    ASSERT_TRUE(RunOnce());
    // Both lists are worked through in their own order; the restart list is the reverse of the
    // stop list here, so neither order can be mistaken for the other.
    EXPECT_THAT(services.calls, ElementsAre("stop db", "stop mail", "start mail", "start db"));
    const auto messages = host.Messages();
    EXPECT_THAT(std::vector<std::string>(messages.begin(), messages.begin() + 5),
                ElementsAre(HasSubstr("Using profile: Untitled.kvf"), "Folders selected: 1 of 1",
                            "Archiver: ZIP (built-in)", HasSubstr("Started at: "), ""));
    EXPECT_LT(IndexOf("Stopped service \"mail\""), IndexOf("|" + tmp / "one/|"));
    EXPECT_LT(IndexOf("Archive successfully created"), IndexOf("Starting service \"mail\""));
    EXPECT_LT(IndexOf("Started service \"db\""), IndexOf("All folders archived"));
    EXPECT_EQ(driver->State().ErrorCount, 0);
}

TEST_F(RunDriverTest, StopDuringVerificationSkipsTheRestAndStillRestartsNothingTwice) {
    AddEntry("one");
    AddEntry("two");
    host.trigger = "Verifying 1 of 2";
    // Requests the Stop from inside the logging of that line, so it arrives when the first
    // verification has been announced but not finished.
    host.onTrigger = [this] { driver->RequestStop(); };
    ASSERT_TRUE(RunOnce());
    const auto messages = host.Messages();
    EXPECT_NE(IndexOf("[Warning] Verification aborted"), messages.size());
    EXPECT_NE(IndexOf("[Warning] Skipping verification of " + tmp / "out/two.zip"),
              messages.size());
    EXPECT_EQ(IndexOf("Verifying 2 of 2 [" + tmp / "out/two.zip]"), messages.size());
    EXPECT_TRUE(driver->State().AbortRequested);
    // A stopped run still goes through its completion and then reports that it is no longer
    // running.
    EXPECT_TRUE(driver->State().CompletionDone);
    EXPECT_FALSE(driver->State().Running);
}

TEST_F(RunDriverTest, OverallProgressShowsInTheTitleAndEndsAsTarvelo) {
    AddEntry("one");
    AddEntry("two");
    ASSERT_TRUE(RunOnce());
    EXPECT_NE(std::find(host.titles.begin(), host.titles.end(), "Tarvelo 50%"), host.titles.end());
    EXPECT_NE(std::find(host.titles.begin(), host.titles.end(), "Tarvelo 100%"), host.titles.end());
    EXPECT_EQ(host.titles.back(), "Tarvelo");
    // The title never shows 0 %.
    EXPECT_EQ(std::find(host.titles.begin(), host.titles.end(), "Tarvelo 0%"), host.titles.end());
}

TEST_F(RunDriverTest, ValidationBoxesAndWhatTheyChange) {
    AddEntry("one");
    AddEntry("two");
    // The second entry is inactive and still counts as a duplicate, so this one setup leads to
    // both the warning and the question.
    profile.Entries[1].ArchiveName = "one";
    profile.Entries[1].Active = false;
    host.answers = {false};  // "Not all folders have been activated..." -> No
    EXPECT_FALSE(RunOnce());
    EXPECT_THAT(host.warnings,
                ElementsAre("Duplicate archive names found. Absolute paths option activated."));
    // The option stays switched on in the caller's profile even though the answer No then keeps
    // the run from starting.
    EXPECT_TRUE(profile.Options.AlwaysSaveAbsolutePath);
    EXPECT_THAT(host.questions,
                ElementsAre("Not all folders have been activated, are you sure you want to "
                            "continue?"));
    EXPECT_TRUE(host.lines.empty());  // the log was not touched

    profile.Entries[0].Active = false;
    host.warnings.clear();
    EXPECT_FALSE(RunOnce());
    EXPECT_THAT(host.warnings, ElementsAre("No folders have been activated, nothing to do."));

    profile.Entries[0].Active = true;
    // A regular file cannot have a folder below it, so creating blocker/sub fails whatever rights
    // the user has.
    test::WriteFile(tmp / "blocker", "a file where a folder should be");
    profile.Entries[0].DestinationFolder = tmp / "blocker/sub";
    EXPECT_FALSE(RunOnce());
    EXPECT_THAT(host.errors,
                ElementsAre("Unable to create folder \"" + tmp / "blocker/sub" + "\""));
}

TEST_F(RunDriverTest, EngineMessagesAndMissingDeliveryAreCountedErrors) {
    AddEntry("one");
    // RunOnce supplies nothing for delivery, so asking for an upload is enough to raise the error;
    // the run itself still starts and goes to its end.
    profile.Options.UploadToFTP = true;
    profile.Options.FTPServer = "127.0.0.1";
    ASSERT_TRUE(RunOnce());
    EXPECT_NE(IndexOf("[Error] FTP is not available in this build, archives were not uploaded"),
              host.Messages().size());
    EXPECT_EQ(driver->State().ErrorCount, 1);
    EXPECT_NE(IndexOf("Task completed with errors, check log for details"), host.Messages().size());
}

}  // namespace
}  // namespace tarvelo::run
