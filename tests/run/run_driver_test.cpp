// Tests of the run driver with a recording front end: the order of the phases around the
// archives, validation boxes, Stop during verification, progress titles.
#include "run/run_driver.h"

#include <gmock/gmock.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "platform/platform.h"
#include "profile/profile_file.h"
#include "run/profile_run_lock.h"
#include "run/run_texts.h"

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
    // Display name and key are the same word here, and a name not in the map resolves to an empty
    // key. Start and stop write this map, so ServiceState() answers with what the last call left
    // behind.
    std::map<std::string, int> states = {{"db", system::kServiceRunning},
                                         {"mail", system::kServiceRunning}};
    bool Available() override { return true; }
    std::string ServiceNameFromDisplayName(const std::string& name) override {
        return states.count(name) ? name : "";
    }
    int ServiceState(const std::string& key) override { return states[key]; }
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
    // An empty trigger turns the callback off. Otherwise it fires for every logged line that
    // contains this text, not just the first, so a test that runs twice clears it or lets it fire
    // again.
    std::string trigger;
    std::function<void()> onTrigger;
    // Called when the run shows a folder it starts archiving, and when it shows a side progress.
    std::function<void(const std::string& folder)> onShowFolder;
    std::function<void(const std::string& label)> onSideProgress;
    void SetTitle(const std::string& title) override { titles.push_back(title); }
    void ShowFolder(const std::string& folder, const std::string&) override {
        if (onShowFolder) {
            onShowFolder(folder);
        }
    }
    void ShowSideProgress(int, const std::string& label) override {
        if (onSideProgress) {
            onSideProgress(label);
        }
    }
    void LogAppended(const LogEntry& line) override {
        // Recording comes first, so the line that set it off is already among Messages() when
        // onTrigger runs. The callback runs inside the logging call, which means on the thread of
        // the run and in the middle of its current step.
        RecordingRunHost::LogAppended(line);
        if (!trigger.empty() && line.text.find(trigger) != std::string::npos && onTrigger) {
            onTrigger();
        }
    }
};

class RunDriverTest : public test::TempDirTest {
  protected:
    // With AppendDateTime off, an archive's file is just its name plus .zip, which is why the
    // tests can look for out/one.zip. Verification is on because the Stop test waits for the line
    // that begins it.
    RunDriverTest() {
        settings.LogFolder = tmp / "logs/";
        settings.DateFormat = "yyyy";
        profile.Options.ArchiveFormat = kFormatBuiltInZip;
        profile.Options.AppendDateTime = false;
        profile.Options.VerifyArchives = true;
    }

    // Makes a folder with one file of 5000 bytes and an entry that archives it into out. The
    // folder out is not created here, so the run has to make it, and a test can tell from its
    // absence that a refused run did not get that far.
    void AddEntry(const std::string& name) {
        test::WriteFile(tmp / (name + "/file.txt"), test::RandomBytes(5000, 7));
        FolderEntry entry;
        entry.Folder = tmp / name;
        entry.ArchiveName = name;
        entry.DestinationFolder = tmp / "out";
        profile.Entries.push_back(entry);
    }

    bool RunOnce() { return Run() == StartResult::Ran; }

    // Builds a new driver each time but keeps it in the fixture, so State() can be read after the
    // run. Setting the owner makes the host apply the run's reported changes to this profile; the
    // test that needs the profile left alone builds its own RunDriver instead.
    StartResult Run() {
        RunEnvironment environment;
        environment.profile = &profile;
        environment.settings = &settings;
        environment.host = &host;
        environment.services = &services;
        environment.programVersion = "test";
        host.owner = &profile;
        driver = std::make_unique<RunDriver>(environment);
        return driver->Start();
    }

    // Gives the number of messages when the line is absent. So comparing with messages.size()
    // tests for presence, and a missing left-hand line makes an EXPECT_LT of two indexes fail.
    size_t IndexOf(const std::string& message) {
        const auto messages = host.Messages();
        return std::find(messages.begin(), messages.end(), message) - messages.begin();
    }

    Profile profile;
    Settings settings;
    ScriptedHost host;
    ToyServices services;
    std::unique_ptr<RunDriver> driver;
};

// The window runs profiles through the same Start as tarvelo-run: a profile that another
// process holds is refused before any check (no folder made, no name cleaned), with its box.
TEST_F(RunDriverTest, AProfileAnotherProcessIsRunningIsRefusedBeforeAnyCheck) {
    AddEntry("one");
    profile.Entries[0].ArchiveName = "needs cleaning?";
    test::WriteFile(tmp / "p.kvf", "[]\r\n");
    profile.CurrentProfile = tmp / "p.kvf";
    // The child reports through ready that it holds the lock, and then waits on release until the
    // test closes its end. The lock is thus held during the first Run(), and the test decides when
    // the holder goes.
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        close(ready[0]);
        close(release[1]);  // else the read below never sees the end
        ProfileRunLock lock;
        std::string message;
        const bool locked = lock.Acquire(tmp / "p.kvf", std::time(nullptr), message) ==
                            ProfileRunLock::Outcome::Locked;
        const char answer = locked ? 'y' : 'n';
        (void)!write(ready[1], &answer, 1);
        char done = 0;
        (void)!read(release[0], &done, 1);  // until the test closes its end
        // _exit() ends the child without destructors or exit handlers, so it neither tears down
        // its copy of the fixture nor runs the destructor of its lock. The second Run() has to get
        // the profile after a holder that simply ended.
        _exit(0);
    }
    // Without this the parent would itself hold a writing end, and the read below would wait for
    // ever if the child ended before answering. With it closed, that read returns 0 and the
    // assertion fails.
    close(ready[1]);
    close(release[0]);
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');

    EXPECT_EQ(Run(), StartResult::ProfileInUse);
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_THAT(host.errors[0], HasSubstr("Profile " + tmp / "p.kvf" + " is being run by process " +
                                          std::to_string(holder) + " since "));
    EXPECT_FALSE(std::filesystem::exists(tmp / "out"));
    EXPECT_EQ(profile.Entries[0].ArchiveName, "needs cleaning?");

    // Closing the last writing end makes the child's read return, and waitpid() makes sure the
    // child is gone before the profile is run again.
    close(release[1]);
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    host.errors.clear();
    EXPECT_EQ(Run(), StartResult::Ran);
    EXPECT_TRUE(host.errors.empty());
    EXPECT_FALSE(std::filesystem::exists(ProfileLockPath(tmp / "p.kvf")));
}

TEST_F(RunDriverTest, ServicesStopBeforeTheFirstFolderAndRestartBeforeTheEndOfArchiving) {
    AddEntry("one");
    // The two lists name the services in opposite orders, so the expected calls show that each
    // list is followed as written and that restarting does not simply repeat the order of
    // stopping.
    profile.StopServices = {"db", "mail"};
    profile.RestartServices = {"mail", "db"};
    ASSERT_TRUE(RunOnce());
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
    // The line is logged as the first archive's verification starts, and RequestStop() is called
    // from inside it. The first archive is then reported as aborted and the second only as
    // skipped, without a verifying line of its own.
    host.trigger = "Verifying 1 of 2";
    host.onTrigger = [this] { driver->RequestStop(); };
    ASSERT_TRUE(RunOnce());
    const auto messages = host.Messages();
    EXPECT_NE(IndexOf("[Warning] Verification aborted"), messages.size());
    EXPECT_NE(IndexOf("[Warning] Skipping verification of " + tmp / "out/two.zip"),
              messages.size());
    EXPECT_EQ(IndexOf("Verifying 2 of 2 [" + tmp / "out/two.zip]"), messages.size());
    EXPECT_TRUE(driver->State().AbortRequested);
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
    // An inactive entry still counts in the check for duplicate names: entry 1 is switched off
    // below, yet its name brings the warning and turns on absolute paths.
    profile.Entries[1].ArchiveName = "one";
    profile.Entries[1].Active = false;
    host.answers = {false};  // "Not all folders have been activated..." -> No
    EXPECT_FALSE(RunOnce());
    EXPECT_THAT(host.warnings,
                ElementsAre("Duplicate archive names found. Absolute paths option activated."));
    EXPECT_TRUE(profile.Options.AlwaysSaveAbsolutePath);
    EXPECT_THAT(host.questions,
                ElementsAre("Not all folders have been activated, are you sure you want to "
                            "continue?"));
    EXPECT_TRUE(host.lines.empty());  // the log was not touched

    // The option turned on by the first attempt has stayed on in the profile, so the duplicate
    // names bring no second warning and the one about active folders stands alone.
    profile.Entries[0].Active = false;
    host.warnings.clear();
    EXPECT_FALSE(RunOnce());
    EXPECT_THAT(host.warnings, ElementsAre("No folders have been activated, nothing to do."));

    profile.Entries[0].Active = true;
    // A plain file on the path makes creating blocker/sub fail for every user; a folder without
    // write permission would not stop root.
    test::WriteFile(tmp / "blocker", "a file where a folder should be");
    profile.Entries[0].DestinationFolder = tmp / "blocker/sub";
    EXPECT_FALSE(RunOnce());
    EXPECT_THAT(host.errors,
                ElementsAre("Unable to create folder \"" + tmp / "blocker/sub" + "\""));
}

TEST_F(RunDriverTest, EngineMessagesAndMissingDeliveryAreCountedErrors) {
    AddEntry("one");
    // Run() puts no delivery part in the environment, so asking for an upload has to end in one
    // counted error and not in a refusal to start.
    profile.Options.UploadToFTP = true;
    profile.Options.FTPServer = "127.0.0.1";
    ASSERT_TRUE(RunOnce());
    EXPECT_NE(IndexOf("[Error] FTP is not available in this build, archives were not uploaded"),
              host.Messages().size());
    EXPECT_EQ(driver->State().ErrorCount, 1);
    EXPECT_NE(IndexOf("Task completed with errors, check log for details"), host.Messages().size());
}

TEST_F(RunDriverTest, TheRunChangesItsOwnCopyAndReportsEachChangeWhenItHappens) {
    AddEntry("one");
    AddEntry("two");
    // Both ':' and '?' become '_', so the names differ as typed and clash as a_b only after
    // cleaning. The duplicate check has to come second, which is the order of the first three
    // events below.
    profile.Entries[0].ArchiveName = "a:b";
    profile.Entries[1].ArchiveName = "a?b";  // cleaned, the two names are the same
    const Profile before = profile;
    // Without an owner the host records the events and applies none, so a change in this profile
    // could only come from the run itself. Run() would set the owner, which is why the driver is
    // built by hand here.
    host.owner = nullptr;
    RunEnvironment environment;
    environment.profile = &profile;
    environment.settings = &settings;
    environment.host = &host;
    RunDriver run(environment);
    ASSERT_EQ(run.Start(), StartResult::Ran);

    // The owner's profile was never touched by the run...
    EXPECT_EQ(profile.Entries[0].ArchiveName, "a:b");
    EXPECT_EQ(profile.Entries[1].LastSuccess, before.Entries[1].LastSuccess);
    EXPECT_FALSE(profile.Options.AlwaysSaveAbsolutePath);
    // ...which said what it changed, in the order it changed it.
    ASSERT_EQ(host.profileEvents.size(), 7u);
    EXPECT_THAT(
        std::vector<std::string>(host.profileEvents.begin(), host.profileEvents.begin() + 4),
        ElementsAre("cleaned 0 a_b", "cleaned 1 a_b", "option absolute 1", "started"));
    // The event ends with the time of success. DateFormat is "yyyy", so that part starts with the
    // year, whose first digit is the 2 expected here.
    EXPECT_THAT(host.profileEvents[4], testing::StartsWith("finished 0 a_b 2"));
    EXPECT_THAT(host.profileEvents[5], testing::StartsWith("finished 1 a_b 2"));
    EXPECT_EQ(host.profileEvents[6], "completed");
    EXPECT_EQ(run.RunProfile().Entries[1].LastSuccess,
              host.profileEvents[5].substr(std::string("finished 1 a_b ").size()));
}

TEST_F(RunDriverTest, TheOwnerAppliesTheEventsAndSavesTheEntriesAsARunAlwaysHas) {
    AddEntry("one");
    AddEntry("two");
    profile.Entries[1].ArchiveName = "t w*o";
    profile.CurrentProfile = tmp / "saved.kvf";
    std::string error;
    ASSERT_TRUE(SaveProfile(profile, profile.CurrentProfile, false, error)) << error;
    ASSERT_TRUE(RunOnce());
    EXPECT_EQ(profile.Entries[1].ArchiveName, "t_w_o");
    EXPECT_FALSE(profile.Running);
    Profile reloaded;
    ASSERT_TRUE(LoadProfile(reloaded, profile.CurrentProfile, FileNameRules::FromSettings(settings),
                            error));
    ASSERT_EQ(reloaded.Entries.size(), 2u);
    EXPECT_EQ(reloaded.Entries[1].ArchiveName, "t_w_o");
    EXPECT_EQ(reloaded.Entries[0].LastSuccess, profile.Entries[0].LastSuccess);
    EXPECT_EQ(reloaded.Entries[1].LastSuccess, profile.Entries[1].LastSuccess);
    EXPECT_FALSE(profile.Entries[1].LastSuccess.empty());

    // Edits while a run goes are not counted: the owner's profile is "running" in between.
    host.onTrigger = [this] {
        // Called from inside the run's logging, after its start and before its completion. The
        // owner's profile is marked as running then, and IncrementChanges() must leave the count
        // alone; the 0 checked afterwards covers this call and the run's own updates.
        profile.IncrementChanges();
        EXPECT_TRUE(profile.Running);
    };
    host.trigger = "Archive successfully created";
    profile.SetChangeCount(0);
    ASSERT_TRUE(RunOnce());
    EXPECT_EQ(profile.ProfileChangeCount, 0);

    // A profile file that cannot be written is a warning in the log; the run goes on.
    std::filesystem::remove(profile.CurrentProfile);
    // A folder under the profile's own name makes writing the file fail. The run with its two
    // entries leaves two warnings, and as warnings they keep ErrorCount at 0.
    std::filesystem::create_directory(profile.CurrentProfile);
    host.trigger.clear();
    ASSERT_TRUE(RunOnce());
    const auto messages = host.Messages();
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [&](const std::string& m) {
                                return m.rfind("[Warning] ", 0) == 0 &&
                                       m.find(profile.CurrentProfile) != std::string::npos;
                            }),
              2);
    EXPECT_EQ(driver->State().ErrorCount, 0);
}

TEST_F(RunDriverTest, StartNamesTheCheckThatStoppedTheRunAndWhatFollows) {
    struct Case {
        const char* name;
        std::function<void(Profile&, Settings&)> setUp;
        StartResult expected;
        StartFollowUp followUp;
    };
    const std::string missing = tmp / "no/such/archiver";
    const std::vector<Case> cases = {
        {"log mail without server", [](Profile& p, Settings&) { p.Options.SendEMail = true; },
         StartResult::LogMailNeedsServer, StartFollowUp::None},
        {"log mail without address",
         [](Profile& p, Settings& s) {
             p.Options.SendEMail = true;
             // A complete server setup gets past the check for a server, so that the missing
             // address is the first thing wrong. Without these lines the case would stop at
             // LogMailNeedsServer like the one before.
             s.SMTPServer = "127.0.0.1";
             s.SMTPPort = 25;
             s.SMTPEMail = "me@example.org";
         },
         StartResult::LogMailNeedsAddress, StartFollowUp::LogMailAddress},
        {"archive mail without server",
         [](Profile& p, Settings&) { p.Options.MailArchives = true; },
         StartResult::ArchiveMailNeedsServer, StartFollowUp::None},
        {"archive mail without address",
         [](Profile& p, Settings& s) {
             p.Options.MailArchives = true;
             s.SMTPServer = "127.0.0.1";
             s.SMTPPort = 25;
             s.SMTPEMail = "me@example.org";
         },
         StartResult::ArchiveMailNeedsAddress, StartFollowUp::ArchiveMailAddress},
        {"no folders", [](Profile& p, Settings&) { p.Entries.clear(); }, StartResult::NoFolders,
         StartFollowUp::FolderSelection},
        {"no archive name", [](Profile& p, Settings&) { p.Entries[0].ArchiveName.clear(); },
         StartResult::MissingArchiveName, StartFollowUp::None},
        {"no destination", [](Profile& p, Settings&) { p.Entries[0].DestinationFolder.clear(); },
         StartResult::MissingDestination, StartFollowUp::None},
        {"no archiver", [](Profile& p, Settings&) { p.Options.ArchiveFormat = -1; },
         StartResult::NoArchiveFormat, StartFollowUp::None},
        {"destination not made",
         [this](Profile& p, Settings&) {
             test::WriteFile(tmp / "blocker", "x");
             p.Entries[0].DestinationFolder = tmp / "blocker/sub";
         },
         StartResult::DestinationNotCreated, StartFollowUp::None},
        {"nothing active", [](Profile& p, Settings&) { p.Entries[0].Active = false; },
         StartResult::NoActiveFolders, StartFollowUp::None},
        {"inactive declined",
         [this](Profile& p, Settings&) {
             // Here p is the fixture's own profile, so AddEntry() adds to the very list that the
             // next line indexes. The queued answer is a No to the question about inactive
             // folders.
             AddEntry("two");
             p.Entries[1].Active = false;
             host.answers = {false};
         },
         StartResult::InactiveFoldersDeclined, StartFollowUp::None},
        {"7-Zip not configured",
         [](Profile& p, Settings&) { p.Options.ArchiveFormat = kFormatSevenZip; },
         StartResult::ArchiverNotConfigured, StartFollowUp::Preferences},
        {"WinZip not configured",
         [](Profile& p, Settings&) { p.Options.ArchiveFormat = kFormatWinZip; },
         StartResult::ArchiverNotConfigured, StartFollowUp::None},
        {"WinRAR not found",
         [missing](Profile& p, Settings& s) {
             p.Options.ArchiveFormat = kFormatWinRAR;
             s.WinRARPath = missing;
         },
         StartResult::ArchiverNotFound, StartFollowUp::Preferences},
        {"WinZip not found",
         [missing](Profile& p, Settings& s) {
             // WinZip gets no follow-up when its path is unset but leads to the preferences when
             // the path names nothing. FollowUpFor() needs the format as well as the result:
             // ArchiverNotConfigured leads to the preferences for 7-Zip and to nothing for WinZip.
             p.Options.ArchiveFormat = kFormatWinZip;
             s.WinZipPath = missing;
         },
         StartResult::ArchiverNotFound, StartFollowUp::Preferences},
    };
    const Profile base = profile;
    const Settings baseSettings = settings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        profile = base;
        settings = baseSettings;
        AddEntry("one");
        // A new host drops the boxes and answers of the case before. It must come before setUp,
        // which may queue an answer; so must AddEntry(), since several cases change Entries[0].
        host = ScriptedHost();
        c.setUp(profile, settings);
        EXPECT_EQ(Run(), c.expected);
        EXPECT_EQ(FollowUpFor(c.expected, profile.Options.ArchiveFormat), c.followUp);
        EXPECT_EQ(host.warnings.size() + host.errors.size() + host.questions.size(), 1u);
        EXPECT_TRUE(host.lines.empty());  // nothing ran
        EXPECT_EQ(std::count(host.profileEvents.begin(), host.profileEvents.end(), "started"), 0);
    }
}

TEST_F(RunDriverTest, AWindowThreadReadsProgressAndMovesTheSliderWithoutChangingItsOwnPriority) {
    AddEntry("one");
    AddEntry("two");
    const platform::ThreadId windowThread = platform::CurrentThreadId();
    const platform::PriorityClass windowPriority = platform::GetThreadPriority(windowThread);
    RunEnvironment environment;
    environment.profile = &profile;
    environment.settings = &settings;
    environment.host = &host;
    RunDriver run(environment);
    EXPECT_EQ(run.SetWorkPriority(platform::PriorityClass::Idle), platform::PriorityClass::Other)
        << "no run: nothing to change";

    // The slider moves (on this thread) once archiving has ended; the worker waits for it, as
    // it would be waiting for its next step anyway.
    std::atomic<bool> moveSlider{false};
    std::atomic<bool> moved{false};
    platform::PriorityClass workerAfter = platform::PriorityClass::Other;
    host.trigger = "All folders archived";
    // A handshake of two flags: the worker raises moveSlider and spins until moved, and the test's
    // thread changes the priority in between. The worker reads its own priority only after moved,
    // so it sees the new value.
    host.onTrigger = [&] {
        moveSlider = true;
        while (!moved) {
            std::this_thread::yield();
        }
        workerAfter = platform::GetThreadPriority(platform::CurrentThreadId());
    };
    std::thread worker([&] { EXPECT_EQ(run.Start(), StartResult::Ran); });
    int reads = 0;
    RunProgress seen;
    // Progress() is called over and over while the worker is archiving, so it has to work from a
    // thread other than the run's. The folder number may grow meanwhile, but not beyond the two
    // entries.
    while (!moveSlider) {
        seen = run.Progress();
        ++reads;
        EXPECT_LE(seen.FolderNumber, 2);
        std::this_thread::yield();
    }
    EXPECT_EQ(run.SetWorkPriority(platform::PriorityClass::Idle), platform::PriorityClass::Idle);
    moved = true;
    worker.join();
    EXPECT_GT(reads, 0);
    EXPECT_EQ(workerAfter, platform::PriorityClass::Idle);
    EXPECT_EQ(platform::GetThreadPriority(windowThread), windowPriority);
    const RunProgress last = run.Progress();
    EXPECT_TRUE(last.CompletionDone);
    EXPECT_FALSE(last.Running);
    EXPECT_EQ(last.FolderNumber, 2);
    EXPECT_EQ(last.ErrorCount, 0);
    EXPECT_EQ(last.CreatedArchiveCount, 2);
}

// Emptying works from what the archive holds as it was read: a file of the first folder that
// changes while the second folder is archived stays, as does one created meanwhile.
TEST_F(RunDriverTest, EmptyingDeletesOnlyTheFilesStillAsTheirArchiveHoldsThem) {
    AddEntry("one");
    AddEntry("two");
    const std::string one = tmp / "one";
    test::WriteFile(one + "/same.txt", "unchanged");
    test::WriteFile(one + "/rewritten.txt", "old text");
    test::WriteFile(one + "/appended.txt", "first part");
    test::WriteFile(one + "/replaced.txt", "old copy");
    profile.Options.EmptyFolders = true;
    profile.Options.DeleteFolders = true;
    host.onShowFolder = [&](const std::string& folder) {
        // By the time the second folder is shown, the first has been read into its archive but not
        // yet emptied, so the changes below fall between the two.
        if (folder != tmp / "two") {
            return;
        }
        test::WriteFile(one + "/rewritten.txt", "new text");  // same size, new time
        // The temporary stream closes at the end of this statement, so the added text is in the
        // file before the run goes on.
        std::ofstream(one + "/appended.txt", std::ios::app) << ", second part";
        // Another file under the same name, size and modification time: only its inode differs.
        test::WriteFile(one + "/replacement", "new copy");
        // The time is copied before the rename, because the rename keeps it but replaces the file
        // it is copied from. With "old copy" and "new copy" both 8 bytes long, size and time
        // cannot tell the two apart.
        std::filesystem::last_write_time(one + "/replacement",
                                         std::filesystem::last_write_time(one + "/replaced.txt"));
        std::filesystem::rename(one + "/replacement", one + "/replaced.txt");
        test::WriteFile(one + "/created.txt", "in no archive");
    };
    ASSERT_TRUE(RunOnce());
    EXPECT_EQ(driver->State().ErrorCount, 0);

    struct Expected {
        const char* name;
        const char* content;  // nullptr: deleted
    };
    for (const Expected& e :
         {Expected{"file.txt", nullptr}, Expected{"same.txt", nullptr},
          Expected{"rewritten.txt", "new text"},
          Expected{"appended.txt", "first part, second part"}, Expected{"replaced.txt", "new copy"},
          Expected{"created.txt", "in no archive"}}) {
        const std::string path = one + "/" + e.name;
        if (e.content == nullptr) {
            EXPECT_FALSE(std::filesystem::exists(path)) << path;
        } else {
            ASSERT_TRUE(std::filesystem::exists(path)) << path;
            EXPECT_EQ(test::ReadFile(path), e.content) << path;
        }
    }
    for (const char* name : {"rewritten.txt", "appended.txt", "replaced.txt"}) {
        EXPECT_NE(IndexOf("[Warning] Not deleting " + one + "/" + name +
                          ": changed since it was archived"),
                  host.Messages().size())
            << name;
    }
    // The archive holds the old contents, and the second folder is gone as asked.
    for (const auto& [name, content] :
         std::map<std::string, std::string>{{"rewritten.txt", "old text"},
                                            {"appended.txt", "first part"},
                                            {"replaced.txt", "old copy"}}) {
        EXPECT_EQ(
            test::RunShell("unzip -p " + test::ShellQuote(tmp / "out/one.zip") + " " + name).output,
            content);
    }
    // The folder two has lost its only file and goes. The folder one still holds the four files
    // that were kept, so it stays although DeleteFolders is on.
    EXPECT_FALSE(std::filesystem::exists(tmp / "two"));
    EXPECT_TRUE(std::filesystem::exists(one));
}

// A file changed after it was read but before its archive attribute is cleared keeps the
// attribute, so the next incremental archive takes its new state.
TEST_F(RunDriverTest, AFileChangedBeforeItsMarkStaysMarkedForTheNextIncrementalArchive) {
    AddEntry("one");
    const std::string changed = tmp / "one/file.txt";
    const std::string steady = tmp / "one/steady.txt";
    test::WriteFile(steady, "stays as it was");
    if (!platform::ArchiveAttributeSupported(changed)) {
        GTEST_SKIP() << "no user extended attributes on " << tmp.path();
    }
    profile.Entries[0].Attributes = "Incremental";
    host.answers = {true};  // a baseline: every file
    bool rewritten = false;
    host.onSideProgress = [&](const std::string& label) {
        // The label comes up when the run gets to clearing the marks, after the files were read
        // into the archive. The flag limits the rewrite to the first time, as the same label may
        // be shown again.
        if (label == kResettingAttributesLabel && !rewritten) {
            rewritten = true;
            test::WriteFile(changed, "written while the run marked its files");
        }
    };
    ASSERT_TRUE(RunOnce());
    ASSERT_TRUE(rewritten);
    EXPECT_EQ(driver->State().ErrorCount, 0);
    // steady.txt is the counterpart that shows marks were cleared at all; without it, a run that
    // cleared nothing would pass.
    EXPECT_TRUE(platform::IsArchiveAttributeSet(changed));
    EXPECT_FALSE(platform::IsArchiveAttributeSet(steady));

    std::filesystem::remove(tmp / "out/one.zip");
    host = ScriptedHost();
    host.owner = &profile;
    host.answers = {false};  // no baseline: only what changed
    ASSERT_TRUE(RunOnce());
    // unzip -Z1 prints just the names, one to a line. steady.txt is not among them, since its mark
    // was cleared by the first run.
    EXPECT_EQ(test::RunShell("unzip -Z1 " + test::ShellQuote(tmp / "out/one.zip")).output,
              "file.txt\n");
    EXPECT_EQ(
        test::RunShell("unzip -p " + test::ShellQuote(tmp / "out/one.zip") + " file.txt").output,
        "written while the run marked its files");
}

}  // namespace
}  // namespace tarvelo::run
