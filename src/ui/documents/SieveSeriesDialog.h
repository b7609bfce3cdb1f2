#pragma once

#include "SieveSet.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Asks for a norm's sieve series: one of the standards' by name, or sizes
// typed in mm, finest first. A typed series that is none is refused beside
// its field, and OK waits for one that is.
class SieveSeriesDialog : public QDialog {
  Q_OBJECT

public:
  SieveSeriesDialog(const SieveSet& current, QWidget* owner);

  QComboBox* standardsField() const { return standards_; }
  QLineEdit* sizesField() const { return sizes_; }
  QLabel* refusalLabel() const { return refusal_; }
  QPushButton* okButton() const { return ok_; }

  // The series the sizes field holds, none while it holds no series.
  const std::optional<SieveSet>& chosen() const { return chosen_; }

private:
  void sizesEdited(const QString& text);

  QComboBox* standards_;
  QLineEdit* sizes_;
  QLabel* refusal_;
  QPushButton* ok_ = nullptr;
  std::optional<SieveSet> chosen_;
};
