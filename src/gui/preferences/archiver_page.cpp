// ArchiverPage: the page of one external archiver.
#include "gui/preferences/archiver_page.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <span>

#include "gui/preferences/path_field.h"
#include "profile/preferences_check.h"
#include "profile/preferences_choices.h"

namespace tarvelo::gui {

struct ArchiverPage::Description {
    const char* caption;
    const char* names;  // the part of the control names after "ed", "cb", "act"
    const char* page;
    const char* filter;
    const char* document;
    const char* homePage;
    std::span<const char* const> formats;
    std::string Settings::*path;
    std::string Settings::*format;
    std::string Settings::*parameters;
};

namespace {

const ArchiverPage::Description kArchivers[] = {
    {"WinRAR", "WinRAR", "tsWinRAR",
     "All WinRAR executables (rar WinRAR.exe Rar.exe);;WinRAR console executable (rar Rar.exe);;"
     "All files (*)",
     "winrar parameters.txt", "https://www.rarlab.com/", kWinRARFormats, &Settings::WinRARPath,
     &Settings::WinRARFormat, &Settings::WinRARParameters},
    {"7-Zip", "7ZIP", "ts7ZIP", "7-ZIP Executable (7z 7za 7zz 7z.exe);;All files (*)",
     "7-zip parameters.txt", "https://www.7-zip.org/", kSevenZipFormats, &Settings::SevenZipPath,
     &Settings::SevenZipFormat, &Settings::SevenZipParameters},
    {"WinZip", "WinZip", "tsWinZip",
     "WinZip Command Line Executable (wzzip WZZIP.EXE);;All files (*)", "winzip parameters.txt",
     "https://www.winzip.com/", kWinZipFormats, &Settings::WinZipPath, &Settings::WinZipFormat,
     &Settings::WinZipParameters},
};

QString Name(const char* prefix, const char* names, const char* suffix = "") {
    return QString::fromLatin1(prefix) + QString::fromLatin1(names) + QString::fromLatin1(suffix);
}

std::vector<std::string> Items(std::span<const char* const> formats) {
    return {formats.begin(), formats.end()};
}

}  // namespace

ArchiverPage::ArchiverPage(ExternalArchiver archiver, const PreferencesServices& services,
                           QWidget* parent)
    : PreferencesPage(parent),
      description_(kArchivers[static_cast<int>(archiver)]),
      format_(new QComboBox(this)),
      parameters_(new QLineEdit(this)) {
    const Description& d = description_;
    setObjectName(QString::fromLatin1(d.page));
    path_ = new PathField(
        Name("ed", d.names, "Path"),
        [this, services, filter = QString::fromLatin1(d.filter)](const QString& current) {
            return services.chooseFile(Caption() + QStringLiteral(" program"), current, filter);
        },
        this);
    format_->setObjectName(Name("cb", d.names, "Format"));
    for (const char* item : d.formats) {
        format_->addItem(QString::fromLatin1(item));
    }
    parameters_->setObjectName(Name("ed", d.names, "Parameters"));

    auto* form = new QFormLayout();
    form->addRow(QStringLiteral("&Program file:"), path_);
    form->addRow(QStringLiteral("Archive &type:"), format_);
    form->addRow(QStringLiteral("P&arameters:"), parameters_);

    auto* note = new QLabel(
        QStringLiteral("The archive's extension is its type in lower case. Tarvelo adds what "
                       "names the archive and the files to put in it; the parameters choose the "
                       "rest, such as the compression."),
        this);
    note->setWordWrap(true);

    auto* information = new QPushButton(QStringLiteral("Parameter &help"), this);
    information->setObjectName(Name("act", d.names, "Information"));
    information->setToolTip(QStringLiteral("The switches this archiver takes"));
    auto* homePage = new QPushButton(QStringLiteral("&Home page"), this);
    homePage->setObjectName(Name("act", d.names, "HomePage"));
    homePage->setToolTip(QString::fromLatin1(d.homePage));
    connect(information, &QPushButton::clicked, this,
            [services, document = QString::fromLatin1(d.document)] {
                services.openDocument(document);
            });
    connect(homePage, &QPushButton::clicked, this,
            [services, url = QUrl(QString::fromLatin1(d.homePage))] { services.openUrl(url); });
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(information);
    buttons->addWidget(homePage);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addStretch(1);
    layout->addLayout(buttons);
}

QString ArchiverPage::Caption() const {
    return QString::fromLatin1(description_.caption);
}

void ArchiverPage::ShowSettings(const Settings& settings) {
    const Description& d = description_;
    path_->SetText(QString::fromStdString(settings.*d.path));
    format_->setCurrentText(
        QString::fromStdString(FormatBoxItem(Items(d.formats), settings.*d.format)));
    parameters_->setText(QString::fromStdString(settings.*d.parameters));
}

void ArchiverPage::CollectSettings(Settings& edited) const {
    const Description& d = description_;
    edited.*d.path = path_->Text().toStdString();
    edited.*d.format = format_->currentText().toStdString();
    edited.*d.parameters = parameters_->text().toStdString();
}

}  // namespace tarvelo::gui
