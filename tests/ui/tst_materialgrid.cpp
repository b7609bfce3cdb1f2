#include "ViewFixture.h"

#include "ChangeFlags.h"
#include "documents/MaterialGrid.h"
#include "grid/FormatValue.h"
#include "Material.h"
#include "SieveSet.h"
#include "grid/TypedNumber.h"

using namespace shell;
using namespace views;

Q_DECLARE_METATYPE(QList<int>)

// The material window's grid: its layout, the edit cycle through the
// material's setters and the cells each announcement rewrites.
class TestMaterialGrid : public QObject {
  Q_OBJECT

private:
  ProgramUnderTest program;

  MaterialStorage& materials() const { return *MaterialStorage::instance(); }
  Material& material(const std::string& id) const { return *materials().lookupTyped(id); }
  // A material of the library with every value set, as one read from a file.
  std::string filledMaterial() const {
    const std::string id = make(materials(), "Щебень 5-20");
    Material& m = material(id);
    const Grading passing = {5, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
    for (int s = SieveCount - 1; s >= 0; --s)
      m.setPassing(s, passing[static_cast<size_t>(s)]);
    m.setPrice(1250.5);
    m.setMineralPowder(true);
    m.setTrueDensity(2.65);
    m.setBulkDensity(1450);
    m.setSpecificActivity(37.2);
    return id;
  }
  MaterialGrid* open(const std::string& id) const {
    return openView<MaterialGrid>(*program.app, KindMaterial, id);
  }

private slots:
  void initTestCase() { program.isolate(); }
  void init() { QVERIFY(program.start()); }
  void cleanup() { program.exit(); }

  void newMaterialLayout() {
    MaterialGrid* view = openView<MaterialGrid>(*program.app, KindMaterial, std::string());
    QVERIFY(view);
    Grid* g = view->grid();
    QCOMPARE(g->rowCount(), 7);
    QCOMPARE(g->columnCount(), 13);
    QCOMPARE(g->fixedRowCount(), 1);
    QCOMPARE(g->fixedColumnCount(), 1);

    QCOMPARE(rowTexts(g, 0, 1, 12), QStringList({"40", "20", "15", "10", "5", "2.5", "1.25", "0.63",
                                                 "0.315", "0.14", "0.071", "<0.071"}));
    QCOMPARE(rowTexts(g, 1, 0, 12),
             QStringList({"Рассев", "100.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00",
                          "0.00", "0.00", "0.00", "0.00", "0.00"}));
    QStringList column0, column1;
    for (int r = 2; r < 7; ++r) {
      column0 << g->text(r, 0);
      column1 << g->text(r, 1);
    }
    QCOMPARE(column0, QStringList({"Цена за тонну", "Мин.порошок", "Плотность истинная (г/см.куб.)",
                                   "Плотность насыпная (кг/м.куб.)", "Уд.эф. активность (Бк/кг)"}));
    QCOMPARE(column1, QStringList({"0.00", "Нет", "0.00", "0.00", "0.00"}));

    // What the colours and states mark: the typed residues, the computed pan, the price, the
    // properties.
    for (int c = 1; c <= 11; ++c) {
      QCOMPARE(g->background(1, c), QColor(255, 255, 225));
      QVERIFY(g->isEditable(1, c));
      QCOMPARE(g->font(1, c).weight(), QFont::Normal);
    }
    QCOMPARE(g->background(1, 12), QColor(192, 192, 192));
    QVERIFY(!g->isEditable(1, 12));
    QCOMPARE(g->font(1, 12).weight(), QFont::ExtraBold);
    QCOMPARE(g->background(2, 1), QColor(255, 225, 225));
    QCOMPARE(g->font(2, 1).weight(), QFont::ExtraBold);
    for (int r = 3; r <= 6; ++r)
      QCOMPARE(g->background(r, 1), QColor(225, 225, 255));
    QCOMPARE(g->cellState(3, 1), unsigned(Grid::Fixed));
    QCOMPARE(g->dropDownOptions(3, 1), QStringList({"Да", "Нет"}));
    QVERIFY(g->textFormat(1, 1) & Qt::TextWordWrap);
    QVERIFY(!(g->textFormat(2, 0) & Qt::TextWordWrap));
    // The cells beside the values are there, and nothing reads them.
    QVERIFY(!g->isEditable(2, 2));
    QVERIFY(!g->isEditable(6, 12));
  }

  void filledMaterialLayout() {
    MaterialGrid* view = open(filledMaterial());
    QVERIFY(view);
    Grid* g = view->grid();
    QCOMPARE(rowTexts(g, 1, 1, 12),
             QStringList({"0.00", "10.00", "10.00", "10.00", "10.00", "10.00", "10.00", "10.00",
                          "10.00", "10.00", "5.00", "5.00"}));
    QCOMPARE(g->text(2, 1), QStringLiteral("1250.50"));
    QCOMPARE(g->text(3, 1), QStringLiteral("Да"));
    QCOMPARE(g->text(4, 1), QStringLiteral("2.65"));
    QCOMPARE(g->text(5, 1), QStringLiteral("1450.00"));
    QCOMPARE(g->text(6, 1), QStringLiteral("37.20"));
  }

  // A material measured on a series of its own shows its sieves and their
  // residues, and a residue typed there sets its own sieve.
  void aMaterialOnAnotherSeriesShowsItsSieves() {
    const std::string id = make(materials(), "Щебень 4-16");
    Material& m = material(id);
    m.setSieves(*SieveSet::of(std::vector<double>{0.063, 4, 11.2, 22.4}));
    for (int s = 3; s >= 0; --s)
      m.setMeasuredPassing(s, std::vector<double>{2, 10, 55, 100}[static_cast<size_t>(s)]);
    MaterialGrid* view = open(id);
    QVERIFY(view);
    Grid* g = view->grid();
    QCOMPARE(g->columnCount(), 6);
    QCOMPARE(rowTexts(g, 0, 1, 5), QStringList({"22.4", "11.2", "4", "0.063", "<0.063"}));
    QCOMPARE(rowTexts(g, 1, 1, 5), QStringList({"0.00", "45.00", "45.00", "8.00", "2.00"}));
    QVERIFY(typeInto(g, 1, 2, "40"));
    QCOMPARE(m.measuredPassing()[2], 60.0);
    QCOMPARE(rowTexts(g, 1, 1, 5), QStringList({"0.00", "40.00", "50.00", "8.00", "2.00"}));
  }

  // Only the residues that changed are rewritten: every other cell keeps a
  // marker put there before the edit. The edited cell shows what the material accepted.
  void residueEditRewritesExactlyTheChangedCells_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QList<int>>("rewritten");
    QTest::addColumn<QStringList>("texts");
    // Passing 5, 10, ... 90, 100: residues 0, then 10 on nine sieves, 5 on the finest and 5 in the
    // pan.
    QTest::newRow("pan follows the finest sieve")
        << 11 << "8"
        << "8.00" << QList<int>{12} << QStringList{"2.00"};
    QTest::newRow("coarser sieves emptied")
        << 2 << "50"
        << "50.00" << QList<int>{3, 4, 5, 6} << QStringList{"0.00", "0.00", "0.00", "0.00"};
    QTest::newRow("more than passes the sieve above")
        << 3 << "250"
        << "90.00" << QList<int>{4, 5, 6, 7, 8, 9, 10, 11, 12}
        << QStringList{"0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00"};
    QTest::newRow("negative lifts the sieve above")
        << 5 << "-7"
        << "0.00" << QList<int>{4, 6} << QStringList{"3.00", "27.00"};
    QTest::newRow("unchanged, still shown as accepted") << 4 << "10"
                                                        << "10.00" << QList<int>{} << QStringList{};
    QTest::newRow("decimal comma") << 11 << "2,5"
                                   << "2.50" << QList<int>{12} << QStringList{"7.50"};
  }

  void residueEditRewritesExactlyTheChangedCells() {
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QList<int>, rewritten);
    QFETCH(QStringList, texts);
    MaterialGrid* view = open(filledMaterial());
    QVERIFY(view);
    Grid* g = view->grid();
    const QString marker = QStringLiteral("?");
    for (int c = 1; c <= 12; ++c)
      g->setText(1, c, marker);

    QVERIFY(typeInto(g, 1, column, typed));

    QCOMPARE(g->text(1, column), shown);
    for (int c = 1; c <= 12; ++c) {
      if (c == column)
        continue;
      const auto at = rewritten.indexOf(c);
      QCOMPARE(g->text(1, c), at < 0 ? marker : texts.at(at));
    }
  }

  void valueEdits_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("stored");
    QTest::newRow("price negative") << 2 << "-5"
                                    << "-5.00" << -5.0;
    QTest::newRow("price large") << 2 << "1e6"
                                 << "1000000.00" << 1e6;
    QTest::newRow("price comma") << 2 << "12,5"
                                 << "12.50" << 12.5;
    QTest::newRow("price leading blanks") << 2 << "  7.25 т"
                                          << "7.25" << 7.25;
    QTest::newRow("price no number") << 2 << "abc"
                                     << "0.00" << 0.0;
    QTest::newRow("true density") << 4 << "2,71"
                                  << "2.71" << 2.71;
    QTest::newRow("bulk density") << 5 << "1500"
                                  << "1500.00" << 1500.0;
    QTest::newRow("activity") << 6 << "41.5"
                              << "41.50" << 41.5;
  }

  void valueEdits() {
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(double, stored);
    const std::string id = make(materials(), "Песок");
    material(id).setPrice(3);
    material(id).setTrueDensity(3);
    material(id).setBulkDensity(3);
    material(id).setSpecificActivity(3);
    MaterialGrid* view = open(id);
    QVERIFY(view);
    QVERIFY(typeInto(view->grid(), row, 1, typed));
    QCOMPARE(view->grid()->text(row, 1), shown);
    const Material& m = material(id);
    const double values[] = {m.pricePerTonne(), 0, m.trueDensity(), m.bulkDensity(), m.specificActivity()};
    QCOMPARE(values[row - 2], stored);
  }

  // Delete empties a cell and the material reads the empty text as for any
  // cell: a number as 0, the powder flag as "Нет".
  void deleteEmptiesToTheDefault_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("powder");
    QTest::addColumn<QString>("shown");
    QTest::newRow("price") << 2 << false << "0.00";
    QTest::newRow("powder that was set") << 3 << true << "Нет";
    QTest::newRow("powder that was not") << 3 << false << "Нет";
    QTest::newRow("true density") << 4 << true << "0.00";
  }

  void deleteEmptiesToTheDefault() {
    QFETCH(int, row);
    QFETCH(bool, powder);
    QFETCH(QString, shown);
    const std::string id = make(materials(), "Песок");
    Material& m = material(id);
    m.setPrice(12.5);
    m.setMineralPowder(powder);
    m.setTrueDensity(2.65);
    MaterialGrid* view = open(id);
    QVERIFY(view);
    Grid* g = view->grid();
    g->setFocus();
    g->setFocusCell(row, 1);
    QTest::keyClick(g->view(), Qt::Key_Delete);
    QCOMPARE(g->text(row, 1), shown);
    QCOMPARE(m.pricePerTonne(), row == 2 ? 0.0 : 12.5);
    QCOMPARE(m.isMineralPowder(), row == 3 ? false : powder);
    QCOMPARE(m.trueDensity(), row == 4 ? 0.0 : 2.65);
  }

  void powderDropDown() {
    const std::string id = make(materials(), "Известняковый порошок");
    MaterialGrid* view = open(id);
    QVERIFY(view);
    Grid* g = view->grid();
    AnnouncementLog log(material(id));

    QVERIFY(choose(g, 3, 1, QStringLiteral("Да")));
    QVERIFY(material(id).isMineralPowder());
    QCOMPARE(g->text(3, 1), QStringLiteral("Да"));
    QCOMPARE(log.calls.size(), size_t(1));
    QCOMPARE(log.calls.front().first, std::uint32_t(KindChanged));

    // Choosing what it already is announces nothing.
    QVERIFY(choose(g, 3, 1, QStringLiteral("Да")));
    QCOMPARE(log.calls.size(), size_t(1));

    QVERIFY(choose(g, 3, 1, QStringLiteral("Нет")));
    QVERIFY(!material(id).isMineralPowder());
    QCOMPARE(g->text(3, 1), QStringLiteral("Нет"));
  }

  // Tab from the price lands on the cell beside it, which opens no editor:
  // what the user types next goes nowhere, visibly.
  void tabFromThePriceLandsOnAReadOnlyCell() {
    const std::string id = filledMaterial();
    MaterialGrid* view = open(id);
    QVERIFY(view);
    Grid* g = view->grid();
    g->setFocus();
    g->setFocusCell(2, 1);
    QTest::keyClick(g->view(), Qt::Key_1);
    QTest::keyClick(editorOf(g), Qt::Key_2);
    QTest::keyClick(editorOf(g), Qt::Key_Tab);
    QCOMPARE(material(id).pricePerTonne(), 12.0);
    QCOMPARE(g->focusColumn(), 2);
    QVERIFY(!g->isEditing());
    QTest::keyClick(g->view(), Qt::Key_5);
    QVERIFY(!g->isEditing());
    QCOMPARE(g->text(2, 2), QString());
  }

  void everyCellIsReadOrReadOnly() {
    const std::string id = make(materials(), "Песок");
    MaterialGrid* view = open(id);
    QVERIFY(view);
    checkEveryCellIsReadOrReadOnly(view->grid(), material(id));
  }

  // Changes from elsewhere (the library, a test, another window) reach the grid at once.
  void announcementsRewriteTheirCells() {
    const std::string id = make(materials(), "Песок");
    MaterialGrid* view = open(id);
    QVERIFY(view);
    Grid* g = view->grid();
    Material& m = material(id);
    m.setPrice(99);
    m.setBulkDensity(1600);
    m.setSpecificActivity(12);
    m.setTrueDensity(2.5);
    m.setMineralPowder(true);
    m.setResidue(0, 40);
    QCOMPARE(g->text(2, 1), QStringLiteral("99.00"));
    QCOMPARE(g->text(3, 1), QStringLiteral("Да"));
    QCOMPARE(g->text(4, 1), QStringLiteral("2.50"));
    QCOMPARE(g->text(5, 1), QStringLiteral("1600.00"));
    QCOMPARE(g->text(6, 1), QStringLiteral("12.00"));
    QCOMPARE(rowTexts(g, 1, 1, 2), QStringList({"40.00", "60.00"}));
  }

  void typedNumbers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("point") << "12.5" << 12.5;
    QTest::newRow("comma") << "12,5" << 12.5;
    QTest::newRow("negative comma") << "-3,75" << -3.75;
    QTest::newRow("blanks first") << "   4,2" << 4.2;
    QTest::newRow("second separator ends it") << "1,5,3" << 1.5;
    QTest::newRow("point then comma") << "1.5,3" << 1.5;
    QTest::newRow("trailing comma") << "12," << 12.0;
    QTest::newRow("comma first") << ",5" << 0.5;
    QTest::newRow("text after") << "7,5 %" << 7.5;
    QTest::newRow("exponent") << "2,5e2" << 250.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("no number") << "нет" << 0.0;
  }

  void typedNumbers() {
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(typedNumber(text), value);
  }
};

QTEST_MAIN(TestMaterialGrid)
#include "tst_materialgrid.moc"
