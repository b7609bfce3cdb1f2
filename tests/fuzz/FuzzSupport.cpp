#include "FuzzSupport.h"

#include "Libraries.h"
#include "ModelTestSupport.h"
#include "Storages.h"
#include "win32_error.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& property, const std::string& where) {
  std::fprintf(stderr, "\nbroken property: %s (%s)\n", property.c_str(), where.c_str());
  std::fflush(stderr);
  std::abort();
}

void require(bool ok, const char* property, const std::string& where) {
  if (!ok)
    fail(property, where);
}

// One folder per process, on a memory file system when the caller points TMPDIR at one.
const TempFolder& folder() {
  static const TempFolder instance;
  return instance;
}

void clear(const TempFolder& place) {
  for (const auto& entry : fs::directory_iterator(place.path()))
    fs::remove_all(entry.path());
}

// An empty folder holding the three files.
void writeLibrary(const TempFolder& place, const LibraryTexts& texts) {
  clear(place);
  writeBytes(place.file(MaterialStorage::FileName), texts.materials);
  writeBytes(place.file(NormStorage::FileName), texts.norms);
  writeBytes(place.file(ReceiptStorage::FileName), texts.receipts);
}

int fileCount(const TempFolder& place) {
  return static_cast<int>(
      std::distance(fs::directory_iterator(place.path()), fs::directory_iterator()));
}

bool inPercent(double x) { return x >= 0 && x <= 100; }

void checkGrading(const Grading& grading, const char* property, const std::string& where) {
  for (int i = 0; i < SieveCount; ++i) {
    require(inPercent(grading[i]), property, where + " sieve " + std::to_string(i));
    if (i > 0)
      require(grading[i - 1] <= grading[i], property, where + " sieve " + std::to_string(i));
  }
}

void checkHeader(const std::string& key, const DocRef& ref) {
  require(static_cast<bool>(ref), "every entry holds a document", key);
  require(ref->id() == key, "a document is kept under its id", key);
  require(!key.empty() && key.find('\n') == std::string::npos, "an id is one non-empty line", key);
  require(ref->name().find('\n') == std::string::npos, "a name is one line", key);
}

void checkMaterials(const MaterialStorage& materials) {
  for (const auto& [id, ref] : materials.entries()) {
    checkHeader(id, ref);
    const Material& material = *MaterialRef(ref);
    checkGrading(material.passing(), "passing is within 0..100 and never decreases",
                 "material " + id);
    for (const double x : {material.pricePerTonne(), material.trueDensity(), material.bulkDensity(),
                           material.specificActivity()})
      require(!std::isnan(x), "no property of a material is NaN", "material " + id);
  }
}

void checkNorms(const NormStorage& norms) {
  for (const auto& [id, ref] : norms.entries()) {
    checkHeader(id, ref);
    const Norm& norm = *NormRef(ref);
    checkGrading(norm.lower(), "lower bounds are within 0..100 and never decrease", "norm " + id);
    checkGrading(norm.upper(), "upper bounds are within 0..100 and never decrease", "norm " + id);
    for (int i = 0; i < SieveCount; ++i)
      require(norm.lower()[i] <= norm.upper()[i], "lower bound is not above upper", "norm " + id);
    for (const std::string& requirement : norm.requirements())
      require(requirement.find('\n') == std::string::npos, "a requirement is one line",
              "norm " + id);
  }
}

void checkReceipts(const MaterialStorage& materials, const NormStorage& norms,
                   const ReceiptStorage& receipts) {
  std::map<const Document*, int> uses;
  for (const auto& [id, ref] : receipts.entries()) {
    checkHeader(id, ref);
    const Receipt& receipt = *ReceiptRef(ref);
    const std::string where = "receipt " + id;
    for (const MaterialEntry& entry : receipt.entries()) {
      require(static_cast<bool>(entry.material), "an entry names a material", where);
      require(materials.lookup(entry.material->id()).get() == entry.material.get(),
              "an entry's material is the library's", where);
      ++uses[entry.material.get()];
      require(inPercent(entry.share), "a share is within 0..100", where);
      // The setters leave the moved bound one away from the one set, unclamped.
      require(entry.minShare >= -1 && entry.minShare <= 100, "minShare is within -1..100", where);
      require(entry.maxShare >= 0 && entry.maxShare <= 101, "maxShare is within 0..101", where);
      require(entry.minShare + 1 <= entry.maxShare || entry.maxShare - 1 >= entry.minShare,
              "maxShare is at least minShare + 1", where);
    }
    require(receipt.bitumen() >= 0 && receipt.bitumen() <= 100, "bitumen is within 0..100", where);
    require(receipt.skipVolume() >= 100 && receipt.skipVolume() <= 10000,
            "skip volume is within 100..10000", where);
    require(receipt.formFactor() >= 0.1 && receipt.formFactor() <= 1,
            "form factor is within 0.1..1", where);
    for (const double x : receipt.testValues())
      require(!std::isnan(x), "no test value is NaN", where);
    if (receipt.norm()) {
      require(norms.lookup(receipt.norm()->id()).get() == receipt.norm().get(),
              "a receipt's norm is the library's", where);
      ++uses[receipt.norm().get()];
      require(receipt.envelopeUpper() == receipt.norm()->upper() &&
                  receipt.envelopeLower() == receipt.norm()->lower(),
              "the envelope is the norm's", where);
    } else {
      for (int i = 0; i < SieveCount; ++i)
        require(receipt.envelopeUpper()[i] == 100 && receipt.envelopeLower()[i] == 0,
                "without a norm the envelope is 0..100", where);
    }
  }
  for (const Storage* storage :
       {static_cast<const Storage*>(&materials), static_cast<const Storage*>(&norms)})
    for (const auto& [id, ref] : storage->entries())
      require(ref->useCount() == uses[ref.get()], "use counts match the receipts' references", id);
}

// The trio loaded as the program loads it. A duplicate id ends a library's
// read as a loss, never as a problem: a library in a private folder loads.
void load(Libraries& libraries) {
  const std::string folderPath = folder().path().string() + "/";
  for (const LibraryProblem& problem : libraries.load(folderPath))
    require(false, "a library in a private folder loads", problem.path + ": " + problem.systemText);
  require(libraries.materials() && libraries.norms() && libraries.receipts(),
          "the libraries are loaded", folderPath);
}

void checkBackup(const Storage& storage, const std::string& original) {
  if (storage.dataLoss())
    require(readBytes(storage.dataLoss()->backupPath) == original,
            "the copy of a damaged library is byte-identical", storage.path());
}

// One run of the program over the folder: load, check, save at exit; answers the files saved.
LibraryTexts loadCheckSave(const LibraryTexts* originals) {
  const TempFolder& place = folder();
  const std::string materialsPath = place.file(MaterialStorage::FileName);
  const std::string normsPath = place.file(NormStorage::FileName);
  const std::string receiptsPath = place.file(ReceiptStorage::FileName);
  {
    Libraries libraries;
    load(libraries);
    const MaterialStorage* materials = libraries.materials();
    const NormStorage* norms = libraries.norms();
    const ReceiptStorage* receipts = libraries.receipts();
    if (originals) {
      checkBackup(*materials, originals->materials);
      checkBackup(*norms, originals->norms);
      checkBackup(*receipts, originals->receipts);
    } else {
      require(!materials->dataLoss() && !norms->dataLoss() && !receipts->dataLoss(),
              "a saved library loads whole", receiptsPath);
    }
    checkMaterials(*materials);
    checkNorms(*norms);
    checkReceipts(*materials, *norms, *receipts);
    // Every library written, as a changed one would be: the cycle compares the writer with the reader.
    const std::vector<LibraryProblem> problems = libraries.saveAndClose(SaveScope::Everything);
    require(problems.empty(), "the libraries save",
            problems.empty() ? "" : problems.front().path + ": " + problems.front().systemText);
  }
  return {readBytes(materialsPath), readBytes(normsPath), readBytes(receiptsPath)};
}

// Names the first line where the two saves part, so a report shows the value that drifted.
void requireSame(const std::string& first, const std::string& second, const char* library) {
  if (first == second)
    return;
  std::size_t at = 0;
  while (at < first.size() && at < second.size() && first[at] == second[at])
    ++at;
  const std::size_t line = first.rfind('\n', at == 0 ? 0 : at - 1);
  const std::size_t start = line == std::string::npos || at == 0 ? 0 : line + 1;
  const auto lineAt = [start](const std::string& text) {
    return text.substr(start, text.find('\n', start) - start);
  };
  fail("the second save repeats the first",
       std::string(library) + ": first \"" + lineAt(first) + "\", then \"" + lineAt(second) + "\"");
}

} // namespace

void checkLibraryCycle(const LibraryTexts& texts) {
  const TempFolder& place = folder();
  writeLibrary(place, texts);
  const LibraryTexts first = loadCheckSave(&texts);
  writeLibrary(place, first);
  const LibraryTexts second = loadCheckSave(nullptr);
  require(fileCount(place) == 3, "saving leaves no temporary file behind", "folder");
  requireSame(first.materials, second.materials, "materials");
  requireSame(first.norms, second.norms, "norms");
  requireSame(first.receipts, second.receipts, "receipts");
}

namespace {

std::string materialRecord(const char* id, const char* grading, const char* kind) {
  return std::string("material\n") + id + "\n" + id + "\n" + grading + "650.0000\n" + kind +
         "\n2.6500\n1450.0000\n0.0000\n";
}

std::string normRecord(const char* id) {
  std::string text = std::string("norm\n") + id + "\n" + id + "\n";
  for (int i = 0; i < SieveCount; ++i)
    text += std::to_string(5 * i) + ".0000 " + std::to_string(40 + 6 * i) + ".0000\n";
  for (int i = 0; i < 13; ++i)
    text += "\n";
  return text;
}

} // namespace

const std::string& fixedMaterials() {
  static const std::string text =
      materialRecord("m1",
                     "0.0000\n0.0000\n0.0000\n1.0000\n2.0000\n5.0000\n30.0000\n80.0000\n95."
                     "0000\n100.0000\n100.0000\n",
                     "regular") +
      materialRecord("m2",
                     "10.0000\n20.0000\n30.0000\n40.0000\n50.0000\n60.0000\n70.0000\n80.0000\n90."
                     "0000\n100.0000\n100.0000\n",
                     "regular") +
      materialRecord("m3",
                     "70.0000\n85.0000\n95.0000\n100.0000\n100.0000\n100.0000\n100.0000\n100."
                     "0000\n100.0000\n100.0000\n100.0000\n",
                     "pouder");
  return text;
}

const std::string& fixedNorms() {
  static const std::string text = normRecord("n1") + normRecord("n2");
  return text;
}

void checkCutsOfLibrary(const LibraryTexts& texts) {
  const TempFolder& place = folder();
  // What the program makes of the input is a valid library; that is what gets cut.
  writeLibrary(place, texts);
  const LibraryTexts saved = loadCheckSave(&texts);
  const std::string* libraries[] = {&saved.materials, &saved.norms, &saved.receipts};
  for (int which = 0; which < 3; ++which) {
    const std::string& whole = *libraries[which];
    // Every byte of a short library; a long one in as many steps.
    const std::size_t step = whole.size() / 512 + 1;
    for (std::size_t cut = 0; cut <= whole.size(); cut += step) {
      const std::string part = whole.substr(0, cut);
      // Receipts only beside whole materials and norms, so only the cut one can lose.
      LibraryTexts trio{saved.materials, saved.norms, ""};
      (which == 0 ? trio.materials : which == 1 ? trio.norms : trio.receipts) = part;
      writeLibrary(place, trio);
      std::string after;
      {
        Libraries loaded;
        load(loaded);
        Storage* cutOne = which == 0   ? static_cast<Storage*>(loaded.materials())
                          : which == 1 ? static_cast<Storage*>(loaded.norms())
                                       : loaded.receipts();
        if (cutOne->dataLoss()) {
          require(readBytes(cutOne->dataLoss()->backupPath) == part,
                  "the copy of a cut library is the cut file", cutOne->path());
          continue;
        }
        cutOne->save();
        after = readBytes(cutOne->path());
      }
      require(after == part, "a cut library without a copy loses nothing when saved",
              std::to_string(which) + " cut at " + std::to_string(cut));
    }
  }
}

LibraryTexts splitTrio(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::string parts[3];
  for (int i = 0; i < 3; ++i) {
    const std::size_t end = i < 2 ? rest.find('\0') : std::string_view::npos;
    parts[i] = std::string(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return {parts[0], parts[1], parts[2]};
}
