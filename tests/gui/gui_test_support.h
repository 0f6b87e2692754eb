// Helpers of the window tests: a temporary folder with a settings file, window options whose
// choosers answer from the test, answering the next modal box, folders to archive.
#pragma once

#include <QDir>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "gui/main_window.h"

namespace tarvelo::gui::test {

// Runs the test class registered as `name` (all of them when empty); QTest's exit code.
int RunTests(const QString& name, int argc, char** argv);

// Registers a test class under its file's name.
struct TestRegistration {
    TestRegistration(const char* name, std::function<QObject*()> make);
};
#define TARVELO_GUI_TEST(Name, Class)                                        \
    static const ::tarvelo::gui::test::TestRegistration registration##Class( \
        Name, [] { return new Class(); })

// What the window asked of the desktop during a test.
struct Recorded {
    QStringList openedUrls;  // local files by their paths, other addresses whole
    QStringList sounds;
    int destinationQuestions = 0;
};

class Sandbox {
  public:
    Sandbox();
    QString Path(const QString& relative = QString()) const;
    // Creates a folder (with parents) and returns its path.
    QString MakeFolder(const QString& relative);
    // Writes a file of `size` bytes (random when `random`, else text) and returns its path.
    QString MakeFile(const QString& relative, qint64 size, bool random = false);
    // The settings file: no first-start help or tour, logs under logs/, plus `extra` lines
    // ("Key=Value") in the Application section.
    QString WriteSettings(const QStringList& extra = {});
    QString SettingsPath() const { return Path(QStringLiteral("settings.kvs")); }
    // Window options over the settings file; choosers answer with the values below.
    WindowOptions Options(const QStringList& arguments = {});

    QString destinationAnswer;
    QString saveAnswer;
    QString openAnswer;
    QString folderAnswer;
    QString fileAnswer;
    // Whether the desktop has a viewer for the documents the window opens.
    bool viewerOpens = true;
    std::shared_ptr<Recorded> recorded = std::make_shared<Recorded>();

  private:
    QTemporaryDir dir_;
};

// Answers the next modal message box with `button` (polling until one shows, up to 10 s); the
// box's text is stored in `text` when given.
void AnswerNextBox(QMessageBox::StandardButton button, QString* text = nullptr);
// Calls `act` on the next modal dialog of type T once it shows.
template <typename T>
void OnNextDialog(std::function<void(T*)> act);

// Writes a profile through the core with one entry per folder (archive names as given,
// destination `destination`, no date in the names, verification on) and returns its path.
QString WriteProfile(const QString& path, const QStringList& folders,
                     const QStringList& archiveNames, const QString& destination,
                     int archiveFormat = 0);

// The bytes of a file (empty when it cannot be read).
QByteArray FileBytes(const QString& path);
// The stored text of every key of a key/value file (a profile or the settings).
std::map<QString, QString> StoredValues(const QString& path);

// Runs a program and returns its exit code (-1 when it could not start).
int RunProgram(const QString& program, const QStringList& arguments, QString* output = nullptr,
               int timeoutMs = 120000);

}  // namespace tarvelo::gui::test

#include "gui_test_support_impl.h"
