#pragma once

#include <QLabel>

// The status bar's line about the database. A connection string can be as
// long as its user likes: the line takes what room the bar gives it and
// shortens the text in the middle, the whole of it (and the server's words)
// in its tooltip, so the bar never widens for it.
class DatabaseLine : public QLabel {
  Q_OBJECT

public:
  explicit DatabaseLine(QWidget* parent = nullptr);

  // line: what the window says (never a password); detail: the server's or the system's words.
  void setLine(const QString& line, const QString& detail);
  const QString& whole() const { return whole_; }

  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void elide();

  QString whole_;
};
