// The window layer on a large laboratory's libraries, offscreen:
//
//   ui_bench [runs]
//
// 1. The folder panel's filter on 20,000 material names: each keystroke of a
//    typed sequence timed from the key until the tree is laid out and drawn
//    again, median and worst over the runs.
// 2. The optimisation of a receipt of 25 materials no other of the 20,000
//    receipts uses, in its window: the write-back of its 25 shares against the
//    undo of the step that the optimisation recorded.
// 3. The library list model (LibraryModel) under a real list view, with
//    20,000, 100,000 and 400,000 material names: the same keystrokes of the
//    filter, then an import of 20,000 and 200,000 names and its undo (one
//    batch each way, and the 20,000 also one document at a time), as the
//    storage announces them; at 400,000 also 1,000 renames and 1,000 removals
//    one at a time.
// 4. ui_bench --steps [runs] [counts...]: the window's own import of 20,000
//    and 200,000 materials into 100,000 (as the import command adds them,
//    progress line included) and the history's undo and redo of its step,
//    the list model under a shown view following; median of the runs.
//
//   ui_bench --model [runs]   runs part 3 only
#include "shell/KorvellApp.h"
#include "documents/DocumentWindow.h"
#include "shell/MainWindow.h"
#include "Cp1251.h"
#include "documents/ReceiptGrid.h"
#include "library/FolderPanel.h"
#include "Libraries.h"
#include "platform/ModalSeam.h"
#include "OptimizeComposition.h"
#include "Storages.h"
#include "library/LibraryModel.h"
#include "library/LibraryTree.h"
#include "MaterialImport.h"
#include "undo/Edit.h"
#if __has_include("platform/LongWork.h")
#include "platform/LongWork.h"
#endif

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTreeView>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int Materials = 20000;
constexpr int Receipts = 20000;
constexpr int EntriesPerReceipt = 10;
constexpr int OwnMaterials = 25;

// Four kinds of name a laboratory keeps by the thousand, and a handful of rare ones.
std::string materialName(int i) {
  static const char* const kinds[] = {"Щебень гранитный фр. 5-20, партия ", "Песок речной, партия ",
                                      "Отсев дробления, партия ", "Порошок МП-1, партия "};
  if (i % 4000 == 0)
    return cp1251("Известняк особый № ") + std::to_string(i);
  return cp1251(kinds[i % 4]) + std::to_string(i);
}

void fillLibraries(const std::string& folder, std::string& targetId) {
  std::mt19937 random(71);
  Libraries libraries;
  libraries.load(folder, {nullptr, nullptr, nullptr});
  MaterialStorage& materials = *MaterialStorage::instance();
  NormStorage& norms = *NormStorage::instance();
  ReceiptStorage& receipts = *ReceiptStorage::instance();

  const auto makeMaterial = [&](const std::string& name, int variant) {
    const std::string id = materials.create(name);
    auto& m = *materials.lookupTyped(id);
    // Coarse to fine materials, so a mix of them can meet the norm.
    const double step = 4.0 + (variant % 12) * 1.5;
    double passing = 0;
    for (int s = 0; s < SieveCount; ++s)
      m.setPassing(s, passing = std::min(100.0, passing + step + (s == 0 ? variant % 7 : 0)));
    m.setPrice(500 + static_cast<double>(random() % 2000));
    return id;
  };
  std::vector<std::string> shared;
  for (int i = 0; i < Materials; ++i)
    shared.push_back(makeMaterial(materialName(i), i));
  const std::string norm = norms.create(cp1251("ГОСТ 9128-2013, тип Б"));
  auto& n = *norms.lookupTyped(norm);
  for (int s = 0; s < SieveCount; ++s) {
    n.setUpper(s, std::min(100.0, 20.0 + 9 * s));
    n.setLower(s, std::max(0.0, 8.0 * s - 10));
  }
  for (int i = 0; i < Receipts; ++i) {
    const std::string id = receipts.create(cp1251("Смесь № ") + std::to_string(i));
    auto& r = *receipts.lookupTyped(id);
    r.setNorm(norm);
    for (int e = 0; e < EntriesPerReceipt; ++e) {
      r.addMaterial(shared[(static_cast<std::size_t>(i) * EntriesPerReceipt + e) % shared.size()]);
      r.setShare(e, 10);
    }
  }
  targetId = receipts.create(cp1251("Смесь своих материалов"));
  auto& target = *receipts.lookupTyped(targetId);
  target.setNorm(norm);
  for (int e = 0; e < OwnMaterials; ++e) {
    target.addMaterial(makeMaterial(cp1251("Свой материал ") + std::to_string(e), e * 5));
    target.setShare(e, 4);
  }
  libraries.saveAndClose();
}

double elapsedMs(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
      .count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Keystroke {
  const char* label;
  std::function<void(QLineEdit*)> press;
};

void typeChar(QLineEdit* field, const QString& c) {
  QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, c, Qt::NoModifier);
}

void benchFilter(KorvellApp& application, int runs) {
  FolderPanel* panel = application.mainWindow()->folderPanel();
  LibraryTree* tree = panel->tree(KindMaterial);
  panel->showTree(tree);
  QLineEdit* field = panel->filter(KindMaterial);
  field->setFocus();
  const auto type = [](const char* utf8) {
    return [text = QString::fromUtf8(utf8)](QLineEdit* f) { typeChar(f, text); };
  };
  const auto key = [](Qt::Key k) { return [k](QLineEdit* f) { QTest::keyClick(f, k); }; };
  // Narrowing to a few names and widening back to all, one key at a time;
  // the case differs from the names' and the last key clears the field.
  const std::vector<Keystroke> sequence = {{"и", type("и")},
                                           {"из", type("з")},
                                           {"изв", type("в")},
                                           {"изве", type("е")},
                                           {"изв (Bksp)", key(Qt::Key_Backspace)},
                                           {"из (Bksp)", key(Qt::Key_Backspace)},
                                           {"и (Bksp)", key(Qt::Key_Backspace)},
                                           {"'' (Bksp)", key(Qt::Key_Backspace)},
                                           {"П", type("П")},
                                           {"ПЕ", type("Е")},
                                           {"ПЕС", type("С")},
                                           {"ПЕСО", type("О")},
                                           {"'' (Esc)", key(Qt::Key_Escape)},
                                           {"5", type("5")},
                                           {"5-", type("-")},
                                           {"5-2", type("2")},
                                           {"'' (Esc)", key(Qt::Key_Escape)},
                                           {"q", type("q")},
                                           {"'' (Bksp)", key(Qt::Key_Backspace)}};
  std::vector<std::vector<double>> times(sequence.size());
  std::vector<double> all;
  for (int run = 0; run < runs; ++run)
    for (std::size_t k = 0; k < sequence.size(); ++k) {
      const auto start = std::chrono::steady_clock::now();
      sequence[k].press(field);
      // The new rows laid out and drawn: what the user waits for.
      QCoreApplication::processEvents();
      const double ms = elapsedMs(start);
      times[k].push_back(ms);
      all.push_back(ms);
    }
  std::printf("Filter of %d names, %d runs of %zu keystrokes (ms per keystroke):\n",
              tree->shownCount(), runs, sequence.size());
  std::printf("  %8s %8s %8s  %s\n", "shown", "median", "worst", "field after the key");
  // The shown counts come from one more pass, untimed.
  for (std::size_t k = 0; k < sequence.size(); ++k) {
    sequence[k].press(field);
    QCoreApplication::processEvents();
    std::printf("  %8d %8.2f %8.2f  %s\n", tree->shownCount(), median(times[k]),
                *std::max_element(times[k].begin(), times[k].end()), sequence[k].label);
  }
  std::printf("  all keystrokes: median %.2f ms, worst %.2f ms (limit 30 ms)\n", median(all),
              *std::max_element(all.begin(), all.end()));
}

void benchUndo(KorvellApp& application, const std::string& targetId, int runs) {
  application.openDocument(KindReceipt, targetId);
  DocumentWindow* frame = application.mainWindow()->activeDocumentWindow();
  auto* view = frame ? qobject_cast<ReceiptGrid*>(frame->gridView()) : nullptr;
  if (!view) {
    std::printf("The receipt's window did not open\n");
    std::exit(1);
  }
  Receipt& receipt = *ReceiptStorage::instance()->lookupTyped(targetId);
  const CompositionOutcome outcome = optimizeComposition(compositionInput(receipt));
  if (outcome.status != CompositionStatus::Solved) {
    std::printf("The receipt has no composition to write back\n");
    std::exit(1);
  }
  std::vector<double> start(OwnMaterials);
  for (int k = 0; k < OwnMaterials; ++k)
    start[static_cast<std::size_t>(k)] = receipt.shareAt(k);
  std::vector<double> writeBacks, stepUndos, commandUndos;
  const auto undoOnce = [&](bool throughTheHistory) {
    // The window's command with the write-back timed inside it: the solve,
    // then the shares written as optimizeComposition writes them, one step.
    frame->recordEdit(QStringLiteral("оптимизация состава"), [&] {
      const CompositionOutcome solved = optimizeComposition(compositionInput(receipt));
      const auto since = std::chrono::steady_clock::now();
      for (int k = 0; k < OwnMaterials; ++k)
        receipt.setShare(k, solved.shares[static_cast<std::size_t>(k)] * 100);
      receipt.recomputePrice();
      writeBacks.push_back(elapsedMs(since));
    });
    QCoreApplication::processEvents();
    QUndoStack& history = *application.history();
    const auto since = std::chrono::steady_clock::now();
    if (throughTheHistory) {
      history.undo();
      commandUndos.push_back(elapsedMs(since));
    } else {
      const_cast<QUndoCommand*>(history.command(history.index() - 1))->undo();
      stepUndos.push_back(elapsedMs(since));
    }
    QCoreApplication::processEvents();
    for (int k = 0; k < OwnMaterials; ++k)
      receipt.setShare(k, start[static_cast<std::size_t>(k)]);
    history.clear();
    QCoreApplication::processEvents();
  };
  for (int run = 0; run < runs; ++run) {
    undoOnce(false);
    undoOnce(true);
  }
  const double writeBack = median(writeBacks);
  const double stepUndo = median(stepUndos);
  const double commandUndo = median(commandUndos);
  const auto worst = [](const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
  };
  std::printf("Optimisation of a receipt of %d own materials beside %d receipts, %d runs each:\n",
              OwnMaterials, Receipts, runs);
  std::printf("  write-back of the 25 shares:   median %.3f ms, worst %.3f ms\n", writeBack,
              worst(writeBacks));
  std::printf("  undo of the step:              median %.3f ms, worst %.3f ms\n", stepUndo,
              worst(stepUndos));
  std::printf("  step undo / write-back: %.3f (limit 1.10)\n", stepUndo / writeBack);
  // The menu command adds the history's own signals: Undo and Redo change state and text.
  std::printf("  Undo through the program's history, menu states included: median %.3f ms, "
              "worst %.3f ms, %.3f of the write-back\n",
              commandUndo, worst(commandUndos), commandUndo / writeBack);
}

// Times each keystroke of typed on the model under view, drawn after each
// key, and prints its median and worst over the runs.
void benchModelFilter(LibraryModel& model, QTreeView& view, int runs) {
  const QStringList typed = {"и", "из", "изв", "изве", "изв", "из", "и", "", "П", "ПЕ", "ПЕС",
                             "ПЕСО", "", "5", "5-", "5-2", "", "q", ""};
  std::vector<std::vector<double>> times(static_cast<std::size_t>(typed.size()));
  std::vector<double> all;
  for (int run = 0; run < runs; ++run)
    for (qsizetype k = 0; k < typed.size(); ++k) {
      const auto start = std::chrono::steady_clock::now();
      model.setFilter(typed[k]);
      view.viewport()->repaint();
      QCoreApplication::processEvents();
      const double ms = elapsedMs(start);
      times[static_cast<std::size_t>(k)].push_back(ms);
      all.push_back(ms);
    }
  std::printf("  %8s %8s %8s  %s\n", "shown", "median", "worst", "filter");
  for (qsizetype k = 0; k < typed.size(); ++k) {
    model.setFilter(typed[k]);
    const auto& t = times[static_cast<std::size_t>(k)];
    std::printf("  %8d %8.2f %8.2f  '%s'\n", model.rowCount(), median(t),
                *std::max_element(t.begin(), t.end()), typed[k].toUtf8().constData());
  }
  std::printf("  all keystrokes: median %.2f ms, worst %.2f ms (goal: 10 ms median, 30 ms worst)\n",
              median(all), *std::max_element(all.begin(), all.end()));
}

// Renames and removals one at a time, as the tree hears them from a rename
// and a delete: under the view, each followed by its drawing, then with the
// view let go, the model's own share.
void benchSingleChanges(MaterialStorage& storage, LibraryModel& model, QTreeView& view) {
  constexpr int Count = 500;
  std::mt19937 random(5);
  const auto timed = [&](bool drawn) {
    std::vector<std::string> ids;
    const auto refs = storage.entries().refs();
    for (int i = 0; i < Count; ++i)
      ids.emplace_back(refs[random() % refs.size()]->idText());
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    auto start = std::chrono::steady_clock::now();
    for (const std::string& id : ids) {
      storage.rename(id, cp1251("Переименованный ") + id);
      if (drawn)
        QCoreApplication::processEvents();
    }
    const double renames = 1000 * elapsedMs(start) / static_cast<double>(ids.size());
    start = std::chrono::steady_clock::now();
    for (const std::string& id : ids) {
      storage.remove(id);
      if (drawn)
        QCoreApplication::processEvents();
    }
    const double removals = 1000 * elapsedMs(start) / static_cast<double>(ids.size());
    std::printf("  one at a time, %zu each, %s: rename %.0f us, removal %.0f us\n", ids.size(),
                drawn ? "under the view, drawn" : "model alone", renames, removals);
  };
  timed(true);
  view.setModel(nullptr);
  timed(false);
  view.setModel(&model);
}

// The window's import as the import command makes it, then the history's
// undo and redo of its step, the model under a shown view following.
void benchImportSteps(int runs, const std::vector<int>& counts) {
  for (const int imported : counts) {
    std::vector<double> imports, undos, redos;
    int rowsAfter = 0;
    for (int run = 0; run < runs; ++run) {
      MaterialStorage storage;
      std::vector<std::string> names;
      for (int i = 0; i < 100000; ++i)
        names.push_back(materialName(i));
      storage.createAll(names);
      storage.entries().refs(); // in id order, as a library is after its load
      LibraryModel model(QIcon{});
      QTreeView view;
      view.setUniformRowHeights(true);
      view.setModel(&model);
      view.show();
      model.fill(&storage);
      storage.setObserver(&model);
      view.setCurrentIndex(model.index(10, 0));
      QCoreApplication::processEvents();
      std::vector<MaterialValues> rows(static_cast<std::size_t>(imported));
      for (int i = 0; i < imported; ++i) {
        rows[static_cast<std::size_t>(i)].name = cp1251("Ввезённый материал ") + std::to_string(i);
        rows[static_cast<std::size_t>(i)].pricePerTonne = 100 + i % 900;
      }
      QUndoStack history;
      auto start = std::chrono::steady_clock::now();
      std::vector<std::string> ids;
      {
#if __has_include("platform/LongWork.h")
        LongWork work(QStringLiteral("Импортируются материалы"), rows.size());
        work.reached(0);
        ids = addMaterials(storage, rows, [&work](std::size_t done) { work.reached(done); });
#else
        ids = addMaterials(storage, rows);
#endif
      }
      Edit::noteImport(&history, QStringLiteral("bench.csv"), storage, std::move(ids));
      QCoreApplication::processEvents();
      imports.push_back(elapsedMs(start));
      start = std::chrono::steady_clock::now();
      history.undo();
      QCoreApplication::processEvents();
      undos.push_back(elapsedMs(start));
      start = std::chrono::steady_clock::now();
      history.redo();
      QCoreApplication::processEvents();
      redos.push_back(elapsedMs(start));
      rowsAfter = model.rowCount();
      storage.setObserver(nullptr);
    }
    std::printf("Window's import of %d materials into 100,000, median of %d: import %.1f ms, "
                "undo %.1f ms, redo %.1f ms (%d rows after)\n",
                imported, runs, median(imports), median(undos), median(redos), rowsAfter);
  }
}

void benchModel(int runs) {
  for (const int count : {20000, 100000, 400000}) {
    MaterialStorage storage;
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
      names.push_back(materialName(i));
    storage.createAll(names);
    LibraryModel model(QIcon{});
    QTreeView view;
    view.setHeaderHidden(true);
    view.setRootIsDecorated(false);
    view.setUniformRowHeights(true);
    view.setModel(&model);
    view.resize(300, 900);
    view.show();
    // A library comes from its file in id order; these names came in all at
    // once, so their order is settled first, apart.
    const auto settled = std::chrono::steady_clock::now();
    storage.entries().refs();
    const double settleMs = elapsedMs(settled);
    const auto filled = std::chrono::steady_clock::now();
    model.fill(&storage);
    QCoreApplication::processEvents();
    std::printf("Library model of %d names: filled and drawn in %.1f ms (the library's id order "
                "settled before in %.1f ms); filter, %d runs (ms per key):\n",
                count, elapsedMs(filled), settleMs, runs);
    storage.setObserver(&model);
    view.setCurrentIndex(model.index(count / 2, 0));
    benchModelFilter(model, view, runs);
    if (count == 400000)
      benchSingleChanges(storage, model, view);
    storage.setObserver(nullptr);
  }
  for (const int imported : {20000, 200000}) {
    MaterialStorage storage;
    std::vector<std::string> names;
    for (int i = 0; i < 100000; ++i)
      names.push_back(materialName(i));
    storage.createAll(names);
    LibraryModel model(QIcon{});
    QTreeView view;
    view.setModel(&model);
    view.show();
    model.fill(&storage);
    storage.setObserver(&model);
    view.setCurrentIndex(model.index(10, 0));
    names.clear();
    for (int i = 0; i < imported; ++i)
      names.push_back(cp1251("Ввезённый материал ") + std::to_string(i));
    auto start = std::chrono::steady_clock::now();
    const std::vector<std::string> ids = storage.createAll(names);
    QCoreApplication::processEvents();
    const double importMs = elapsedMs(start);
    start = std::chrono::steady_clock::now();
    storage.removeAll(ids);
    QCoreApplication::processEvents();
    const double undoMs = elapsedMs(start);
    std::printf("Import of %d names into 100,000, as one batch: %.1f ms; its undo: %.1f ms "
                "(%d rows after)\n",
                imported, importMs, undoMs, model.rowCount());
    if (imported == 20000) {
      // The same undo as today's history does it: one document at a time.
      const std::vector<std::string> again = storage.createAll(names);
      start = std::chrono::steady_clock::now();
      for (const std::string& id : again)
        storage.remove(id);
      QCoreApplication::processEvents();
      std::printf("  its undo one document at a time: %.1f ms\n", elapsedMs(start));
    }
    storage.setObserver(nullptr);
  }
}

} // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  const bool modelOnly = argc > 1 && std::string(argv[1]) == "--model";
  const bool stepsOnly = argc > 1 && std::string(argv[1]) == "--steps";
  const int runArg = modelOnly || stepsOnly ? 2 : 1;
  const int runs = argc > runArg ? std::max(1, std::atoi(argv[runArg])) : 5;
  QApplication qtApplication(argc, argv);
  if (stepsOnly) {
    std::vector<int> counts;
    for (int a = runArg + 1; a < argc; ++a)
      counts.push_back(std::atoi(argv[a]));
    benchImportSteps(runs, counts.empty() ? std::vector<int>{20000, 200000} : counts);
    std::fflush(stdout);
    std::_Exit(0);
  }
  if (modelOnly) {
    benchModel(runs);
    std::fflush(stdout);
    std::_Exit(0);
  }
  QTemporaryDir settings;
  QStandardPaths::setTestModeEnabled(true);
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
  QTemporaryDir folder;
  std::string targetId;
  fillLibraries(QFile::encodeName(folder.path() + "/").toStdString(), targetId);

  Modal::setScripted(true);
  KorvellApp application{folder.path()};
  application.start();
  application.mainWindow()->resize(1200, 900);
  application.mainWindow()->show();
  if (!QTest::qWaitForWindowExposed(application.mainWindow()) ||
      !QTest::qWaitFor([&] { return application.hasLibraries(); }, 60000)) {
    std::printf("The program did not come up\n");
    return 1;
  }
  benchFilter(application, runs);
  // A step takes a fraction of a millisecond: many of them make a steady median.
  benchUndo(application, targetId, 40 * runs);
  benchModel(runs);
  std::fflush(stdout);
  // Only the figures matter: leave without the exit's save of 40,000 documents.
  std::_Exit(0);
}
