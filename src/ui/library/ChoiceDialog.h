#pragma once

#include "platform/DocumentKind.h"
#include "platform/ResizableDialog.h"

#include <string>

class QListWidget;
class QPushButton;
class Receipt;
class Storage;

// Picks a material to add to a receipt, or its norm, or another receipt. The
// materials already in the receipt are not offered, nor the receipt itself;
// every norm is, the current one included.
class ChoiceDialog : public ResizableDialog {
  Q_OBJECT

public:
  static constexpr int DialogNumber = 138;

  // kind is KindMaterial, KindNorm or KindReceipt.
  // Lists the documents of library, which is of kind; none without one.
  ChoiceDialog(const Storage* library, DocumentKind kind, const Receipt& receipt, QWidget* owner);

  // The id of the chosen document; empty unless the dialog ended with OK on a selected item.
  const std::string& resultId() const { return resultId_; }

  QListWidget* list() const { return list_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* cancelButton() const { return cancel_; }

  void accept() override;

private:
  void fill(const Storage* storage, DocumentKind kind, const Receipt& receipt);

  QListWidget* list_;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  std::string resultId_;
};
