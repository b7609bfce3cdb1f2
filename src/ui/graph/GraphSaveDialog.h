#pragma once

#include "graph/GraphPicture.h"

#include <QDialog>
#include <QSize>
#include <QString>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// Asks where a window's graph goes, as PNG or SVG, and how many pixels wide
// and high. The folder, format and size chosen last come back the next time;
// the first time the size is the graph's in the window.
class GraphSaveDialog : public QDialog {
  Q_OBJECT

public:
  // name is the document's, the file's name before a suffix; size the graph's in the window.
  GraphSaveDialog(const QString& name, QSize size, QWidget* owner);

  // The file's full path, its suffix the format's.
  QString path() const;
  GraphPicture::Format format() const;
  QSize pictureSize() const;

  QLineEdit* fileField() const { return file_; }
  QPushButton* browseButton() const { return browse_; }
  QComboBox* formatBox() const { return format_; }
  QSpinBox* widthBox() const { return width_; }
  QSpinBox* heightBox() const { return height_; }
  QPushButton* okButton() const { return ok_; }

  // Asks before replacing a file named by typing; the file dialog has asked already.
  void accept() override;

private:
  void browse();
  void formatChosen();
  void nameTyped(const QString& text);

  QString folder_;
  QString confirmed_; // the file the file dialog was told to replace
  QLineEdit* file_;
  QPushButton* browse_;
  QComboBox* format_;
  QSpinBox* width_;
  QSpinBox* height_;
  QPushButton* ok_;
};
