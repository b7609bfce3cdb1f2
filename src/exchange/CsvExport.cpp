#include "CsvExport.h"

#include "Cp1251.h"
#include "CsvText.h"
#include "Storages.h"

#include "NumberText.h"

#include <algorithm>
#include <span>

namespace {

// Rows of one CSV text; texts are given in code page 1251 or as the program's UTF-8 literals.
class CsvWriter {
public:
  CsvWriter() { out_ = "\xEF\xBB\xBF"; }

  void heading(const std::string& utf8) { field(utf8); }
  void text(const std::string& cp1251Text) { field(guardedText(utf8FromCp1251(cp1251Text))); }
  void number(double x) { field(numberText(x)); }
  void endRow() {
    out_ += "\r\n";
    first_ = true;
  }
  std::string take() { return std::move(out_); }

private:
  void field(const std::string& utf8) {
    if (!first_)
      out_ += ',';
    first_ = false;
    appendCsvField(out_, utf8);
  }

  std::string out_;
  bool first_ = true;
};

// The documents asked for, in the order asked, else the whole library in its own order.
template <class Kind>
std::vector<const Kind*> exported(const TypedStorage<Kind>& storage,
                                  const std::vector<std::string>* ids) {
  std::vector<const Kind*> documents;
  if (!ids) {
    for (const auto& [id, ref] : storage.entries())
      documents.push_back(static_cast<const Kind*>(ref.get()));
    return documents;
  }
  for (const std::string& id : *ids)
    if (const Ref<Kind> document = storage.lookupTyped(id))
      documents.push_back(document.get());
  return documents;
}

// The sieve columns: every size of the documents' series, finest first. The
// default eleven while every document is on them, so such a file is as it
// always was; a document has its values under its own sizes and empty cells
// under the others', none of them carried from one series to another.
template <class Kind>
std::vector<double> exportedSizes(const std::vector<const Kind*>& documents) {
  std::vector<double> sizes(SieveSeries.begin(), SieveSeries.end());
  bool onDefault = true;
  for (const Kind* document : documents)
    if (!document->sieves().isDefault()) {
      if (onDefault)
        sizes.clear();
      onDefault = false;
    }
  if (onDefault)
    return sizes;
  for (const Kind* document : documents)
    sizes.insert(sizes.end(), document->sieves().sizes().begin(), document->sieves().sizes().end());
  std::sort(sizes.begin(), sizes.end());
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  return sizes;
}

void sieveHeadings(CsvWriter& csv, const char* word, const std::vector<double>& sizes) {
  for (const double size : sizes)
    csv.heading(std::string(word) + " " + shortestText(size) + " мм");
}

void sieveNumbers(CsvWriter& csv, const SieveSet& sieves, std::span<const double> values,
                  const std::vector<double>& sizes) {
  for (const double size : sizes)
    if (const int sieve = sieves.find(size); sieve >= 0)
      csv.number(values[static_cast<std::size_t>(sieve)]);
    else
      csv.heading("");
}

} // namespace

std::string exportCsv(const MaterialStorage& materials, const std::vector<std::string>* ids) {
  const auto documents = exported(materials, ids);
  const std::vector<double> sizes = exportedSizes(documents);
  CsvWriter csv;
  csv.heading("Наименование");
  sieveHeadings(csv, "Проход", sizes);
  for (const char* heading : {"Цена за тонну", "Минеральный порошок", "Истинная плотность",
                              "Насыпная плотность", "Удельная активность", "Код"})
    csv.heading(heading);
  csv.endRow();
  for (const Material* m : documents) {
    const Material& material = *m;
    csv.text(material.name());
    sieveNumbers(csv, material.sieves(), material.measuredPassing(), sizes);
    csv.number(material.pricePerTonne());
    csv.heading(material.isMineralPowder() ? "да" : "нет");
    csv.number(material.trueDensity());
    csv.number(material.bulkDensity());
    csv.number(material.specificActivity());
    csv.text(material.id());
    csv.endRow();
  }
  return csv.take();
}

std::string exportCsv(const NormStorage& norms, const std::vector<std::string>* ids) {
  const auto documents = exported(norms, ids);
  const std::vector<double> sizes = exportedSizes(documents);
  CsvWriter csv;
  csv.heading("Наименование");
  sieveHeadings(csv, "Верхняя граница", sizes);
  sieveHeadings(csv, "Нижняя граница", sizes);
  for (int i = 1; i <= RequirementCount; ++i)
    csv.heading("Требование " + std::to_string(i));
  csv.heading("Код");
  csv.endRow();
  for (const Norm* n : documents) {
    const Norm& norm = *n;
    csv.text(norm.name());
    sieveNumbers(csv, norm.sieves(), norm.upperBounds(), sizes);
    sieveNumbers(csv, norm.sieves(), norm.lowerBounds(), sizes);
    for (const std::string& requirement : norm.requirements())
      csv.text(requirement);
    csv.text(norm.id());
    csv.endRow();
  }
  return csv.take();
}

std::string exportCsv(const ReceiptStorage& receipts, const std::vector<std::string>* ids) {
  CsvWriter csv;
  for (const char* heading : {"Рецепт", "ГОСТ", "Битум, %", "Объём пропуска", "Коэффициент формы",
                              "Цена смеси", "Материал", "Доля, %", "Наибольшая доля, %",
                              "Наименьшая доля, %", "Код рецепта", "Код материала"})
    csv.heading(heading);
  csv.endRow();
  for (const Receipt* r : exported(receipts, ids)) {
    const Receipt& receipt = *r;
    const auto receiptCells = [&] {
      csv.text(receipt.name());
      csv.text(receipt.norm() ? receipt.norm()->name() : std::string());
      csv.number(receipt.bitumen());
      csv.number(receipt.skipVolume());
      csv.number(receipt.formFactor());
      csv.number(receipt.mixPrice());
    };
    for (int i = 0; i < receipt.entryCount(); ++i) {
      receiptCells();
      csv.text(receipt.materialNameAt(i));
      csv.number(receipt.shareAt(i));
      csv.number(receipt.maxShareAt(i));
      csv.number(receipt.minShareAt(i));
      csv.text(receipt.id());
      csv.text(receipt.materialAt(i) ? receipt.materialAt(i)->id() : std::string());
      csv.endRow();
    }
    if (receipt.entryCount() == 0) {
      receiptCells();
      for (int k = 0; k < 4; ++k)
        csv.heading("");
      csv.text(receipt.id());
      csv.heading("");
      csv.endRow();
    }
  }
  return csv.take();
}
