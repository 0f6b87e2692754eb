// SoundPage: the success and failure sounds with their preview buttons.
#include "gui/preferences/sound_page.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/preferences/path_field.h"
#include "platform/platform.h"
#include "profile/preferences_check.h"

namespace tarvelo::gui {

// Edits the two sound files, each with a browse button and a Play button. Play goes through
// Preview, which either plays the field's present text, saved or not, or emits warningAt for the
// dialog to show. The page keeps its own copy of the services, since its buttons use them long
// after the constructor has returned.
SoundPage::SoundPage(const PreferencesServices& services, QWidget* parent)
    : PreferencesPage(parent), services_(services) {
    setObjectName(QStringLiteral("tsSound"));
    // Makes one chooser per field, differing only in the window title. The inner lambda copies the
    // title, because the reference would point to a temporary by the time of a click.
    auto chooser = [this](const QString& title) {
        return [this, title](const QString& current) {
            return services_.chooseFile(title, current, QStringLiteral("WAV files (*.wav)"));
        };
    };
    success_ = new PathField(QStringLiteral("edSuccessSound"),
                             chooser(QStringLiteral("Sound after a successful run")), this);
    fail_ = new PathField(QStringLiteral("edFailSound"),
                          chooser(QStringLiteral("Sound after a run with errors")), this);

    auto row = [this](PathField* field, const char* button) {
        auto* play = new QPushButton(QStringLiteral("Play"), this);
        play->setObjectName(QString::fromLatin1(button));
        // `field` is a pointer captured by value, so each button stays tied to its own path field
        // after this helper returns.
        connect(play, &QPushButton::clicked, this, [this, field] { Preview(field); });
        // A widget, not a layout, so that the row's label can take it as its buddy.
        auto* rowWidget = new QWidget(this);
        auto* layout = new QHBoxLayout(rowWidget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(field, 1);
        layout->addWidget(play);
        // Focus passes from the row to the path field and from there to its edit field, so the
        // label's shortcut ends in the text.
        rowWidget->setFocusProxy(field);
        return rowWidget;
    };
    auto* form = new QFormLayout();
    form->addRow(QStringLiteral("&Success:"), row(success_, "btnPreviewSuccess"));
    form->addRow(QStringLiteral("&Errors:"), row(fail_, "btnPreviewFail"));
    auto* note = new QLabel(
        QStringLiteral("Wave files played when a run ends; leave a field empty for silence."),
        this);
    note->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addStretch(1);
}

// An empty field gets the same warning as a missing file: silence is a valid setting, but there is
// nothing to play.
void SoundPage::Preview(PathField* field) {
    const QString file = field->Text();
    if (!file.isEmpty() && platform::FileExists(file.toStdString())) {
        services_.playSound(file);
        return;
    }
    // The edit field itself is sent with the signal, so the balloon points at the text and not at
    // the whole row.
    field->Edit()->setFocus();
    Q_EMIT warningAt(field->Edit(), QString::fromLatin1(kSoundNotFoundMessage));
}

void SoundPage::ShowSettings(const Settings& settings) {
    success_->SetText(QString::fromStdString(settings.SuccessSound));
    fail_->SetText(QString::fromStdString(settings.FailSound));
}

// Takes the paths as they stand, including empty ones, and does not look for the files here.
void SoundPage::CollectSettings(Settings& edited) const {
    edited.SuccessSound = success_->Text().toStdString();
    edited.FailSound = fail_->Text().toStdString();
}

}  // namespace tarvelo::gui
