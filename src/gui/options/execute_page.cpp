// ExecutePage: the program to start after the run.
#include "gui/options/execute_page.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvelo::gui {

ExecutePage::ExecutePage(Profile& profile,
                         std::function<QString(const QString& start)> chooseProgram,
                         QWidget* parent)
    : OptionsPanel(profile, parent),
      program_(new QLineEdit(this)),
      browse_(new QToolButton(this)),
      parameters_(new QLineEdit(this)),
      onlyIfSuccess_(
          new QCheckBox(QStringLiteral("Start it only when the run had &no errors"), this)) {
    program_->setObjectName(QStringLiteral("edExecute"));
    program_->setPlaceholderText(QStringLiteral("Program or document"));
    browse_->setObjectName(QStringLiteral("btnBrowseExecute"));
    browse_->setText(QStringLiteral("..."));
    browse_->setToolTip(QStringLiteral("Choose the program"));
    parameters_->setObjectName(QStringLiteral("edParameters"));
    onlyIfSuccess_->setObjectName(QStringLiteral("chkExecuteIfSuccess"));

    auto* programRow = new QHBoxLayout();
    programRow->addWidget(program_, 1);
    programRow->addWidget(browse_);
    auto* frame = new QGroupBox(QStringLiteral("When the task has completed"), this);
    auto* form = new QFormLayout(frame);
    // A row that is a layout gets no buddy of its own: the label names the edit.
    auto* programLabel = new QLabel(QStringLiteral("&Program:"), frame);
    programLabel->setBuddy(program_);
    form->addRow(programLabel, programRow);
    form->addRow(QStringLiteral("P&arameters:"), parameters_);
    form->addRow(onlyIfSuccess_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addStretch(1);

    Bind(program_, &ProfileOptions::ExecuteAfterComplete);
    Bind(parameters_, &ProfileOptions::ExecuteAfterCompleteParameters);
    Bind(onlyIfSuccess_, &ProfileOptions::ExecuteOnlyIfSuccess);
    connect(browse_, &QToolButton::clicked, this, [this, chooseProgram] {
        const QString chosen = chooseProgram(program_->text());
        if (!chosen.isEmpty()) {
            program_->setText(chosen);
        }
    });
}

void ExecutePage::ApplyEnables(const OptionEnables& enables) {
    parameters_->setEnabled(enables.ExecuteDetails);
    onlyIfSuccess_->setEnabled(enables.ExecuteDetails);
}

}  // namespace tarvelo::gui
