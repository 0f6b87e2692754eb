// LicenceDialog: the licence text, read-only, with "I agree" and "I do not agree".
#include "gui/licence_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvelo::gui {

// Shows the licence text read-only and turns the answer into the dialog's result: the agree button
// accepts, the other rejects. The caller reads the choice from that result.
LicenceDialog::LicenceDialog(const QString& text, QWidget* parent)
    : QDialog(parent),
      mmEULA_(new QPlainTextEdit(this)),
      btnAgree_(new QPushButton(QStringLiteral("I &agree"), this)),
      btnDisagree_(new QPushButton(QStringLiteral("I do &not agree"), this)) {
    setObjectName(QStringLiteral("frmEULA"));
    setWindowTitle(QStringLiteral("Tarvelo - Licence agreement"));
    mmEULA_->setObjectName(QStringLiteral("mmEULA"));
    btnAgree_->setObjectName(QStringLiteral("btnAgree"));
    btnDisagree_->setObjectName(QStringLiteral("btnDisagree"));
    mmEULA_->setReadOnly(true);
    // Set as plain text, so angle brackets or ampersands in the licence appear as written and are
    // not taken for markup.
    mmEULA_->setPlainText(text);
    // Declining is the safe answer to a stray Enter: the program then ends without storing.
    btnDisagree_->setDefault(true);
    connect(btnAgree_, &QPushButton::clicked, this, &QDialog::accept);
    // Escape and closing the window also end in reject, so leaving without an answer counts as
    // declining.
    connect(btnDisagree_, &QPushButton::clicked, this, &QDialog::reject);

    auto* intro = new QLabel(
        QStringLiteral("Please read the licence agreement. Tarvelo starts once you agree to it."),
        this);
    intro->setWordWrap(true);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(btnAgree_);
    buttons->addWidget(btnDisagree_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    layout->addWidget(intro);
    // The stretch of 1 gives the text the extra height when the dialog grows; the intro and the
    // buttons keep theirs.
    layout->addWidget(mmEULA_, 1);
    layout->addLayout(buttons);
    resize(560, 440);
}

}  // namespace tarvelo::gui
