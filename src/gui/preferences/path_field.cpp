// PathField: a path field with a browse button.
#include "gui/preferences/path_field.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace tarvelo::gui {

// Joins an edit field and a browse button into one widget whose text is the path. A click passes
// the present text to the chooser and takes over its answer, unless that is empty.
PathField::PathField(const QString& name, Chooser choose, QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), browse_(new QToolButton(this)) {
    edit_->setObjectName(name);
    // The first two characters of the name are dropped, so "edLogSaveFolder" gives
    // "btnLogSaveFolderBrowse"; names need a two-letter prefix for this.
    browse_->setObjectName(QStringLiteral("btn") + name.mid(2) + QStringLiteral("Browse"));
    browse_->setText(QStringLiteral("..."));
    browse_->setToolTip(QStringLiteral("Browse"));
    setFocusProxy(edit_);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(edit_, 1);
    layout->addWidget(browse_);
    connect(browse_, &QToolButton::clicked, this, [this, choose = std::move(choose)] {
        const QString chosen = choose(edit_->text());
        // An empty answer means no choice was made, so the old path stays.
        if (!chosen.isEmpty()) {
            edit_->setText(chosen);
        }
    });
}

QString PathField::Text() const {
    return edit_->text();
}

void PathField::SetText(const QString& text) {
    edit_->setText(text);
}

}  // namespace tarvelo::gui
