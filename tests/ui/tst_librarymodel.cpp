#include "Storages.h"
#include "library/LibraryModel.h"
#include "library/NameOrder.h"
#include "library/NameSort.h"
#include "Cp1251.h"
#include "platform/QtText.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QtTest>

#include <algorithm>
#include <random>
#include <set>

// The library list model against what it should show, worked out from the
// storage's documents and Qt's own case folding, through random runs of
// single and batch changes, renames and filters.
class TestLibraryModel : public QObject {
  Q_OBJECT

  // What a view must show: the names of the documents that pass the filter
  // (or were renamed since it was set), in name order.
  static QStringList expected(const Storage& storage, const QString& filter,
                              const std::set<const Document*>& renamed) {
    struct Row {
      std::string key;
      QString name;
    };
    std::vector<Row> rows;
    for (const DocRef& ref : storage.entries().refs()) {
      const QString name = toQt(ref->name());
      if (filter.isEmpty() || name.toCaseFolded().contains(filter.toCaseFolded()) ||
          renamed.contains(ref.get()))
        rows.push_back({nameSortKey(name), name});
    }
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
      return compareNames(a.key, a.name, b.key, b.name) < 0;
    });
    QStringList names;
    for (const Row& r : rows)
      names << r.name;
    return names;
  }

  static QStringList shown(const LibraryModel& model) {
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
      names << model.index(row).data().toString();
    return names;
  }

private slots:
  // The fill's sort, made from the code page bytes, against the name order
  // itself on the names as Qt holds them: every byte a name can hold, runs of
  // digits with and without leading zeros, names equal but for case; and
  // once more with runs of every length up to 300 digits, too many lengths
  // for the keys of one byte a unit.
  void sortsNamesAsTheNameOrderDoes_data() {
    QTest::addColumn<int>("longestRun");
    QTest::newRow("usual names") << 0;
    QTest::newRow("runs of every length") << 300;
  }

  void sortsNamesAsTheNameOrderDoes() {
    QFETCH(int, longestRun);
    std::string pool;
    for (int b = 1; b < 256; ++b)
      if (b != '\n' && b != '\r')
        pool.push_back(static_cast<char>(b));
    const std::vector<std::string> pieces = {cp1251("Щебень"), cp1251("щебень"), cp1251("Ёж"),
                                             cp1251("еж"), "007", "7", "10", "0", "00",
                                             "12345678901234567890", " ", "a", "A"};
    std::mt19937 random(11);
    MaterialStorage materials;
    for (int length = 1; length <= longestRun; ++length)
      materials.create(cp1251("Щебень ") + std::string(static_cast<std::size_t>(length), '7'));
    for (int i = 0; i < 3000; ++i) {
      std::string name;
      const int parts = 1 + static_cast<int>(random() % 4);
      for (int p = 0; p < parts; ++p)
        name += random() % 2 ? pieces[random() % pieces.size()]
                             : std::string(1, pool[random() % pool.size()]);
      materials.create(name);
    }
    std::vector<const Document*> sorted;
    for (const DocRef& ref : materials.entries().refs())
      sorted.push_back(ref.get());
    sortByName(sorted);
    QStringList got;
    for (const Document* d : sorted)
      got << toQt(d->name());
    QCOMPARE(got, expected(materials, QString(), {}));
  }

  // The keys made from code page 1251 bytes are the QString rule's, byte for
  // byte, and the order of two names is the same: for every single byte, and
  // for random names thick with digits, zeros, ё and both cases.
  void byteKeysGiveTheNameOrder() {
    std::vector<std::string> names;
    for (int b = 0; b < 256; ++b)
      names.emplace_back(1, static_cast<char>(b));
    const std::string common = *fromQt(QStringLiteral("0123456789ёЁеЕаА zZ№µ"));
    std::mt19937 random(11);
    for (int i = 0; i < 3000; ++i) {
      std::string name;
      for (int n = static_cast<int>(random() % 12); n > 0; --n)
        name.push_back(random() % 3 == 0 ? static_cast<char>(random() % 256)
                                         : common[random() % common.size()]);
      names.push_back(name);
    }
    std::vector<std::string> keys;
    for (const std::string& name : names) {
      std::string key = "kept";
      appendNameSortKey(name, key);
      QCOMPARE(key, "kept" + nameSortKey(toQt(name)));
      keys.push_back(key.substr(4));
    }
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (std::size_t i = 0; i < names.size(); ++i)
      for (std::size_t j : {i, (i * 7919 + 13) % names.size(), (i + 1) % names.size()})
        QCOMPARE(sign(compareNameBytes(keys[i], names[i], keys[j], names[j])),
                 sign(compareNames(keys[i], toQt(names[i]), keys[j], toQt(names[j]))));
  }

  void followsTheStorageThroughChangesAndFilters() {
    // Cyrillic of both cases, ё and Ё, µ (folded to a character the code
    // page lacks), numbers and Latin.
    const QStringList parts = {"Щебень", "щебень", "ЁЖ", "еж", "µm", "Песок", "10", "9", "gravel",
                               "Gravel", " ", "ГОСТ"};
    const QStringList filters = {"",  "щ",  "ЩЕБ", "ё",   "е",  "µ", "Μ", "1", "gr",
                                 "GRA", "ь ", "я",  "z",   "ос", "€"};
    std::mt19937 random(7);
    const auto pick = [&](const QStringList& list) {
      return list[static_cast<qsizetype>(random() % static_cast<unsigned>(list.size()))];
    };
    const auto name = [&] {
      return *fromQt(pick(parts) + pick(parts) + QString::number(random() % 30));
    };
    for (int run = 0; run < 20; ++run) {
      MaterialStorage storage;
      LibraryModel model(QIcon{});
      QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
      storage.setObserver(&model);
      for (int i = 0; i < 30; ++i)
        storage.create(name());
      model.fill(&storage);
      QItemSelectionModel selection(&model);
      QString filter;
      std::set<const Document*> renamed;
      for (int step = 0; step < 60; ++step) {
        const std::vector<DocRef> refs(storage.entries().refs().begin(),
                                       storage.entries().refs().end());
        const auto any = [&] { return refs[random() % refs.size()]; };
        // The selected document, which every change but its removal keeps selected.
        const Document* selected = model.document(selection.currentIndex().row());
        bool selectedGone = false;
        switch (random() % 8) {
        case 0:
          storage.create(name());
          break;
        case 1: {
          std::vector<std::string> names;
          for (int i = 0, n = static_cast<int>(random() % 8); i < n; ++i)
            names.push_back(name());
          storage.createAll(names);
          break;
        }
        case 2:
          if (refs.size() > 5) {
            const DocRef gone = any();
            selectedGone = gone.get() == selected;
            renamed.erase(gone.get());
            storage.remove(gone->id());
          }
          break;
        case 3:
          if (refs.size() > 10) {
            std::vector<std::string> ids;
            for (int i = 0; i < 4; ++i) {
              const DocRef gone = any();
              selectedGone |= gone.get() == selected;
              renamed.erase(gone.get());
              ids.push_back(gone->id());
            }
            storage.removeAll(ids);
          }
          break;
        case 4: {
          const DocRef document = any();
          const bool wasShown = model.rowOf(document.get()) >= 0;
          storage.rename(document->id(), name());
          if (wasShown && !filter.isEmpty())
            renamed.insert(document.get());
          break;
        }
        case 5: {
          // Renamed by a caller that does not say so beforehand: found by a scan.
          const DocRef document = any();
          const bool wasShown = model.rowOf(document.get()) >= 0;
          document->setName(name());
          model.nameChanged(document);
          if (wasShown && !filter.isEmpty())
            renamed.insert(document.get());
          break;
        }
        default:
        {
          const QString next = pick(filters);
          if (next != filter) // the same text again changes nothing
            renamed.clear();
          filter = next;
          model.setFilter(filter);
          if (selected && model.rowOf(selected) < 0)
            selectedGone = true;
        }
        }
        QCOMPARE(shown(model), expected(storage, filter, renamed));
        // Each row's document is found at its row by its name, among equal names too.
        for (int row = 0; row < model.rowCount(); ++row)
          QCOMPARE(model.rowOf(model.document(row)), row);
        QCOMPARE(model.documentCount(), storage.entries().size());
        if (selected && !selectedGone)
          QCOMPARE(model.document(selection.currentIndex().row()), selected);
        if (model.rowCount() > 0 && random() % 3 == 0)
          selection.setCurrentIndex(model.index(static_cast<int>(random() % model.rowCount())),
                                    QItemSelectionModel::ClearAndSelect);
      }
      storage.setObserver(nullptr);
    }
  }
};

QTEST_MAIN(TestLibraryModel)
#include "tst_librarymodel.moc"
