// The update notice: a message box that does not hold up the window.
#include "gui/update_notice.h"

#include <QMessageBox>

#include "util/about_texts.h"

namespace tarvelo::gui {

QMessageBox* ShowUpdateNotice(QWidget* parent) {
    auto* box =
        new QMessageBox(QMessageBox::Information, QStringLiteral("Tarvelo updates"),
                        QString::fromUtf8(util::kUpdateNoticeText), QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("frmUpdate"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
    return box;
}

}  // namespace tarvelo::gui
