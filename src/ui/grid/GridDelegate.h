#pragma once

#include "grid/Grid.h"
#include "grid/GridKeys.h"
#include "grid/GridTable.h"

#include <qdrawutil.h>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>

class GridDelegate : public QStyledItemDelegate {
public:
  explicit GridDelegate(GridTable* table) : QStyledItemDelegate(table), table_(table) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    if (!(index.data(StateRole).toUInt() & Grid::Fixed)) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QBrush fill = opt.backgroundBrush.style() == Qt::NoBrush
                            ? opt.palette.brush(QPalette::Button)
                            : opt.backgroundBrush;
    qDrawWinPanel(painter, opt.rect, opt.palette, false, &fill);
    opt.backgroundBrush = Qt::NoBrush;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : nullptr;
    if (style)
      style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
  }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    table_->editorStarting(index);
    QWidget* editor = nullptr;
    const QStringList options = index.data(OptionsRole).toStringList();
    if (!options.isEmpty()) {
      auto* combo = new QComboBox(parent);
      combo->addItems(options);
      combo->setEditable(!index.data(ListOnlyRole).toBool());
      if (combo->lineEdit())
        combo->lineEdit()->installEventFilter(const_cast<GridDelegate*>(this));
      // Choosing from the list is the whole edit.
      connect(combo, &QComboBox::activated, this, [this, combo] {
        auto* self = const_cast<GridDelegate*>(this);
        emit self->commitData(combo);
        emit self->closeEditor(combo, QAbstractItemDelegate::NoHint);
      });
      editor = combo;
    } else {
      editor = QStyledItemDelegate::createEditor(parent, option, index);
    }
    table_->editorMade(editor);
    return editor;
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      const QString text = index.data(Qt::EditRole).toString();
      const int found = combo->findText(text);
      if (found >= 0)
        combo->setCurrentIndex(found);
      else if (combo->isEditable())
        combo->setEditText(text);
      else
        combo->setCurrentIndex(-1);
      return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
  }

  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      model->setData(index, combo->currentText(), Qt::EditRole);
      return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
  }

protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // A cell that takes no typing must not look like one that does.
    const unsigned state = index.data(StateRole).toUInt();
    if ((state & Grid::ReadOnly) && !(state & Grid::Fixed) &&
        option->backgroundBrush.style() == Qt::NoBrush)
      option->backgroundBrush = option->palette.brush(QPalette::Disabled, QPalette::Base);
    const QVariant format = index.data(FormatRole);
    const int flags = format.isValid() ? format.toInt() : int(Grid::DefaultFormat);
    if (flags & Qt::TextWordWrap)
      option->features |= QStyleOptionViewItem::WrapText;
    else
      option->features &= ~QStyleOptionViewItem::WrapText;
  }

  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      QWidget* editor = qobject_cast<QWidget*>(object);
      // The line edit inside an editable combo box speaks for the combo box.
      if (editor && qobject_cast<QComboBox*>(editor->parentWidget()))
        editor = editor->parentWidget();
      const Move move = moveForKey(*key);
      if (editor && (move != Move::None || isEnter(*key))) {
        table_->endEditBy(editor, move);
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        return true;
      }
    }
    return QStyledItemDelegate::eventFilter(object, event);
  }

private:
  GridTable* table_;
};
