#include "batch/TargetField.h"

#include "grid/TypedNumber.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Each value at least the next and the first above the last: passing read
// from the coarsest sieve down, never a grading read from the finest up.
bool runsDown(const QStringList& words) {
  std::vector<double> values;
  for (const QString& word : words) {
    const auto value = wholeNumber(word);
    if (!value)
      return false;
    values.push_back(*value);
  }
  return values.front() > values.back() &&
         std::is_sorted(values.begin(), values.end(), std::greater<>());
}

} // namespace

QString TargetField::pastedValues(const QString& clipboard) {
  QStringList words =
      clipboard.split(QRegularExpression(QStringLiteral("[\\s;]+")), Qt::SkipEmptyParts);
  if (words.size() < 2)
    return {};
  if (runsDown(words))
    std::reverse(words.begin(), words.end());
  return words.join(QLatin1Char(' '));
}

bool TargetField::pasteValues() {
  const QString values = pastedValues(QGuiApplication::clipboard()->text());
  if (values.isEmpty())
    return false;
  selectAll();
  insert(values); // one step of the field's own undo, as a paste is
  setModified(true);
  emit valuesPasted();
  return true;
}

void TargetField::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Paste) && !isReadOnly() && pasteValues()) {
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void TargetField::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu();
  // The menu's own paste, sent through the same values as the keys'. It is
  // known by its text, in the line edit's words (translated, when Qt's
  // translations are there), the shortcut after a tab left aside.
  for (QAction* action : menu->actions())
    if (action->text().section(QLatin1Char('\t'), 0, 0) == QLineEdit::tr("&Paste")) {
      disconnect(action, &QAction::triggered, nullptr, nullptr);
      connect(action, &QAction::triggered, this, [this] {
        if (!pasteValues())
          paste();
      });
    }
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}
