#pragma once

#include <QDialog>
#include <QPointer>
#include <QSize>

#include <vector>

// A dialog the user may enlarge: controls follow the right and bottom edges
// as their anchors say, a size grip sits in the corner, the size at creation
// is the least it can be made, and a size the user chose comes back the next
// time, kept in the settings under the dialog's number in hexadecimal.
class ResizableDialog : public QDialog {
  Q_OBJECT

public:
  enum AnchorFlag {
    MoveRight = 1,
    MoveDown = 2,
    StretchRight = 4, // takes precedence over MoveRight
    StretchDown = 8,  // takes precedence over MoveDown
  };

  ResizableDialog(int dialogNumber, QWidget* parent);

  // A control and how it follows the edges; flags 0 are not kept.
  void addAnchor(QWidget* control, int flags);

  // The settings group of the remembered size ("8a" for dialog 138).
  QString settingsGroup() const;

  // Lays out dialog units as this dialog's font measures them (4 across and
  // 8 down to the average character), so the tables of the design carry over.
  QRect dialogRect(int x, int y, int width, int height) const;

protected:
  // Called by the derived constructor once its controls stand at the creation size.
  void finishLayout(QSize clientSize);

  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void done(int result) override;

private:
  struct Anchor {
    QPointer<QWidget> control;
    int flags;
  };

  int dialogNumber_;
  std::vector<Anchor> anchors_;
  QSize lastClientSize_;
  QSize initialisedSize_;
  bool initialised_ = false;
};
