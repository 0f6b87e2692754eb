// The licence question of the first start, with a licence file the test installs: agreeing
// stores AcceptEULA=True and is not asked again; declining ends the program (AskForLicence is
// false, main's exit code 2) and stores nothing; without a licence file, or for an unattended
// run (also of the real program installed beside a licence text), it starts without asking.
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "gui/licence_dialog.h"
#include "gui/main_window.h"
#include "gui_test_support.h"

using namespace tarvelo;
using namespace tarvelo::gui;

namespace {

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Declines a licence question that shows while it lives, recording that it was asked.
struct QuestionRecorder {
    QuestionRecorder() {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<LicenceDialog*>(QApplication::activeModalWidget())) {
                asked = true;
                dialog->DeclineButton()->click();
            }
        });
        timer.start(0);
    }
    QTimer timer;
    bool asked = false;
};

}  // namespace

class LicenceTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init() {
        box_ = std::make_unique<test::Sandbox>();
        box_->WriteSettings();
        docs_ = box_->MakeFolder(QStringLiteral("installed docs"));
    }
    void cleanup() { box_.reset(); }

    void agreeingStoresTheAgreementOnce() {
        InstallLicence();
        QString shown;
        test::OnNextDialog<LicenceDialog>([&](LicenceDialog* dialog) {
            shown = dialog->TextView()->toPlainText();
            dialog->AgreeButton()->click();
        });
        {
            MainWindow window(Options());
            QVERIFY(window.AskForLicence());
        }
        QCOMPARE(shown, kSample);
        // Saved at once, before the window ever closes.
        QVERIFY(Contents(box_->SettingsPath()).contains("AcceptEULA=True"));

        MainWindow again(Options());
        QuestionRecorder recorder;
        QVERIFY(again.AskForLicence());
        QVERIFY(!recorder.asked);
    }

    void decliningEndsTheProgramStoringNothing() {
        InstallLicence();
        const QByteArray before = Contents(box_->SettingsPath());
        test::OnNextDialog<LicenceDialog>(
            [](LicenceDialog* dialog) { dialog->DeclineButton()->click(); });
        {
            MainWindow window(Options());
            QVERIFY(!window.AskForLicence());
        }
        QCOMPARE(Contents(box_->SettingsPath()), before);
    }

    void noQuestionWithoutLicenceTextOrForAnUnattendedRun() {
        const QString profile =
            test::WriteProfile(box_->Path(QStringLiteral("nightly run.kvf")), {}, {}, box_->Path());
        const struct {
            bool installed;
            QStringList arguments;
        } cases[] = {{false, {}}, {true, {profile}}};
        for (const auto& c : cases) {
            if (c.installed) {
                InstallLicence();
            }
            const QByteArray before = Contents(box_->SettingsPath());
            MainWindow window(Options(c.arguments));
            QuestionRecorder recorder;
            QVERIFY(window.AskForLicence());
            QVERIFY(!recorder.asked);
            QCOMPARE(Contents(box_->SettingsPath()), before);
        }
    }

    // The real program, as a timer starts it beside an installed licence text: the run is not
    // held up by the question, and nothing is stored as agreed.
    void realProgramRunsAProfileUnattendedWithoutAsking() {
        const QString installed = box_->MakeFolder(QStringLiteral("installed"));
        const QString program = installed + QStringLiteral("/tarvelo");
        QVERIFY(QFile::copy(QStringLiteral(TARVELO_BIN), program));
        QFile::setPermissions(program, QFile::permissions(QStringLiteral(TARVELO_BIN)));
        docs_ = box_->MakeFolder(QStringLiteral("installed/docs"));
        InstallLicence();
        const QString data = box_->MakeFolder(QStringLiteral("data to keep"));
        box_->MakeFile(QStringLiteral("data to keep/notes.txt"), 2000);
        const QString out = box_->Path(QStringLiteral("out"));
        const QString profile = test::WriteProfile(box_->Path(QStringLiteral("timer.kvf")), {data},
                                                   {QStringLiteral("kept")}, out);
        QString output;
        QCOMPARE(
            test::RunProgram(program, {QStringLiteral("--settings"), box_->SettingsPath(), profile},
                             &output, 60000),
            0);
        QCOMPARE(QDir(out).entryList({QStringLiteral("*.zip")}, QDir::Files).size(), 1);
        QVERIFY(!Contents(box_->SettingsPath()).contains("AcceptEULA"));
    }

  private:
    const QString kSample = QStringLiteral("Sample licence text for the test – Beispieltext.\n");

    void InstallLicence() {
        QFile file(docs_ + QStringLiteral("/licence.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kSample.toUtf8());
    }
    WindowOptions Options(const QStringList& arguments = {}) {
        WindowOptions options = box_->Options(arguments);
        options.documentFolder = docs_;
        return options;
    }

    std::unique_ptr<test::Sandbox> box_;
    QString docs_;
};

TARVELO_GUI_TEST("licence", LicenceTest);
#include "licence_test.moc"
