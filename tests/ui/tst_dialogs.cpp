#include "shell/AboutDialog.h"
#include "platform/WindowServices.h"
#include "batch/BatchDialog.h"
#include "library/ChoiceDialog.h"
#include "batch/CompareDialog.h"
#include "Cp1251.h"
#include "graph/GraphSaveDialog.h"
#include "exchange/ImportPreviewDialog.h"
#include "platform/MessageBox.h"
#include "platform/ModalSeam.h"
#include "platform/QtText.h"
#include "library/RenameDialog.h"
#include "ShellFixture.h"
#include "Storages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>

#include <algorithm>

#include <functional>
#include <memory>

// The rename, choice and About dialogs, run modeless so the test can answer them.
class TestDialogs : public QObject {
  Q_OBJECT

  QTemporaryDir settingsDir;
  std::unique_ptr<MaterialStorage> materials;
  std::unique_ptr<NormStorage> norms;
  std::string sand, gravel, powder;
  std::string normA, normB;

  static QSettings settings() {
    return QSettings(QStringLiteral("Veltrane"), QStringLiteral("korvell_app"));
  }

  static QStringList texts(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
      out << list->item(i)->text();
    return out;
  }

  // The lines a word-wrapping label shows, as its paint lays them out in its
  // room, with no-break spaces read as spaces.
  static QStringList shownLines(const QLabel& label) {
    QTextLayout layout(label.text(), label.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
      line.setLineWidth(label.contentsRect().width());
    layout.endLayout();
    QStringList lines;
    for (int i = 0; i < layout.lineCount(); ++i) {
      const QTextLine line = layout.lineAt(i);
      lines << label.text()
                   .mid(line.textStart(), line.textLength())
                   .trimmed()
                   .replace(QChar::Nbsp, QLatin1Char(' '));
    }
    return lines;
  }

  // Where a control stands in its dialog, whatever holds it.
  static QRect placeIn(const QWidget& dialog, const QWidget* control) {
    return QRect(control->mapTo(&dialog, QPoint(0, 0)), control->size());
  }

  static void showAndWait(QWidget& dialog) {
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  }

  // The words of Latin letters a user reads in a window (its title, buttons,
  // labels and frames), beside the names of formats and the norm's MIN and MAX.
  static QStringList englishWords(const QWidget& window) {
    QStringList texts = {window.windowTitle()};
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
      texts << button->text();
    for (const QLabel* label : window.findChildren<QLabel*>())
      texts << label->text();
    for (const QGroupBox* frame : window.findChildren<QGroupBox*>())
      texts << frame->title();
    static const QStringList names = {"OK",  "PNG",  "SVG", "CSV", "PDF",
                                      "ODS", "XLSX", "MIN", "MAX"};
    static const QRegularExpression word(QStringLiteral("[A-Za-z]+"));
    QStringList english;
    for (const QString& text : texts)
      for (const QRegularExpressionMatch& found : word.globalMatch(QString(text).remove('&')))
        if (!names.contains(found.captured()))
          english << found.captured();
    return english;
  }
  // OK and Отмена of a window stand in a button box, which orders them as the platform does.
  static QStringList buttonsOutOfTheirBox(const QWidget& window) {
    QStringList stray;
    for (const QPushButton* button : window.findChildren<QPushButton*>())
      if ((button->text() == QStringLiteral("OK") || button->text() == QStringLiteral("Отмена")) &&
          !qobject_cast<const QDialogButtonBox*>(button->parentWidget()))
        stray << button->text();
    return stray;
  }
  // A window of the program's own, by the name of its test row.
  std::unique_ptr<QWidget> ownWindow(const QString& name, ReceiptStorage& receipts) {
    const auto all = [&receipts] {
      std::vector<ReceiptRef> refs;
      for (const auto& [id, ref] : receipts.entries())
        refs.emplace_back(ref);
      return refs;
    };
    if (name == "rename")
      return std::make_unique<RenameDialog>(*materials, materials->lookup(sand), nullptr, nullptr);
    if (name == "choice")
      return std::make_unique<ChoiceDialog>(norms.get(), KindNorm, Receipt(), nullptr);
    if (name == "about")
      return std::make_unique<AboutDialog>(nullptr);
    if (name == "graph picture")
      return std::make_unique<GraphSaveDialog>(QStringLiteral("Смесь"), QSize(600, 400), nullptr);
    if (name == "receipt chooser")
      return std::make_unique<ReceiptChooser>(all(), ReceiptRef(), nullptr);
    if (name == "comparison")
      return std::make_unique<CompareDialog>(all(), nullptr);
    if (name == "what if")
      return std::make_unique<BatchDialog>(materials->lookupTyped(sand), all(), WindowServices::none(),
                                           nullptr);
    if (name == "reoptimisation")
      return std::make_unique<BatchDialog>(all(), WindowServices::none(), nullptr);
    if (name == "import preview") {
      Table table;
      table.addRow(1, {{0, "Материал"}, {1, "0,071"}});
      table.addRow(2, {{0, "Песок"}, {1, "4"}});
      ImportView view = chooseImport(table);
      return std::make_unique<ImportPreviewDialog>(std::move(table), std::move(view),
                                                   QStringLiteral("материалы"));
    }
    return nullptr;
  }

private slots:
  void initTestCase() {
    // The user's own settings stay untouched.
    shell::isolateSettings(settingsDir.path());
    Modal::setScripted(true);
  }

  void init() {
    settings().clear();
    Modal::clearShown();
    materials = std::make_unique<MaterialStorage>();
    norms = std::make_unique<NormStorage>();
    gravel = materials->create(cp1251("Щебень 5-20"));
    sand = materials->create(cp1251("Песок"));
    powder = materials->create(cp1251("Минпорошок"));
    normA = norms->create(cp1251("ГОСТ 9128 тип Б"));
    normB = norms->create(cp1251("ГОСТ 9128 тип А"));
  }

  void cleanup() {
    norms.reset();
    materials.reset();
  }

  void renameEnablesOkOnlyWithText() {
    const DocRef document = materials->lookup(sand);
    RenameDialog dialog(*materials, document, nullptr, nullptr);
    showAndWait(dialog);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Переименовать"));
    QStringList labels;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
      labels << label->text();
    QCOMPARE(labels, QStringList({"Документ:", "Новое имя:"}));
    QCOMPARE(dialog.oldNameField()->text(), QStringLiteral("Песок"));
    QVERIFY(dialog.oldNameField()->isReadOnly());
    QCOMPARE(dialog.newNameField()->text(), QString());
    QVERIFY(!dialog.okButton()->isEnabled());
    QTest::keyClick(dialog.newNameField(), 'x');
    QVERIFY(dialog.okButton()->isEnabled());
    QTest::keyClick(dialog.newNameField(), Qt::Key_Backspace);
    QVERIFY(!dialog.okButton()->isEnabled());
    dialog.newNameField()->insert(QStringLiteral("Песок речной"));
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(toQt(document->name()), QStringLiteral("Песок речной"));
  }

  // The user comes to type the new name: it takes the first keys, and what it
  // holds is selected so that they replace it.
  void renameStartsInTheNewNameField() {
    const DocRef document = materials->lookup(sand);
    RenameDialog dialog(*materials, document, nullptr, nullptr);
    showAndWait(dialog);
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dialog.newNameField()));
    QCOMPARE(dialog.newNameField()->selectedText(), dialog.newNameField()->text());
    // Typed key by key into whatever has the focus, Cyrillic as a keyboard sends it.
    for (QChar c : QStringLiteral("Гравий"))
      QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key(c.toUpper().unicode()),
                          QString(c), Qt::NoModifier);
    QCOMPARE(dialog.newNameField()->text(), QStringLiteral("Гравий"));
    QCOMPARE(dialog.oldNameField()->text(), QStringLiteral("Песок"));
  }

  void renameAcceptsTheSameOrAnotherDocumentsName() {
    const DocRef document = materials->lookup(sand);
    RenameDialog dialog(*materials, document, nullptr, nullptr);
    showAndWait(dialog);
    dialog.newNameField()->setText(QStringLiteral("Щебень 5-20"));
    QTest::keyClick(dialog.newNameField(), Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(toQt(document->name()), QStringLiteral("Щебень 5-20"));
  }

  void renameRefusesWhatTheLibraryCannotHold_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("outside code page 1251") << QStringLiteral("Песок ☃");
    QTest::newRow("Chinese") << QStringLiteral("砂");
    QTest::newRow("line feed") << QStringLiteral("Песок\nкрупный");
    QTest::newRow("carriage return") << QStringLiteral("Песок\r");
  }

  void renameRefusesWhatTheLibraryCannotHold() {
    QFETCH(QString, name);
    const DocRef document = materials->lookup(sand);
    RenameDialog dialog(*materials, document, nullptr, nullptr);
    showAndWait(dialog);
    dialog.newNameField()->setText(name);
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    QVERIFY(dialog.isVisible());
    QCOMPARE(toQt(document->name()), QStringLiteral("Песок"));
    QCOMPARE(Modal::shown().size(), 1);
    QCOMPARE(Modal::shown().front().text, nameRefusal(name));
    QVERIFY(!nameRefusal(name).isEmpty());
    QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(toQt(document->name()), QStringLiteral("Песок"));
  }

  // What the user reads in the program's own windows is Russian whether or
  // not Qt's translations are installed (this test loads none), and a
  // window's OK and Отмена stand in the platform's order.
  void everyWindowSpeaksRussian_data() {
    QTest::addColumn<QString>("window");
    for (const char* name : {"rename", "choice", "about", "graph picture", "receipt chooser",
                             "comparison", "what if", "reoptimisation", "import preview"})
      QTest::newRow(name) << QString::fromLatin1(name);
  }
  void everyWindowSpeaksRussian() {
    QFETCH(QString, window);
    ReceiptStorage receipts({materials.get(), norms.get()});
    for (const char* name : {"Смесь А", "Смесь Б"})
      receipts.lookupTyped(receipts.create(cp1251(name)))->addMaterial(sand);
    const std::unique_ptr<QWidget> shown = ownWindow(window, receipts);
    QVERIFY(shown);
    showAndWait(*shown);
    const QStringList english = englishWords(*shown);
    QVERIFY2(english.isEmpty(), qPrintable(english.join(' ')));
    const QStringList stray = buttonsOutOfTheirBox(*shown);
    QVERIFY2(stray.isEmpty(), qPrintable(stray.join(' ')));
  }

  // A message box names its buttons as its text does.
  void messageBoxesNameTheirButtonsInRussian() {
    QStringList seen;
    const auto look = [&seen](QMessageBox& box) {
      for (const QAbstractButton* button : box.buttons())
        seen << button->text();
      seen << englishWords(box);
      box.reject();
    };
    Modal::answerNext<QMessageBox>(look, Modal::Show::Visible);
    MessageBox::question(nullptr, "Вопрос", "Удалить?");
    Modal::answerNext<QMessageBox>(look, Modal::Show::Visible);
    MessageBox::show(nullptr, QMessageBox::Critical, "Ошибка", "Не записано",
                     QMessageBox::Retry | QMessageBox::Cancel | QMessageBox::Discard,
                     QMessageBox::Cancel);
    Modal::answerNext<QMessageBox>(look, Modal::Show::Visible);
    MessageBox::warning(nullptr, "Внимание", "Текст");
    seen.sort();
    QCOMPARE(seen, QStringList({"&Да", "&Нет", "OK", "Не сохранять", "Отмена", "Повторить"}));
  }

  void materialChoiceLeavesOutTheReceiptsMaterials() {
    Receipt receipt({materials.get(), norms.get()});
    receipt.addMaterial(gravel);
    ChoiceDialog dialog(materials.get(), KindMaterial, receipt, nullptr);
    showAndWait(dialog);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Выбор"));
    QCOMPARE(texts(dialog.list()),
             QStringList({QStringLiteral("Минпорошок"), QStringLiteral("Песок")}));
    QVERIFY(!dialog.okButton()->isEnabled());
    dialog.list()->setCurrentRow(1);
    QVERIFY(dialog.okButton()->isEnabled());
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    QCOMPARE(dialog.resultId(), sand);
  }

  // The chooser lists names in the order of the folder panel: whatever their
  // case, ё with е, numbers by value, not by code point.
  void choiceListsNamesInThePanelsOrder() {
    for (const char* name : {"щебень 5-20", "Ёмкость", "Аглопорит", "Песок 10", "Песок 9", "Яшма"})
      materials->create(cp1251(name));
    Receipt receipt({materials.get(), norms.get()});
    for (const std::string& id : {gravel, sand, powder})
      receipt.addMaterial(id);
    ChoiceDialog dialog(materials.get(), KindMaterial, receipt, nullptr);
    QCOMPARE(texts(dialog.list()),
             QStringList({"Аглопорит", "Ёмкость", "Песок 9", "Песок 10", "щебень 5-20", "Яшма"}));
  }

  void doubleClickChoosesAndNormsAreAllOffered() {
    Receipt receipt({materials.get(), norms.get()});
    receipt.setNorm(normA);
    ChoiceDialog dialog(norms.get(), KindNorm, receipt, nullptr);
    showAndWait(dialog);
    QCOMPARE(texts(dialog.list()),
             QStringList({QStringLiteral("ГОСТ 9128 тип А"), QStringLiteral("ГОСТ 9128 тип Б")}));
    QListWidgetItem* current = dialog.list()->item(1);
    const QPoint at = dialog.list()->visualItemRect(current).center();
    QTest::mouseClick(dialog.list()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(dialog.list()->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.resultId(), normA);
  }

  void choiceOfNothingAnswersEmpty() {
    Receipt receipt({materials.get(), norms.get()});
    for (const std::string& id : {gravel, sand, powder})
      receipt.addMaterial(id);
    ChoiceDialog dialog(materials.get(), KindMaterial, receipt, nullptr);
    showAndWait(dialog);
    QCOMPARE(dialog.list()->count(), 0);
    QVERIFY(!dialog.okButton()->isEnabled());
    dialog.accept();
    QCOMPARE(dialog.resultId(), std::string());

    Receipt other({materials.get(), norms.get()});
    ChoiceDialog cancelled(materials.get(), KindMaterial, other, nullptr);
    showAndWait(cancelled);
    cancelled.list()->setCurrentRow(0);
    QTest::mouseClick(cancelled.cancelButton(), Qt::LeftButton);
    QCOMPARE(cancelled.resultId(), std::string());
  }

  void choiceRemembersOnlyAResizedSize() {
    Receipt receipt({materials.get(), norms.get()});
    QSize created;
    QRect okAtCreation;
    {
      ChoiceDialog dialog(materials.get(), KindMaterial, receipt, nullptr);
      showAndWait(dialog);
      created = dialog.size();
      okAtCreation = placeIn(dialog, dialog.okButton());
      QCOMPARE(dialog.minimumSize(), created);
      dialog.reject();
    }
    QVERIFY(!settings().contains(QStringLiteral("8a/CX")));

    QSize enlarged;
    {
      ChoiceDialog dialog(materials.get(), KindMaterial, receipt, nullptr);
      showAndWait(dialog);
      const QRect list = dialog.list()->geometry();
      const QRect ok = placeIn(dialog, dialog.okButton());
      const QRect cancel = placeIn(dialog, dialog.cancelButton());
      dialog.resize(created + QSize(120, 90));
      QTRY_COMPARE(dialog.size(), created + QSize(120, 90));
      // The list stretches with the corner; both buttons move with it.
      QCOMPARE(dialog.list()->geometry(), list.adjusted(0, 0, 120, 90));
      QCOMPARE(placeIn(dialog, dialog.okButton()), ok.translated(120, 90));
      QCOMPARE(placeIn(dialog, dialog.cancelButton()), cancel.translated(120, 90));
      enlarged = dialog.size();
      dialog.accept();
    }
    QCOMPARE(settings().value(QStringLiteral("8a/CX")).toInt(), enlarged.width());
    QCOMPARE(settings().value(QStringLiteral("8a/CY")).toInt(), enlarged.height());

    ChoiceDialog again(materials.get(), KindMaterial, receipt, nullptr);
    showAndWait(again);
    QCOMPARE(again.size(), enlarged);
    // The least size is still the size at creation, and the controls stand for the larger one.
    QCOMPARE(again.minimumSize(), created);
    const QSize grown = enlarged - created;
    QCOMPARE(placeIn(again, again.okButton()),
             okAtCreation.translated(grown.width(), grown.height()));
    again.resize(created - QSize(50, 50));
    QVERIFY(again.width() >= created.width() && again.height() >= created.height());
  }

  // The box keeps its width: larger letters take more lines, never fewer words.
  void aboutShowsVersionAndPurpose_data() {
    QTest::addColumn<int>("pointSize");
    QTest::newRow("default letters") << 0;
    QTest::newRow("large letters") << 16;
  }
  // The seam every modal window runs through: one-off answers before the
  // standing one of their kind, a window of another kind left for its own,
  // and the default of a window nobody answered.
  void modalWindowsTakeTheirScriptedOrDefaultAnswer() {
    int standing = 0;
    Modal::answerEvery<RenameDialog>([&standing](RenameDialog& dialog) {
      ++standing;
      dialog.accept();
    });
    Modal::answerNextBox(QMessageBox::Yes);
    Modal::answerNext<RenameDialog>([](RenameDialog& dialog) { dialog.reject(); });
    const auto clear = qScopeGuard([] { Modal::clearAnswers(); });
    RenameDialog first(*materials, materials->lookup(sand), nullptr, nullptr);
    QCOMPARE(Modal::run(first), int(QDialog::Rejected));
    RenameDialog second(*materials, materials->lookup(sand), nullptr, nullptr);
    second.newNameField()->setText(QStringLiteral("Песок речной"));
    QCOMPARE(Modal::run(second), int(QDialog::Accepted));
    QCOMPARE(standing, 1);
    QCOMPARE(MessageBox::question(nullptr, "?", "?"), QMessageBox::Yes);
    QCOMPARE(Modal::pendingAnswers(), 0);
    // Unanswered: the default button, else No of a Yes/No box, else OK; Cancel for a dialog.
    QCOMPARE(MessageBox::question(nullptr, "?", "?"), QMessageBox::No);
    QCOMPARE(MessageBox::show(nullptr, QMessageBox::Warning, "?", "?",
                              QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Retry),
             QMessageBox::Retry);
    Modal::clearAnswers();
    AboutDialog about(nullptr);
    QCOMPARE(Modal::run(about), int(QDialog::Rejected));
    QCOMPARE(Modal::shown().size(), 6);
    QCOMPARE(Modal::shown()[2].kind, QStringLiteral("QMessageBox"));
    QCOMPARE(Modal::shown()[2].answer, int(QMessageBox::Yes));
    QCOMPARE(Modal::shown()[5].kind, QStringLiteral("AboutDialog"));
    QCOMPARE(Modal::shownBoxes().size(), 3);
  }

  // Shown for real, the answer acts from inside the window's own event loop.
  void aVisibleAnswerActsOnTheShownWindow() {
    bool wasVisible = false;
    Modal::answerNext<QMessageBox>(
        [&wasVisible](QMessageBox& box) {
          wasVisible = box.isVisible();
          box.button(QMessageBox::No)->click();
        },
        Modal::Show::Visible);
    QCOMPARE(MessageBox::question(nullptr, "?", "?", QMessageBox::Question,
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes),
             QMessageBox::No);
    QVERIFY(wasVisible);
  }

  void aboutShowsVersionAndPurpose() {
    QFETCH(int, pointSize);
    const QFont before = QApplication::font();
    const auto restore = qScopeGuard([before] { QApplication::setFont(before); });
    if (pointSize != 0) {
      QFont large = before;
      large.setPointSize(pointSize);
      QApplication::setFont(large);
    }
    AboutDialog dialog(nullptr);
    showAndWait(dialog);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("О программе"));
    auto* version = dialog.findChild<QLabel*>(QStringLiteral("text1007"));
    QVERIFY(version);
    // Spaces that keep a version's words together show as spaces.
    QCOMPARE(version->text().replace(QChar::Nbsp, QLatin1Char(' ')),
             QStringLiteral("Корвелл асфальто-бетонной смеси, Версия 1.0 (сборка 71)"));
    // The line breaks, if it must, after the name: the version stays whole on one line.
    const QStringList lines = shownLines(*version);
    QVERIFY2(pointSize != 0 || lines.size() == 1, qPrintable(lines.join('|')));
    QVERIFY2(std::any_of(lines.begin(), lines.end(),
                         [](const QString& line) {
                           return line.contains(QStringLiteral("Версия 1.0 (сборка 71)"));
                         }),
             qPrintable(lines.join('|')));
    QStringList labels;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
      labels << label->text();
    QVERIFY(labels.contains(
        QStringLiteral("Программа предназначена для подбора состава минеральной части "
                       "асфальто-бетонной смеси и её оптимизации по критерию минимальной "
                       "стоимости.")));
    // Each line has the room its words need, inside the box.
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
      if (label->text().isEmpty())
        continue;
      const QSize room = label->contentsRect().size();
      const QSize needed = label->wordWrap()
                               ? QSize(room.width(), label->heightForWidth(label->width()))
                               : label->sizeHint();
      QVERIFY2(needed.width() <= room.width() && needed.height() <= label->height() &&
                   dialog.rect().contains(label->geometry()),
               qPrintable(QStringLiteral("%1: needs %2x%3, has %4x%5 at %6,%7 in %8x%9")
                              .arg(label->text().left(20))
                              .arg(needed.width())
                              .arg(needed.height())
                              .arg(label->width())
                              .arg(label->height())
                              .arg(label->x())
                              .arg(label->y())
                              .arg(dialog.width())
                              .arg(dialog.height())));
    }
    auto* ok = dialog.findChild<QPushButton*>();
    QVERIFY(ok && ok->text() == QStringLiteral("OK"));
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
  }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
