#pragma once

#include "ProgramVersion.h"

#include <QDialog>

class QGridLayout;
class QLabel;

// The program's name, version and what it is for.
class AboutDialog : public QDialog {
  Q_OBJECT

public:
  static constexpr int BuildNumber = ProgramBuild;

  explicit AboutDialog(QWidget* owner);

  // The version line, "Корвелл асфальто-бетонной смеси, Версия 1.0 (сборка 71)",
  // no-break spaces within "Версия 1.0 (сборка 71)".
  static QString versionText();
  static QString descriptionText();

private:
  static constexpr int MinimumWidth = 420;
  int boxWidth(QLabel& version, QGridLayout& layout) const;
};
