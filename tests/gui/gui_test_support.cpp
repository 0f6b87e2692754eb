// Helpers of the window tests.
#include "gui_test_support.h"

#include <QAbstractButton>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <cstdio>
#include <map>

#include "profile/profile_file.h"

namespace tarvelo::gui::test {

namespace {

// Keeps the registered test classes and supplies what a window test is built from. Registrations
// run during static initialisation and fill one map, which RunTests walks in name order, creating,
// running and destroying one object at a time. The map is a function-local static, so it exists as
// soon as the first registration from another source file needs it. A Sandbox holds a temporary
// folder for settings, profiles and data, and its Options point a window at that folder with
// choosers that answer from the sandbox's fields.
std::map<QString, std::function<QObject*()>>& Registry() {
    static std::map<QString, std::function<QObject*()>> registry;
    return registry;
}

}  // namespace

TestRegistration::TestRegistration(const char* name, std::function<QObject*()> make) {
    // A second registration under the same name replaces the first, so two classes must not share
    // one.
    Registry()[QString::fromLatin1(name)] = std::move(make);
}

int RunTests(const QString& name, int argc, char** argv) {
    int status = 0;
    bool ran = false;
    for (const auto& [registered, make] : Registry()) {
        if (!name.isEmpty() && registered != name) {
            continue;
        }
        ran = true;
        std::unique_ptr<QObject> object(make());
        status |= QTest::qExec(object.get(), argc, argv);
    }
    // A name no test class is registered under (a test file not built in) is a failure.
    if (!ran) {
        std::fprintf(stderr, "No window test is registered as \"%s\"\n", qPrintable(name));
        return 1;
    }
    return status;
}

Sandbox::Sandbox() {
    dir_.setAutoRemove(true);
}

QString Sandbox::Path(const QString& relative) const {
    return relative.isEmpty() ? dir_.path() : dir_.path() + QLatin1Char('/') + relative;
}

QString Sandbox::MakeFolder(const QString& relative) {
    QDir().mkpath(Path(relative));
    return Path(relative);
}

QString Sandbox::MakeFile(const QString& relative, qint64 size, bool random) {
    const QString path = Path(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray block(64 * 1024, 'x');
    for (qint64 written = 0; written < size;) {
        if (random) {
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()),
                                                  block.size() / 4);
        } else {
            for (int i = 0; i < block.size(); ++i) {
                // The pattern runs on across blocks because the index counts from the start of the
                // file: byte 65535 is 'i' (65535 % 23 = 8) and byte 65536, the first of the second
                // block, is 'j'.
                block[i] = static_cast<char>('a' + (written + i) % 23);
            }
        }
        // Cuts the last block to size: 200000 bytes are three blocks of 65536 and one of 3392.
        // With size 0 the loop is skipped and the file stays empty.
        const qint64 n = std::min<qint64>(block.size(), size - written);
        file.write(block.constData(), n);
        written += n;
    }
    return path;
}

QString Sandbox::WriteSettings(const QStringList& extra) {
    QStringList lines{QStringLiteral("[Application]"), QStringLiteral("FirstTimeHelp=True"),
                      QStringLiteral("DisplayHelp=True"),
                      QStringLiteral("LogFolder=\"%1/logs/\"").arg(Path()),
                      QStringLiteral("SaveLogs=True")};
    lines << extra;
    QFile file(SettingsPath());
    file.open(QIODevice::WriteOnly);
    file.write(lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    return SettingsPath();
}

WindowOptions Sandbox::Options(const QStringList& arguments) {
    WindowOptions options;
    options.settingsFile = SettingsPath().toStdString();
    options.arguments = arguments;
    options.commandLineDelayMs = 10;
    auto recorded = this->recorded;
    options.services.chooseFolder = [this](QWidget*, const QString&, const QString&) {
        return folderAnswer;
    };
    options.services.chooseDestination = [this, recorded](QWidget*, const QStringList&) {
        ++recorded->destinationQuestions;
        return destinationAnswer;
    };
    options.services.chooseOpenFile = [this](QWidget*, const QString&, const QString&) {
        return openAnswer;
    };
    options.services.chooseSaveFile = [this](QWidget*, const QString&, const QString&) {
        return saveAnswer;
    };
    options.services.chooseExistingFile = [this](QWidget*, const QString&, const QString&,
                                                 const QString&) { return fileAnswer; };
    options.services.openUrl = [this, recorded](const QUrl& url) {
        recorded->openedUrls << (url.isLocalFile() ? url.toLocalFile() : url.toString());
        return viewerOpens;
    };
    options.services.playSound = [recorded](const QString& file) { recorded->sounds << file; };
    return options;
}

void AnswerNextBox(QMessageBox::StandardButton button, QString* text) {
    OnNextDialog<QMessageBox>([button, text](QMessageBox* box) {
        if (text != nullptr) {
            *text = box->text();
        }
        if (QAbstractButton* b = box->button(button)) {
            b->click();
        } else {
            // A box without the wanted button is still closed, with that button's value as its
            // result, so the caller is not left blocked.
            box->done(button);
        }
    });
}

QString WriteProfile(const QString& path, const QStringList& folders,
                     const QStringList& archiveNames, const QString& destination,
                     int archiveFormat) {
    Profile profile;
    profile.Options = DefaultProfileOptions();
    profile.Options.ArchiveFormat = archiveFormat;
    profile.Options.AppendDateTime = false;
    profile.Options.VerifyArchives = true;
    for (int i = 0; i < folders.size(); ++i) {
        FolderEntry entry;
        entry.Folder = folders[i].toStdString();
        // value() gives an empty name when there are fewer names than folders.
        entry.ArchiveName = archiveNames.value(i).toStdString();
        entry.DestinationFolder = destination.toStdString();
        profile.Entries.push_back(entry);
    }
    std::string error;
    SaveProfile(profile, path.toStdString(), false, error);
    return path;
}

int RunProgram(const QString& program, const QStringList& arguments, QString* output,
               int timeoutMs) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted() || !process.waitForFinished(timeoutMs)) {
        return -1;
    }
    if (output != nullptr) {
        *output = QString::fromUtf8(process.readAll());
    }
    // A crashed program gives -1 as well, the same as one that did not start or ran past the
    // limit.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

std::map<QString, QString> StoredValues(const QString& path) {
    std::map<QString, QString> values;
    for (const QString& line : QString::fromUtf8(FileBytes(path)).split(QStringLiteral("\r\n"))) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0) {
            values[line.left(equals)] = line.mid(equals + 1);
        }
    }
    return values;
}

}  // namespace tarvelo::gui::test
