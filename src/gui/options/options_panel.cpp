// OptionsPanel: binding option controls to the profile's options.
#include "gui/options/options_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

namespace tarvelo::gui {

OptionsPanel::OptionsPanel(Profile& profile, QWidget* parent)
    : QWidget(parent), profile_(profile) {}

void OptionsPanel::ShowProfile() {
    showing_ = true;
    for (const auto& show : shows_) {
        show();
    }
    ShowExtras();
    showing_ = false;
    ApplyEnables(EnablesFor(profile_.Options));
}

void OptionsPanel::Edited() {
    profile_.IncrementChanges();
    ApplyEnables(EnablesFor(profile_.Options));
    Q_EMIT edited();
}

void OptionsPanel::Bind(QCheckBox* box, bool ProfileOptions::*option) {
    shows_.push_back([this, box, option] { box->setChecked(profile_.Options.*option); });
    connect(box, &QCheckBox::toggled, this, [this, option](bool on) {
        if (!showing_) {
            profile_.Options.*option = on;
            Edited();
        }
    });
}

void OptionsPanel::Bind(QLineEdit* edit, std::string ProfileOptions::*option) {
    shows_.push_back(
        [this, edit, option] { edit->setText(QString::fromStdString(profile_.Options.*option)); });
    connect(edit, &QLineEdit::textChanged, this, [this, option](const QString& text) {
        if (!showing_) {
            profile_.Options.*option = text.toStdString();
            Edited();
        }
    });
}

void OptionsPanel::Bind(QComboBox* box, int32_t ProfileOptions::*option) {
    // An index the box does not offer leaves it without a choice.
    shows_.push_back([this, box, option] {
        const int32_t index = profile_.Options.*option;
        box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
    });
    connect(box, &QComboBox::currentIndexChanged, this, [this, option](int index) {
        if (!showing_) {
            profile_.Options.*option = index;
            Edited();
        }
    });
}

void OptionsPanel::Bind(QSpinBox* spin, int32_t ProfileOptions::*option) {
    shows_.push_back([this, spin, option] { spin->setValue(profile_.Options.*option); });
    connect(spin, &QSpinBox::valueChanged, this, [this, option](int value) {
        if (!showing_) {
            profile_.Options.*option = value;
            Edited();
        }
    });
}

void OptionsPanel::Bind(QSpinBox* spin, int32_t Profile::*setting) {
    shows_.push_back([this, spin, setting] { spin->setValue(profile_.*setting); });
    connect(spin, &QSpinBox::valueChanged, this, [this, setting](int value) {
        if (!showing_) {
            profile_.*setting = value;
            Edited();
        }
    });
}

}  // namespace tarvelo::gui
