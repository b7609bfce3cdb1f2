#include "ShellFixture.h"

#include "shell/Commands.h"
#include "exchange/DocumentExchange.h"
#include "exchange/ImportPreviewDialog.h"
#include "Interaction.h"
#include "platform/WindowServices.h"
#include "DocumentState.h"
#include "library/LibraryModel.h"
#include "Material.h"
#include "platform/LongWork.h"
#include "Slices.h"
#include "ZipFixture.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QStringDecoder>
#include <QTableView>

using namespace shell;

// Materials come in from a table through the file dialog and the preview,
// into the library and its tree; libraries and documents go out as CSV.
class TestExchange : public QObject {
  Q_OBJECT

private:
  QTemporaryDir settingsDir;
  std::unique_ptr<QTemporaryDir> folder;
  QTemporaryDir files;
  std::unique_ptr<KorvellApp> app;

  MainWindow* frame() const { return app->mainWindow(); }
  MaterialStorage& materials() const { return *MaterialStorage::instance(); }
  QString filePath(const char* name) const { return files.filePath(QString::fromUtf8(name)); }

  static void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  static void answerFileDialog(const QString& path) {
    Modal::answerNext<QFileDialog>([path](QFileDialog& dialog) {
      dialog.selectFile(path);
      // As the dialog's own button ends it, without its questions of a real file system.
      static_cast<QDialog&>(dialog).done(QDialog::Accepted);
    });
  }
  // The materials tree has the keyboard and the item of id is selected.
  bool selectMaterial(const std::string& id) {
    LibraryTree* tree = frame()->folderPanel()->tree(KindMaterial);
    frame()->folderPanel()->showTree(tree);
    tree->setFocus();
    tree->setCurrentIndex(tree->indexById(id));
    return waitFor([&] { return app->hasSelection() && app->selectedId() == id; });
  }
  const Material* materialNamed(const char* utf8) const {
    for (const auto& [id, ref] : materials().entries())
      if (ref->name() == cp1251(utf8))
        return static_cast<const Material*>(ref.get());
    return nullptr;
  }

  // A table of a Russian spreadsheet user: semicolons, decimal commas, code page 1251.
  const QByteArray russianTable =
      QByteArray::fromStdString(cp1251("Материал;Проход 0,071 мм;0,14;40;Цена, руб./т\r\n"
                                       "Песок речной;4,2;12;100;430,5\r\n"
                                       "Отсев;12;много;100;300\r\n"
                                       "=Щебень;0,5;1;100;1250\r\n"));

  // A sieve-analysis protocol: sieves down the first column, a material a column.
  const QByteArray protocolTable =
      QStringLiteral("Сито, мм;Щебень 5-20;Песок речной\n0,071;0,5;4,2\n0,14;1;12\n0,315;1,5;35\n"
                     "0,63;2;60\n1,25;2,5;78\n2,5;3;89\n5;8;96\n10;45;100\n15;80;100\n20;97;100\n"
                     "40;100;100\nЦена;1250;430,5\n")
          .toUtf8();

  // Everything a library and its tree hold: each document's id, name and
  // content in id order, and the tree's rows as shown.
  struct Snapshot {
    std::vector<std::pair<std::string, DocumentState>> documents;
    QStringList rows;
    bool operator==(const Snapshot&) const = default;
  };
  Snapshot snapshot() const {
    Snapshot now;
    for (const DocRef& ref : materials().entries().refs())
      now.documents.emplace_back(std::string(ref->idText()) + '\n' + ref->name(),
                                 captureState(*ref.get()));
    const LibraryTree* tree = frame()->folderPanel()->tree(KindMaterial);
    for (int row = 0; row < tree->shownCount(); ++row) {
      const QModelIndex index = tree->model()->index(row, 0);
      now.rows << index.data().toString() + u'\n' + index.data(LibraryModel::IdRole).toString();
    }
    return now;
  }

  static bool importEnabled(const ImportPreviewDialog& preview) {
    return preview.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled();
  }

private slots:
  void initTestCase() { isolateSettings(settingsDir.path()); }
  void init() {
    folder = std::make_unique<QTemporaryDir>();
    writeLibraries(folder->path(), [](Storages& s) { make(s.materials, "Гравий"); });
    app = startProgram(folder->path());
    QVERIFY(app);
    Modal::clearShown();
  }
  void cleanup() {
    Modal::clearAnswers();
    if (app && app->mainWindow())
      app->mainWindow()->close();
    app.reset();
  }

  // The preview shows what was understood and refused; the refused row is
  // named once more before the rest comes in, as new materials in the tree.
  void importThroughThePreview() {
    const QString path = filePath("материалы.csv");
    writeFile(path, russianTable);
    answerFileDialog(path);
    Modal::answerNext<ImportPreviewDialog>([](ImportPreviewDialog& preview) {
      QCOMPARE(preview.nameColumnBox()->currentText(), QStringLiteral("Материал"));
      QCOMPARE(preview.rowsView()->model()->rowCount(), 2);
      QCOMPARE(preview.rowsView()->model()->headerData(2, Qt::Horizontal).toString(),
               QStringLiteral("Проход 0.071\n«Проход 0,071 мм»"));
      QCOMPARE(preview.refusedList()->count(), 1);
      QCOMPARE(preview.refusedList()->item(0)->text(),
               QStringLiteral("Строка 3: в столбце «0,14» не число: «много»."));
      // Read as residues, 4,2 + 12 + 100 is over 100: no row is left to import.
      preview.valuesBox()->setCurrentIndex(1);
      QCOMPARE(preview.rowsView()->model()->rowCount(), 0);
      preview.valuesBox()->setCurrentIndex(0);
      preview.accept();
    });
    Modal::answerNextBox(QMessageBox::Yes);
    frame()->runCommand(IdImportMaterials);

    QCOMPARE(Modal::pendingAnswers(), 0);
    const QList<Modal::Shown> boxes = Modal::shownBoxes();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes[0].text.contains(QStringLiteral("«материалы.csv»")) &&
                 boxes[0].text.contains(QStringLiteral("Строка 3")),
             qPrintable(boxes[0].text));
    QCOMPARE(materials().count(), 3);
    QCOMPARE(frame()->statusBar()->currentMessage(), QStringLiteral("Импортировано материалов: 2"));
    const Material* sand = materialNamed("Песок речной");
    QVERIFY(sand);
    QCOMPARE(sand->passing()[0], 4.2);
    QCOMPARE(sand->passing()[2], 100.0);
    QCOMPARE(sand->pricePerTonne(), 430.5);
    QVERIFY(materialNamed("=Щебень"));
    const QStringList tree = itemTexts(frame()->folderPanel()->tree(KindMaterial));
    QVERIFY2(tree.contains(QStringLiteral("Песок речной")) &&
                 tree.contains(QStringLiteral("=Щебень")),
             qPrintable(tree.join(QStringLiteral(", "))));

    // The import is one step: undone, both materials leave; redone, they come
    // back with their ids and values.
    const std::string sandId = sand->id();
    QCOMPARE(frame()->action(IdUndo)->text(),
             QStringLiteral("О&тменить: импорт «материалы.csv»"));
    frame()->runCommand(IdUndo);
    QCOMPARE(materials().count(), 1);
    QVERIFY(!materialNamed("Песок речной") && !materialNamed("=Щебень"));
    QCOMPARE(frame()->folderPanel()->tree(KindMaterial)->shownCount(), 1);
    frame()->runCommand(IdRedo);
    QCOMPARE(materials().count(), 3);
    const Material* back = materialNamed("Песок речной");
    QVERIFY(back);
    QCOMPARE(back->id(), sandId);
    QCOMPARE(back->pricePerTonne(), 430.5);
    QCOMPARE(back->passing()[0], 4.2);
  }

  // An import of more materials than one slice takes, and its undo and redo
  // through the menu, each leave the library and its tree exactly as they
  // were before or after, twice over; every one of them shows the busy
  // cursor and (when due, here at once) the progress line while the tree changes.
  void aLargeImportIsUndoneAndRedoneWhole() {
    const int count = static_cast<int>(3 * FirstSlice);
    QByteArray table = QByteArray::fromStdString(cp1251("Материал;Проход 0,071 мм;0,14;40;Цена, руб./т\r\n"));
    for (int i = 0; i < count; ++i)
      table += QByteArray::fromStdString(
          cp1251(i % 3 == 0 ? "щебень № " : i % 3 == 1 ? "Песок " : "Гравий ") + std::to_string(i % 5000) +
          ";4,2;" + std::to_string(12 + i % 80) + ";100;" + std::to_string(100 + i) + ",5\r\n");
    const QString path = filePath("много.csv");
    writeFile(path, table);
    LongWork::setShowAfterForTests(0);
    int changes = 0, shownWorking = 0;
    const LibraryTree* tree = frame()->folderPanel()->tree(KindMaterial);
    const auto watch = connect(tree->model(), &QAbstractItemModel::layoutChanged, this, [&] {
      ++changes;
      const QCursor* cursor = QApplication::overrideCursor();
      const auto widgets = QApplication::topLevelWidgets();
      const bool line = std::any_of(widgets.begin(), widgets.end(), [](QWidget* w) {
        return qobject_cast<QProgressDialog*>(w) && w->isVisible();
      });
      if (cursor && cursor->shape() == Qt::WaitCursor && line)
        ++shownWorking;
    });
    const Snapshot before = snapshot();
    answerFileDialog(path);
    Modal::answerNext<ImportPreviewDialog>([](ImportPreviewDialog& preview) { preview.accept(); });
    frame()->runCommand(IdImportMaterials);
    QCOMPARE(Modal::pendingAnswers(), 0);
    QCOMPARE(Modal::shownBoxes().size(), 0);
    QCOMPARE(materials().count(), count + 1);
    const Snapshot after = snapshot();
    QCOMPARE(after.rows.size(), count + 1);
    for (int cycle = 0; cycle < 2; ++cycle) {
      frame()->runCommand(IdUndo);
      QVERIFY(snapshot() == before);
      frame()->runCommand(IdRedo);
      QVERIFY(snapshot() == after);
    }
    disconnect(watch);
    LongWork::setShowAfterForTests(-1);
    QVERIFY(!QApplication::overrideCursor());
    // Each of the five is done in more than one slice, each slice one change of the tree.
    QVERIFY2(changes >= 10, qPrintable(QString::number(changes)));
    QCOMPARE(shownWorking, changes);
  }

  // The busy cursor of an import is the one the window was handed (the main
  // window's), up while the file is read and while the rows come in, and
  // always taken down again.
  void importWaitsThroughTheHandedInteraction() {
    struct CountedWaits : Interaction {
      int begun = 0, ended = 0, deepest = 0;
      void beginWait() override { deepest = std::max(deepest, ++begun - ended); }
      void endWait() override { ++ended; }
      void showMessage(const std::string&, const std::string&, Icon) override {}
    } waits;
    WindowServices services;
    services.interaction = &waits;
    const QString path = filePath("материалы.csv");
    writeFile(path, russianTable);
    answerFileDialog(path);
    Modal::answerNext<ImportPreviewDialog>([&waits](ImportPreviewDialog& preview) {
      // Reading is over: the preview is never shown under a busy cursor.
      QCOMPARE(waits.begun, 1);
      QCOMPARE(waits.ended, 1);
      preview.accept();
    });
    Modal::answerNextBox(QMessageBox::Yes);
    DocumentExchange::importMaterials(frame(), materials(), services);

    QCOMPARE(Modal::pendingAnswers(), 0);
    QCOMPARE(materials().count(), 3);
    QCOMPARE(waits.begun, 2);
    QCOMPARE(waits.ended, 2);
    QCOMPARE(waits.deepest, 1);
  }

  // The preview names the layout it found and reads the protocol by columns;
  // switched to rows it reads row 2 as the headings, and back by columns again.
  void previewShowsAndSwitchesTheLayout() {
    const QString path = filePath("протокол.csv");
    writeFile(path, protocolTable);
    answerFileDialog(path);
    Modal::answerNext<ImportPreviewDialog>([](ImportPreviewDialog& preview) {
      QCOMPARE(preview.layoutBox()->currentText(),
               QStringLiteral("материалы в столбцах, сита в строках"));
      QCOMPARE(preview.headerBox()->currentText(), QStringLiteral("Столбец A"));
      const QAbstractItemModel* model = preview.rowsView()->model();
      QCOMPARE(model->rowCount(), 2);
      QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Столбец"));
      QCOMPARE(model->data(model->index(1, 0)).toString(), QStringLiteral("C"));
      QCOMPARE(model->data(model->index(1, 1)).toString(), QStringLiteral("Песок речной"));
      // Read across the grain, the only sieve heading is the 0,071 of row 2.
      preview.layoutBox()->setCurrentIndex(0);
      QCOMPARE(preview.headerBox()->currentText(), QStringLiteral("Строка 2"));
      QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Строка"));
      QCOMPARE(model->headerData(2, Qt::Horizontal).toString(),
               QStringLiteral("Проход 0.071\n«0,071»"));
      QCOMPARE(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Проход 0.14\n—"));
      preview.layoutBox()->setCurrentIndex(1);
      QCOMPARE(model->rowCount(), 2);
      // Column B as the headings: only the columns after it are materials.
      preview.headerBox()->setCurrentIndex(1);
      QCOMPARE(preview.headerBox()->currentText(), QStringLiteral("Столбец B"));
      QCOMPARE(model->rowCount(), 1);
      QCOMPARE(model->data(model->index(0, 0)).toString(), QStringLiteral("C"));
      preview.headerBox()->setCurrentIndex(0);
      QVERIFY(importEnabled(preview));
      preview.accept();
    });
    frame()->runCommand(IdImportMaterials);
    QCOMPARE(Modal::pendingAnswers(), 0);
    QVERIFY(Modal::shownBoxes().isEmpty());
    QCOMPARE(materials().count(), 3);
    const Material* sand = materialNamed("Песок речной");
    QVERIFY(sand);
    QCOMPARE(sand->passing()[1], 12.0);
    QCOMPARE(sand->pricePerTonne(), 430.5);
  }

  // A sheet on another series shows its own sieves in the preview, finest
  // first whatever the file's order, and its materials come in measured on it.
  void previewShowsTheSheetsOwnSeries() {
    const QString path = filePath("сита.csv");
    writeFile(path, QStringLiteral("Наименование;16;11,2;8;4;Цена\nЩебень 8-11;100;90;20;3;1500\n")
                        .toUtf8());
    answerFileDialog(path);
    Modal::answerNext<ImportPreviewDialog>([](ImportPreviewDialog& preview) {
      const QAbstractItemModel* model = preview.rowsView()->model();
      QCOMPARE(model->columnCount(), 2 + 4 + 5);
      QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Проход 4\n«4»"));
      QCOMPARE(model->headerData(4, Qt::Horizontal).toString(),
               QStringLiteral("Проход 11.2\n«11,2»"));
      QCOMPARE(model->headerData(6, Qt::Horizontal).toString(),
               QStringLiteral("Цена за тонну\n«Цена»"));
      QCOMPARE(model->data(model->index(0, 3)).toString(), QStringLiteral("20"));
      QCOMPARE(model->data(model->index(0, 6)).toString(), QStringLiteral("1500"));
      preview.accept();
    });
    frame()->runCommand(IdImportMaterials);
    QCOMPARE(Modal::pendingAnswers(), 0);
    const Material* stone = materialNamed("Щебень 8-11");
    QVERIFY(stone);
    QCOMPARE(stone->sieves().count(), 4);
    QCOMPARE(stone->measuredPassing()[1], 20.0);
  }

  // Every heading shows whole on its two lines and every value whole; a name
  // too long for its column gives itself whole as a tooltip, as do headings.
  void previewColumnsFitTheirTexts() {
    const QString longName =
        QStringLiteral("Щебень гранитный фракции 5-20 мм карьера «Северный», партия 12 от марта, "
                       "с доставкой на площадку, без учёта погрузки и хранения");
    const QString path = filePath("длинные.csv");
    writeFile(path, (QStringLiteral("Наименование;0,071;0,14;Истинная плотность, г/см3;"
                                    "Насыпная плотность, г/см3;Цена, руб./т\n") +
                     longName + QStringLiteral(";1;2;2,65;1,38;1250\nПесок;3;4;2,6;1,4;430\n"))
                        .toUtf8());
    answerFileDialog(path);
    Modal::answerNext<ImportPreviewDialog>([&longName](ImportPreviewDialog& preview) {
      QTableView* view = preview.rowsView();
      const QAbstractItemModel* model = view->model();
      const QFontMetrics headerFont(view->horizontalHeader()->font());
      const QFontMetrics cellFont(view->font());
      for (int c = 0; c < model->columnCount(); ++c) {
        const QString heading = model->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(model->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString(), heading);
        for (const QString& line : heading.split(QLatin1Char('\n')))
          QVERIFY2(view->columnWidth(c) > headerFont.horizontalAdvance(line), qPrintable(line));
        if (c == 1)
          continue;
        for (int r = 0; r < model->rowCount(); ++r)
          QVERIFY2(view->columnWidth(c) >
                       cellFont.horizontalAdvance(model->data(model->index(r, c)).toString()),
                   qPrintable(heading));
      }
      QCOMPARE(model->data(model->index(0, 1), Qt::ToolTipRole).toString(), longName);
      QVERIFY(view->columnWidth(1) > cellFont.horizontalAdvance(QStringLiteral("Песок")));
      preview.reject();
    });
    frame()->runCommand(IdImportMaterials);
    QCOMPARE(Modal::pendingAnswers(), 0);
    QCOMPARE(materials().count(), 1);
  }

  // Said no to skipping the refused row, or cancelled in the preview: nothing comes in.
  void declinedImportsBringNothing() {
    const QString path = filePath("t.csv");
    writeFile(path, russianTable);
    answerFileDialog(path);
    Modal::answerNext<ImportPreviewDialog>([](ImportPreviewDialog& preview) { preview.accept(); });
    frame()->runCommand(IdImportMaterials); // the question takes its default, No
    answerFileDialog(path);
    frame()->runCommand(IdImportMaterials); // the preview takes its default, Cancel
    QCOMPARE(materials().count(), 1);
    QCOMPARE(Modal::shownBoxes().size(), 1);
  }

  void badFilesGiveOneMessage_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("says");
    QTest::newRow("columns") << QByteArray("Name;0.071\nA;1\nB;2;3\n")
                             << QStringLiteral("строка 3");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("пуст");
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10)
                            << QStringLiteral("не является таблицей");
    QTest::newRow("noSieves") << QByteArray("Name;Price\nA;1\n")
                              << QStringLiteral("не найден ни один материал");
    QTest::newRow("everyRowRefused")
        << QStringLiteral("Имя;0,071;0,14\n;1;2\nПесок;много;2\n").toUtf8()
        << QStringLiteral("Первая из них — Строка 2: нет наименования.");
  }
  // No preview: one box naming the file and the first bad row, and nothing imported.
  void badFilesGiveOneMessage() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, says);
    const QString path = filePath("плохой.csv");
    writeFile(path, bytes);
    answerFileDialog(path);
    frame()->runCommand(IdImportMaterials);
    QCOMPARE(Modal::shown().size(), 2); // the file dialog and the box
    const Modal::Shown box = Modal::shown().back();
    QCOMPARE(box.icon, QMessageBox::Critical);
    QVERIFY2(box.text.contains(QStringLiteral("«плохой.csv»")) && box.text.contains(says),
             qPrintable(box.text));
    QCOMPARE(materials().count(), 1);
  }

  // A sheet that once took every byte of memory and the window with it:
  // 60,000 rows of one cell and one cell in the last column. The window
  // stays, says the sheet holds no material, and nothing comes in.
  void aSheetWithAStrayFarCellIsOneMessage() {
    std::string rows = "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"XFD1\"><v>7</v></c></row>";
    for (int r = 2; r <= 60000; ++r)
      rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" +
              std::to_string(r) + "</v></c></row>";
    const QString path = filePath("лист.xlsx");
    writeFile(path, QByteArray::fromStdString(xlsxOf(rows)));
    answerFileDialog(path);
    frame()->runCommand(IdImportMaterials);
    QCOMPARE(Modal::shown().size(), 2); // the file dialog and the box
    const Modal::Shown box = Modal::shown().back();
    QCOMPARE(box.icon, QMessageBox::Critical);
    QVERIFY2(box.text.contains(QStringLiteral("«лист.xlsx»")) &&
                 box.text.contains(QStringLiteral("Ничего не импортировано.")),
             qPrintable(box.text));
    QCOMPARE(materials().count(), 1);
  }

  // The open tab's library and the selected document go out as UTF-8 CSV,
  // and the library's file comes back in as the same materials.
  void exportsImportAgain() {
    const std::string gravel = materials().entries().begin()->first;
    materials().lookupTyped(gravel)->setPrice(99.5);
    QVERIFY(selectMaterial(gravel));
    QVERIFY(frame()->action(IdExportLibrary)->isEnabled());
    QVERIFY(frame()->action(IdExportSelected)->isEnabled());
    const QString one = filePath("one.csv");
    answerFileDialog(one);
    frame()->runCommand(IdExportSelected);
    const QByteArray bytes = fileBytes(one);
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF" + QStringLiteral("Наименование,").toUtf8()));
    QCOMPARE(bytes.count("\r\n"), 2);
    QVERIFY(bytes.contains(QStringLiteral("\r\nГравий,").toUtf8()));
    QCOMPARE(frame()->statusBar()->currentMessage(),
             QStringLiteral("Экспортировано материалов: 1, файл «one.csv»"));

    const QString all = filePath("all.csv");
    answerFileDialog(all);
    frame()->runCommand(IdExportLibrary);
    answerFileDialog(all);
    Modal::answerNext<ImportPreviewDialog>([](ImportPreviewDialog& preview) { preview.accept(); });
    frame()->runCommand(IdImportMaterials);
    QCOMPARE(materials().count(), 2);
    int priced = 0;
    for (const auto& [id, ref] : materials().entries())
      priced += static_cast<const Material*>(ref.get())->pricePerTonne() == 99.5;
    QCOMPARE(priced, 2);
    QVERIFY(Modal::shownBoxes().isEmpty());
  }
};

QTEST_MAIN(TestExchange)
#include "tst_exchange.moc"
