// MaskEditorDialog: the editor of one clear-files rule.
#include "gui/mask_editor_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/countdown_box.h"

namespace tarvelo::gui {

namespace {

// The margin around the fields and between the buttons.
constexpr int kMargin = 8;
// Ages up to a hundred years; 0 stays enterable so that OK can say why it is refused.
constexpr int kMaxDays = 36500;

}  // namespace

MaskEditorDialog::MaskEditorDialog(const ClearFilesEditorValues& values, FolderChooser chooseFolder,
                                   QWidget* parent)
    : QDialog(parent),
      chooseFolder_(std::move(chooseFolder)),
      folder_(new QLineEdit(this)),
      browse_(new QToolButton(this)),
      mask_(new QLineEdit(this)),
      daysChecked_(new QCheckBox(QStringLiteral("Only files &older than"), this)),
      days_(new QSpinBox(this)),
      ok_(new QPushButton(QStringLiteral("OK"), this)) {
    setObjectName(QStringLiteral("frmFileMaskEditor"));
    setWindowTitle(QStringLiteral("File mask"));
    folder_->setObjectName(QStringLiteral("edFolder"));
    browse_->setObjectName(QStringLiteral("btnBrowse"));
    browse_->setText(QStringLiteral("..."));
    browse_->setToolTip(QStringLiteral("Choose the folder"));
    mask_->setObjectName(QStringLiteral("edMask"));
    daysChecked_->setObjectName(QStringLiteral("chkDays"));
    days_->setObjectName(QStringLiteral("edDays"));
    days_->setRange(0, kMaxDays);
    days_->setSuffix(QStringLiteral(" days"));
    ok_->setObjectName(QStringLiteral("btnOK"));
    ok_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));

    folder_->setText(QString::fromStdString(values.Folder));
    mask_->setText(QString::fromStdString(values.Mask));
    daysChecked_->setChecked(values.DaysChecked);
    days_->setValue(values.Days);
    days_->setEnabled(values.DaysChecked);
    connect(daysChecked_, &QCheckBox::toggled, days_, &QWidget::setEnabled);
    connect(browse_, &QToolButton::clicked, this, &MaskEditorDialog::Browse);
    connect(ok_, &QPushButton::clicked, this, &MaskEditorDialog::AcceptEdits);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* folderLabel = new QLabel(QStringLiteral("&Folder:"), this);
    folderLabel->setBuddy(folder_);
    auto* maskLabel = new QLabel(QStringLiteral("&Mask:"), this);
    maskLabel->setBuddy(mask_);
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(kMargin);
    grid->addWidget(folderLabel, 0, 0);
    grid->addWidget(folder_, 0, 1);
    grid->addWidget(browse_, 0, 2);
    grid->addWidget(maskLabel, 1, 0);
    grid->addWidget(mask_, 1, 1, 1, 2);
    auto* daysRow = new QHBoxLayout();
    daysRow->addWidget(daysChecked_);
    daysRow->addWidget(days_);
    daysRow->addStretch(1);
    grid->addLayout(daysRow, 2, 1, 1, 2);
    grid->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(kMargin);
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(kMargin);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(buttons);
    resize(460, sizeHint().height());
    folder_->setFocus();
}

ClearFilesEditorValues MaskEditorDialog::Values() const {
    ClearFilesEditorValues values;
    values.Folder = folder_->text().toStdString();
    values.Mask = mask_->text().toStdString();
    values.DaysChecked = daysChecked_->isChecked();
    values.Days = days_->value();
    return values;
}

void MaskEditorDialog::AcceptEdits() {
    using Field = ClearFilesEditorProblem::Field;
    const ClearFilesEditorProblem problem = CheckClearFilesEditor(Values());
    if (!problem.Failed()) {
        accept();
        return;
    }
    ShowWarning(this, QString::fromStdString(problem.Message));
    // Back at the field to put right.
    QWidget* field = problem.At == Field::Folder ? static_cast<QWidget*>(folder_)
                     : problem.At == Field::Mask ? static_cast<QWidget*>(mask_)
                                                 : static_cast<QWidget*>(days_);
    field->setFocus();
}

void MaskEditorDialog::Browse() {
    const QString chosen = chooseFolder_(folder_->text());
    if (!chosen.isEmpty()) {
        folder_->setText(chosen);
    }
}

}  // namespace tarvelo::gui
