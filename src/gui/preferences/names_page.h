// NamesPage (tsSettings): how folder paths become archive names: the date stamp's format with a
// live example, the replacement of characters not allowed in file names, spaces and letter
// case; and how new folder entries get their archive name and destination.
#pragma once

#include "gui/preferences/preferences_page.h"
#include "profile/preferences_check.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace tarvelo::gui {

class NamesPage : public PreferencesPage {
    Q_OBJECT
  public:
    explicit NamesPage(QWidget* parent);

    void ShowSettings(const Settings& settings) override;
    void CollectSettings(Settings& edited) const override;
    // The two default boxes by item index (-1: nothing chosen).
    PreferencesChoices Choices() const;
    // The replacement text as OK's checks left it.
    void ShowReplacement(const std::string& replacement);
    QString SampleDate() const;

  private:
    // cbDateFormatChange
    void UpdateSampleDate();

    QComboBox* dateFormat_;
    QLabel* sampleDate_;
    QLineEdit* replacement_;
    QCheckBox* underscores_;
    QCheckBox* lowercase_;
    QComboBox* archiveName_;
    QComboBox* destination_;
};

}  // namespace tarvelo::gui
