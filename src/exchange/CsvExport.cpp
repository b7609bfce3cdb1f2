#include "CsvExport.h"

#include "Cp1251.h"
#include "CsvText.h"
#include "Storages.h"

#include <functional>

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

void sieveHeadings(CsvWriter& csv, const char* word) {
  for (const char* label : SieveLabels)
    csv.heading(std::string(word) + " " + label + " мм");
}

void sieveNumbers(CsvWriter& csv, const Grading& values) {
  for (const double x : values)
    csv.number(x);
}

// The documents asked for, in the order asked, else the whole library in its own order.
template <class Kind>
void forEach(const TypedStorage<Kind>& storage, const std::vector<std::string>* ids,
             const std::function<void(const Kind&)>& write) {
  if (!ids) {
    for (const auto& [id, ref] : storage.entries())
      write(*static_cast<const Kind*>(ref.get()));
    return;
  }
  for (const std::string& id : *ids)
    if (const Ref<Kind> document = storage.lookupTyped(id))
      write(*document);
}

} // namespace

std::string exportCsv(const MaterialStorage& materials, const std::vector<std::string>* ids) {
  CsvWriter csv;
  csv.heading("Наименование");
  sieveHeadings(csv, "Проход");
  for (const char* heading : {"Цена за тонну", "Минеральный порошок", "Истинная плотность",
                              "Насыпная плотность", "Удельная активность", "Код"})
    csv.heading(heading);
  csv.endRow();
  forEach<Material>(materials, ids, [&](const Material& material) {
    csv.text(material.name());
    sieveNumbers(csv, material.passing());
    csv.number(material.pricePerTonne());
    csv.heading(material.isMineralPowder() ? "да" : "нет");
    csv.number(material.trueDensity());
    csv.number(material.bulkDensity());
    csv.number(material.specificActivity());
    csv.text(material.id());
    csv.endRow();
  });
  return csv.take();
}

std::string exportCsv(const NormStorage& norms, const std::vector<std::string>* ids) {
  CsvWriter csv;
  csv.heading("Наименование");
  sieveHeadings(csv, "Верхняя граница");
  sieveHeadings(csv, "Нижняя граница");
  for (int i = 1; i <= RequirementCount; ++i)
    csv.heading("Требование " + std::to_string(i));
  csv.heading("Код");
  csv.endRow();
  forEach<Norm>(norms, ids, [&](const Norm& norm) {
    csv.text(norm.name());
    sieveNumbers(csv, norm.upper());
    sieveNumbers(csv, norm.lower());
    for (const std::string& requirement : norm.requirements())
      csv.text(requirement);
    csv.text(norm.id());
    csv.endRow();
  });
  return csv.take();
}

std::string exportCsv(const ReceiptStorage& receipts, const std::vector<std::string>* ids) {
  CsvWriter csv;
  for (const char* heading : {"Рецепт", "ГОСТ", "Битум, %", "Объём пропуска", "Коэффициент формы",
                              "Цена смеси", "Материал", "Доля, %", "Наибольшая доля, %",
                              "Наименьшая доля, %", "Код рецепта", "Код материала"})
    csv.heading(heading);
  csv.endRow();
  forEach<Receipt>(receipts, ids, [&](const Receipt& receipt) {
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
  });
  return csv.take();
}
