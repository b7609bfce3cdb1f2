#include "graph/GraphSaveDialog.h"

#include "platform/ButtonTexts.h"
#include "platform/MessageBox.h"
#include "platform/ModalSeam.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardPaths>

namespace {

const QString Group = QStringLiteral("GraphPicture");
const QString FolderKey = QStringLiteral("folder");
const QString FormatKey = QStringLiteral("format");
const QString WidthKey = QStringLiteral("width");
const QString HeightKey = QStringLiteral("height");

const QString Filters[] = {QStringLiteral("Рисунок PNG (*.png)"),
                           QStringLiteral("Рисунок SVG (*.svg)")};

bool isPictureSuffix(const QString& suffix) {
  return suffix.compare(QStringLiteral("png"), Qt::CaseInsensitive) == 0 ||
         suffix.compare(QStringLiteral("svg"), Qt::CaseInsensitive) == 0;
}

// A document's name may hold what no file name may.
QString fileNameOf(QString name) {
  for (const QChar c : QStringLiteral("/\\:*?\"<>|"))
    name.replace(c, QLatin1Char('_'));
  name = name.trimmed();
  return name.isEmpty() ? QStringLiteral("График") : name;
}

QString startFolder() {
  QSettings settings;
  const QString kept = settings.value(Group + QLatin1Char('/') + FolderKey).toString();
  if (!kept.isEmpty() && QFileInfo(kept).isDir())
    return kept;
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  return QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}

QString key(const QString& name) { return Group + QLatin1Char('/') + name; }

// The size saved last, else the graph's in the window.
QSize startSize(QSize shown) {
  QSettings settings;
  const int width = settings.value(key(WidthKey), 0).toInt();
  const int height = settings.value(key(HeightKey), 0).toInt();
  return width > 0 && height > 0 ? QSize(width, height) : shown;
}

QSpinBox* sideBox(int value, QWidget* parent) {
  auto* box = new QSpinBox(parent);
  box->setRange(16, GraphPicture::MaxSide);
  box->setValue(value);
  return box;
}

} // namespace

GraphSaveDialog::GraphSaveDialog(const QString& name, QSize size, QWidget* owner)
    : QDialog(owner), folder_(startFolder()), file_(new QLineEdit(this)),
      browse_(new QPushButton(QStringLiteral("Обзор..."), this)), format_(new QComboBox(this)),
      width_(sideBox(startSize(size).width(), this)),
      height_(sideBox(startSize(size).height(), this)) {
  setWindowTitle(QStringLiteral("Сохранить график"));
  format_->addItem(QStringLiteral("PNG, рисунок из точек"));
  format_->addItem(QStringLiteral("SVG, рисунок из линий"));
  const bool svg = QSettings().value(Group + QLatin1Char('/') + FormatKey).toString() ==
                   GraphPicture::suffixOf(GraphPicture::Format::Svg);
  format_->setCurrentIndex(svg ? 1 : 0);
  file_->setText(QDir(folder_).filePath(fileNameOf(name) + QLatin1Char('.') +
                                        GraphPicture::suffixOf(format())));
  file_->setMinimumWidth(360);

  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(file_, 1);
  fileRow->addWidget(browse_);
  auto* sizeRow = new QHBoxLayout;
  sizeRow->addWidget(width_);
  sizeRow->addWidget(new QLabel(QStringLiteral("×"), this));
  sizeRow->addWidget(height_);
  sizeRow->addWidget(new QLabel(QStringLiteral("точек"), this));
  sizeRow->addStretch(1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  nameButtonsInRussian(*buttons);
  ok_ = buttons->button(QDialogButtonBox::Ok);

  auto* layout = new QGridLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Файл:"), this), 0, 0);
  layout->addLayout(fileRow, 0, 1);
  layout->addWidget(new QLabel(QStringLiteral("Формат:"), this), 1, 0);
  layout->addWidget(format_, 1, 1);
  layout->addWidget(new QLabel(QStringLiteral("Размер:"), this), 2, 0);
  layout->addLayout(sizeRow, 2, 1);
  layout->addWidget(buttons, 3, 0, 1, 2);

  connect(file_, &QLineEdit::textChanged, this, &GraphSaveDialog::nameTyped);
  connect(format_, &QComboBox::currentIndexChanged, this, &GraphSaveDialog::formatChosen);
  connect(browse_, &QPushButton::clicked, this, &GraphSaveDialog::browse);
  connect(buttons, &QDialogButtonBox::accepted, this, &GraphSaveDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &GraphSaveDialog::reject);
}

QString GraphSaveDialog::path() const {
  QString path = QDir(folder_).absoluteFilePath(file_->text().trimmed());
  if (!isPictureSuffix(QFileInfo(path).suffix()))
    path += QLatin1Char('.') + GraphPicture::suffixOf(format());
  return QDir::cleanPath(path);
}

GraphPicture::Format GraphSaveDialog::format() const {
  return format_->currentIndex() == 1 ? GraphPicture::Format::Svg : GraphPicture::Format::Png;
}

QSize GraphSaveDialog::pictureSize() const { return QSize(width_->value(), height_->value()); }

void GraphSaveDialog::nameTyped(const QString& text) {
  ok_->setEnabled(!text.trimmed().isEmpty());
  const QString suffix = QFileInfo(text).suffix();
  if (!isPictureSuffix(suffix))
    return;
  // The name's own suffix says the format; the list only follows it.
  const QSignalBlocker quiet(format_);
  format_->setCurrentIndex(GraphPicture::formatOf(text) == GraphPicture::Format::Svg ? 1 : 0);
}

void GraphSaveDialog::formatChosen() {
  QString text = file_->text().trimmed();
  if (text.isEmpty())
    return;
  if (isPictureSuffix(QFileInfo(text).suffix()))
    text.chop(QFileInfo(text).suffix().size() + 1);
  file_->setText(text + QLatin1Char('.') + GraphPicture::suffixOf(format()));
}

void GraphSaveDialog::browse() {
  QFileDialog dialog(this, QStringLiteral("Сохранить график"), path());
  // Qt's own dialog, so it runs through the modal seam like every other window.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters({Filters[0], Filters[1]});
  dialog.selectNameFilter(Filters[format_->currentIndex()]);
  dialog.setDefaultSuffix(GraphPicture::suffixOf(format()));
  connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
    dialog.setDefaultSuffix(filter == Filters[1] ? QStringLiteral("svg") : QStringLiteral("png"));
  });
  if (Modal::run(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return;
  const QString chosen = dialog.selectedFiles().front();
  if (!isPictureSuffix(QFileInfo(chosen).suffix()))
    format_->setCurrentIndex(dialog.selectedNameFilter() == Filters[1] ? 1 : 0);
  file_->setText(QDir::toNativeSeparators(chosen));
  confirmed_ = path();
}

void GraphSaveDialog::accept() {
  if (file_->text().trimmed().isEmpty())
    return;
  const QString target = path();
  const QFileInfo info(target);
  if (info.isDir()) {
    MessageBox::warning(
        this, QStringLiteral("Внимание!"),
        QStringLiteral("%1 — это папка. Укажите имя файла.").arg(QDir::toNativeSeparators(target)));
    return;
  }
  if (info.exists() && target != confirmed_ &&
      MessageBox::question(this, QStringLiteral("Сохранить график"),
                           QStringLiteral("Файл %1 уже есть. Заменить его?")
                               .arg(QDir::toNativeSeparators(target))) != QMessageBox::Yes)
    return;
  QSettings settings;
  settings.setValue(Group + QLatin1Char('/') + FolderKey, info.absolutePath());
  settings.setValue(Group + QLatin1Char('/') + FormatKey, GraphPicture::suffixOf(format()));
  settings.setValue(key(WidthKey), width_->value());
  settings.setValue(key(HeightKey), height_->value());
  QDialog::accept();
}
