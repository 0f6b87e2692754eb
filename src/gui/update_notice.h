// The update notice (TfrmUpdate): Tarvelo has no update service, so the update check says how
// updates come instead of looking for them.
#pragma once

class QMessageBox;
class QWidget;

namespace tarvelo::gui {

// Shows the notice without waiting for it; it goes when closed.
QMessageBox* ShowUpdateNotice(QWidget* parent);

}  // namespace tarvelo::gui
