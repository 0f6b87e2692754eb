// ArchiverPage (tsWinRAR, ts7ZIP, tsWinZip): one external archiver: its program file, the type
// of archive it makes, the switches passed to it, its parameter help and its maker's home page.
#pragma once

#include "gui/preferences/preferences_page.h"
#include "gui/preferences/preferences_services.h"

class QComboBox;
class QLineEdit;

namespace tarvelo::gui {

class PathField;

enum class ExternalArchiver { WinRAR, SevenZip, WinZip };

class ArchiverPage : public PreferencesPage {
    Q_OBJECT
  public:
    ArchiverPage(ExternalArchiver archiver, const PreferencesServices& services, QWidget* parent);

    // The tab's caption: "WinRAR", "7-Zip", "WinZip".
    QString Caption() const;
    void ShowSettings(const Settings& settings) override;
    void CollectSettings(Settings& edited) const override;

    // What tells the three archivers apart: names, filter, documents and their settings.
    struct Description;

  private:
    const Description& description_;
    PathField* path_;
    QComboBox* format_;
    QLineEdit* parameters_;
};

}  // namespace tarvelo::gui
