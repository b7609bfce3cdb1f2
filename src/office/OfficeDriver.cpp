#include "OfficeDriver.h"

#include "AutomationError.h"
#include "CellAddress.h"
#include "Cp1251.h"
#include "OfficeConnection.h"

#include <com/sun/star/awt/Toolkit.hpp>
#include <com/sun/star/awt/XToolkitExperimental.hpp>
#include <com/sun/star/awt/XTopWindow.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/chart2/data/LabeledDataSequence.hpp>
#include <com/sun/star/chart2/data/XDataProvider.hpp>
#include <com/sun/star/chart2/data/XDataSink.hpp>
#include <com/sun/star/chart2/data/XDataSource.hpp>
#include <com/sun/star/chart2/data/XRangeXMLConversion.hpp>
#include <com/sun/star/chart2/XChartDocument.hpp>
#include <com/sun/star/chart2/XChartTypeContainer.hpp>
#include <com/sun/star/chart2/XCoordinateSystemContainer.hpp>
#include <com/sun/star/chart2/XDataSeriesContainer.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/document/XActionLockable.hpp>
#include <com/sun/star/document/XEmbeddedObjectSupplier.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XPrintAreas.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XTableChartsSupplier.hpp>
#include <com/sun/star/task/XInteractionAbort.hpp>
#include <com/sun/star/task/XInteractionHandler.hpp>
#include <com/sun/star/task/XInteractionRequest.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <cppuhelper/exc_hlp.hxx>
#include <cppuhelper/implbase1.hxx>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <new>
#include <random>
#include <regex>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <variant>

using namespace css;

// Held in the order they are acquired, so they are released in the reverse.
struct OfficeDriver::Impl {
  Options options;
  std::unique_ptr<office::StartedProcess> started;
  uno::Reference<uno::XComponentContext> office;
  uno::Reference<frame::XDesktop2> desktop;
  uno::Reference<lang::XComponent> workbook;
  uno::Reference<sheet::XSpreadsheets> sheets;
  uno::Reference<sheet::XSpreadsheet> sheet;
  // Set while the workbook's windows and painting wait for the filling to end.
  bool locked = false;

  void lock();
  void unlock() noexcept;
  // Closes the workbook and ends the office when this driver started it.
  void closeAll() noexcept;
};

namespace {

// An office call that brought nothing back fails as the automation layer's invalid pointer.
template <class T>
uno::Reference<T> need(uno::Reference<T> reference) {
  if (!reference.is())
    throw AutomationError(AutomationCode::InvalidPointer);
  return reference;
}

// The office appends where in its own sources an exception was raised
// (" at ./framework/source/loadenv/loadenv.cxx:189"); that means nothing to the user.
std::string withoutSourceLocation(std::string message) {
  static const std::regex location(R"( at \./[^ ]+:[0-9]+$)");
  return std::regex_replace(message, location, "");
}

// Runs one step, turning whatever the office raises into AutomationError.
template <class Step>
void guarded(Step&& step) {
  try {
    step();
  } catch (const AutomationError&) {
    throw;
  } catch (const uno::Exception& exception) {
    const uno::Any caught = cppu::getCaughtException();
    std::optional<std::string> description;
    if (!exception.Message.isEmpty())
      description = withoutSourceLocation(office::toCp1251(exception.Message));
    throw AutomationError(AutomationCode::Exception, office::toCp1251(caught.getValueTypeName()),
                          std::move(description));
  } catch (const std::bad_alloc&) {
    throw AutomationError(AutomationCode::OutOfMemory);
  }
}

// Answers every question the office would ask while loading (a missing file,
// a damaged one) with "abort", so the load fails with an exception instead of
// waiting on a dialog in the middle of the report.
class AbortingInteraction : public cppu::WeakImplHelper1<task::XInteractionHandler> {
public:
  void SAL_CALL handle(const uno::Reference<task::XInteractionRequest>& request) override {
    const auto continuations = request->getContinuations();
    for (sal_Int32 i = 0; i < continuations.getLength(); ++i) {
      const uno::Reference<task::XInteractionAbort> abort(continuations[i], uno::UNO_QUERY);
      if (abort.is()) {
        abort->select();
        return;
      }
    }
  }
};

beans::PropertyValue property(const char* name, const uno::Any& value) {
  beans::PropertyValue result;
  result.Name = rtl::OUString::createFromAscii(name);
  result.Value = value;
  return result;
}

// A block's empty cell goes as an empty text, which leaves the cell empty: the
// data array takes an empty Any for "not available" and shows it as #N/A.
struct AsAny {
  uno::Any operator()(std::monostate) const { return uno::Any(rtl::OUString()); }
  uno::Any operator()(double value) const { return uno::Any(value); }
  uno::Any operator()(const std::string& text) const { return uno::Any(office::fromCp1251(text)); }
};

uno::Reference<table::XCell> cellAt(const uno::Reference<sheet::XSpreadsheet>& sheet,
                                    const std::string& address) {
  return need(
      need(sheet)->getCellRangeByName(office::fromCp1251(address))->getCellByPosition(0, 0));
}

} // namespace

// Each block written would otherwise lay out and repaint the visible sheet and
// its chart on its own; a fresh office makes that its slowest part.
void OfficeDriver::Impl::lock() {
  const uno::Reference<frame::XModel> model(workbook, uno::UNO_QUERY);
  const uno::Reference<document::XActionLockable> actions(workbook, uno::UNO_QUERY);
  if (model.is())
    model->lockControllers();
  if (actions.is())
    actions->addActionLock();
  locked = true;
}

// Also after a failure: the workbook stays with the user, who must see it drawn.
void OfficeDriver::Impl::unlock() noexcept {
  if (!locked)
    return;
  locked = false;
  try {
    const uno::Reference<document::XActionLockable> actions(workbook, uno::UNO_QUERY);
    const uno::Reference<frame::XModel> model(workbook, uno::UNO_QUERY);
    if (actions.is())
      actions->removeActionLock();
    if (model.is())
      model->unlockControllers();
  } catch (const uno::Exception&) {
    // An office gone away has no windows left to unlock.
  }
}

void OfficeDriver::Impl::closeAll() noexcept {
  unlock();
  sheet.clear();
  sheets.clear();
  try {
    const uno::Reference<util::XCloseable> closeable(workbook, uno::UNO_QUERY);
    if (closeable.is())
      closeable->close(true);
  } catch (const uno::Exception&) {
    // Closed or gone already: either way nothing of it stays on the screen.
  }
  workbook.clear();
  // An office asked to end removes its temporary files and keeps its profile
  // whole; only one that does not end in time is made to.
  if (started && started->running() && desktop.is()) {
    try {
      desktop->terminate();
    } catch (const uno::Exception&) {
      // The bridge goes down with the office.
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (started->running() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The references go first: their release must not wait on an office being ended.
  desktop.clear();
  office.clear();
  if (started)
    started->end();
  started.reset();
}

OfficeDriver::OfficeDriver() : OfficeDriver(Options{}) {}
OfficeDriver::OfficeDriver(Options options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
}
OfficeDriver::~OfficeDriver() { impl_->unlock(); }

void OfficeDriver::start() {
  guarded([&] {
    office::Connection connection = office::connect(
        impl_->options.startTimeout, impl_->options.whileWaiting, impl_->options.profileFolder);
    impl_->started = std::move(connection.started);
    impl_->office = connection.context;
    impl_->desktop = need(frame::Desktop::create(impl_->office));
  });
}

void OfficeDriver::abandon() noexcept {
  // A hidden workbook is nobody's to close later, even in an office that ran before.
  if (impl_->options.hidden) {
    impl_->closeAll();
    return;
  }
  impl_->unlock();
  // The references go first: their release must not wait on an office being ended.
  impl_->sheet.clear();
  impl_->sheets.clear();
  impl_->workbook.clear();
  impl_->desktop.clear();
  impl_->office.clear();
  if (impl_->started)
    impl_->started->end();
  impl_->started.reset();
}

void OfficeDriver::openWorkbook(const std::string& path) {
  guarded([&] {
    // As a template the workbook opens untitled and editable, so the user's
    // "Save" asks for a new name and the template itself stays untouched.
    const beans::PropertyValue properties[] = {
        property("AsTemplate", uno::Any(true)),
        property("PickListEntry", uno::Any(false)),
        property("Hidden", uno::Any(impl_->options.hidden)),
        property("MacroExecutionMode", uno::Any(document::MacroExecMode::NEVER_EXECUTE)),
        property("UpdateDocMode", uno::Any(document::UpdateDocMode::NO_UPDATE)),
        property("InteractionHandler",
                 uno::Any(uno::Reference<task::XInteractionHandler>(new AbortingInteraction))),
    };
    const uno::Sequence<beans::PropertyValue> arguments(properties, std::size(properties));
    impl_->workbook =
        need(impl_->desktop)->loadComponentFromURL(office::fileUrl(path), "_blank", 0, arguments);
    // The file was there and readable, so what the office could not open as a
    // workbook is damaged, or no workbook at all (a text opens in the writer).
    if (!uno::Reference<sheet::XSpreadsheetDocument>(impl_->workbook, uno::UNO_QUERY).is()) {
      const uno::Reference<util::XCloseable> other(impl_->workbook, uno::UNO_QUERY);
      impl_->workbook.clear();
      if (other.is())
        other->close(true);
      throw AutomationError(AutomationCode::InvalidData, std::nullopt,
                            cp1251("Файл шаблона отчёта повреждён или не является книгой: ") +
                                cp1251(path));
    }
    // An office that was already running may keep its other windows on top.
    const uno::Reference<frame::XModel> model(impl_->workbook, uno::UNO_QUERY);
    const auto controller = model.is() ? model->getCurrentController() : nullptr;
    const auto frame = controller.is() ? controller->getFrame() : nullptr;
    const uno::Reference<awt::XTopWindow> window(frame.is() ? frame->getContainerWindow() : nullptr,
                                                 uno::UNO_QUERY);
    if (window.is() && !impl_->options.hidden)
      window->toFront();
    impl_->lock();
  });
}

void OfficeDriver::selectSheet(const std::string& name) {
  guarded([&] {
    const uno::Reference<sheet::XSpreadsheetDocument> document(need(impl_->workbook),
                                                               uno::UNO_QUERY);
    impl_->sheets = need(need(document)->getSheets());
    const rtl::OUString sheetName = office::fromCp1251(name);
    if (!impl_->sheets->hasByName(sheetName))
      throw AutomationError(AutomationCode::BadIndex);
    impl_->sheet.set(impl_->sheets->getByName(sheetName), uno::UNO_QUERY);
    need(impl_->sheet);
    // The user looks at the report, whatever sheet the template was saved on.
    const uno::Reference<frame::XModel> model(document, uno::UNO_QUERY);
    const uno::Reference<sheet::XSpreadsheetView> view(need(model)->getCurrentController(),
                                                       uno::UNO_QUERY);
    if (view.is())
      view->setActiveSheet(impl_->sheet);
  });
}

void OfficeDriver::setCell(const std::string& address, double value) {
  guarded([&] { cellAt(impl_->sheet, address)->setValue(value); });
}

void OfficeDriver::setCell(const std::string& address, const std::string& text) {
  // Through the cell's text, never setFormula: a leading "=" stays a character.
  guarded([&] {
    const uno::Reference<text::XTextRange> cellText(cellAt(impl_->sheet, address), uno::UNO_QUERY);
    need(cellText)->setString(office::fromCp1251(text));
  });
}

void OfficeDriver::setCells(const std::string& topLeft, const CellBlock& block) {
  guarded([&] {
    if (block.empty())
      return;
    const auto columns = static_cast<sal_Int32>(block.front().size());
    uno::Sequence<uno::Sequence<uno::Any>> data(static_cast<sal_Int32>(block.size()));
    auto* rows = data.getArray();
    for (std::size_t r = 0; r < block.size(); ++r) {
      if (static_cast<sal_Int32>(block[r].size()) != columns)
        throw std::logic_error("a block's rows differ in length at " + topLeft);
      rows[r].realloc(columns);
      auto* cells = rows[r].getArray();
      for (sal_Int32 c = 0; c < columns; ++c)
        cells[c] = std::visit(AsAny{}, block[r][c]);
    }
    // The data array takes strings as typed-in text, never as formulas.
    const uno::Reference<sheet::XCellRangeData> range(
        need(impl_->sheet)
            ->getCellRangeByName(
                office::fromCp1251(blockRange(topLeft, columns, static_cast<int>(block.size())))),
        uno::UNO_QUERY);
    need(range)->setDataArray(data);
  });
}

void OfficeDriver::setPrintRange(const std::string& range) {
  guarded([&] {
    const uno::Reference<sheet::XCellRangeAddressable> cells(
        need(impl_->sheet)->getCellRangeByName(office::fromCp1251(range)), uno::UNO_QUERY);
    const uno::Reference<sheet::XPrintAreas> areas(impl_->sheet, uno::UNO_QUERY);
    const table::CellRangeAddress address = need(cells)->getRangeAddress();
    const uno::Sequence<table::CellRangeAddress> ranges(&address, 1);
    need(areas)->setPrintAreas(ranges);
  });
}

namespace {

// The sheet's first chart, as the chart's own document; none on a sheet without one.
uno::Reference<chart2::XChartDocument>
firstChart(const uno::Reference<sheet::XSpreadsheet>& sheet) {
  const uno::Reference<table::XTableChartsSupplier> supplier(need(sheet), uno::UNO_QUERY);
  const auto charts = need(need(supplier)->getCharts());
  const auto names = charts->getElementNames();
  if (names.getLength() == 0)
    return {};
  const uno::Reference<document::XEmbeddedObjectSupplier> embedded(charts->getByName(names[0]),
                                                                   uno::UNO_QUERY);
  return uno::Reference<chart2::XChartDocument>(need(embedded)->getEmbeddedObject(),
                                                uno::UNO_QUERY_THROW);
}

// Every data series of the chart, in the order of its plot.
std::vector<uno::Reference<chart2::XDataSeries>>
chartSeries(const uno::Reference<chart2::XChartDocument>& chart) {
  std::vector<uno::Reference<chart2::XDataSeries>> found;
  const uno::Reference<chart2::XCoordinateSystemContainer> systems(need(chart->getFirstDiagram()),
                                                                   uno::UNO_QUERY_THROW);
  for (const auto& system : systems->getCoordinateSystems()) {
    const uno::Reference<chart2::XChartTypeContainer> types(system, uno::UNO_QUERY_THROW);
    for (const auto& type : types->getChartTypes()) {
      const uno::Reference<chart2::XDataSeriesContainer> container(type, uno::UNO_QUERY_THROW);
      for (const auto& one : container->getDataSeries())
        found.push_back(one);
    }
  }
  return found;
}

} // namespace

void OfficeDriver::setChartSeries(const std::vector<ChartSeries>& series) {
  guarded([&] {
    // A template of the user's own may have dropped the chart: the report still runs.
    const auto chart = firstChart(impl_->sheet);
    if (!chart.is())
      return;
    const auto provider = need(chart->getDataProvider());
    // The provider reads ranges in its own notation; the file's is the same everywhere.
    const uno::Reference<chart2::data::XRangeXMLConversion> notation(provider,
                                                                     uno::UNO_QUERY_THROW);
    const std::string sheetName = office::toCp1251(
        uno::Reference<container::XNamed>(impl_->sheet, uno::UNO_QUERY_THROW)->getName());
    const auto sequence = [&](const std::string& range, const char* role) {
      const auto colon = range.find(':');
      const std::string xml = sheetName + "." + range.substr(0, colon) + ":" + sheetName + "." +
                              range.substr(colon + 1);
      const auto data = need(provider->createDataSequenceByRangeRepresentation(
          notation->convertRangeFromXML(office::fromCp1251(xml))));
      uno::Reference<beans::XPropertySet>(data, uno::UNO_QUERY_THROW)
          ->setPropertyValue("Role", uno::Any(rtl::OUString::createFromAscii(role)));
      return data;
    };
    const auto drawn = chartSeries(chart);
    for (std::size_t k = 0; k < series.size() && k < drawn.size(); ++k) {
      const uno::Reference<chart2::data::XDataSource> source(drawn[k], uno::UNO_QUERY_THROW);
      auto sequences = source->getDataSequences();
      // Each keeps its label (the series' name in the legend); only the values move.
      auto* labeledSequences = sequences.getArray();
      for (sal_Int32 i = 0; i < sequences.getLength(); ++i) {
        auto& labeled = labeledSequences[i];
        const uno::Reference<beans::XPropertySet> values(need(labeled->getValues()),
                                                         uno::UNO_QUERY_THROW);
        rtl::OUString role;
        values->getPropertyValue("Role") >>= role;
        const bool x = role == "values-x";
        const auto moved = chart2::data::LabeledDataSequence::create(impl_->office);
        moved->setLabel(labeled->getLabel());
        moved->setValues(x ? sequence(series[k].x, "values-x") : sequence(series[k].y, "values-y"));
        labeled = moved.get();
      }
      uno::Reference<chart2::data::XDataSink>(drawn[k], uno::UNO_QUERY_THROW)->setData(sequences);
    }
  });
}

void OfficeDriver::setFormula(const std::string& address, const std::string& formula) {
  guarded([&] { cellAt(impl_->sheet, address)->setFormula(office::fromCp1251(formula)); });
}

namespace {

// The models that make a workbook count as modified: the workbook and each
// chart embedded in any of its sheets.
std::vector<uno::Reference<util::XModifiable>>
modifiables(const uno::Reference<lang::XComponent>& workbook,
            const uno::Reference<sheet::XSpreadsheets>& sheets) {
  std::vector<uno::Reference<util::XModifiable>> found;
  for (const rtl::OUString& name : need(sheets)->getElementNames()) {
    const uno::Reference<table::XTableChartsSupplier> supplier(sheets->getByName(name),
                                                               uno::UNO_QUERY);
    if (!supplier.is())
      continue;
    const auto charts = need(supplier->getCharts());
    for (const rtl::OUString& chartName : charts->getElementNames()) {
      const uno::Reference<document::XEmbeddedObjectSupplier> chart(charts->getByName(chartName),
                                                                    uno::UNO_QUERY);
      const uno::Reference<util::XModifiable> chartModel(need(chart)->getEmbeddedObject(),
                                                         uno::UNO_QUERY);
      if (chartModel.is())
        found.push_back(chartModel);
    }
  }
  found.emplace_back(workbook, uno::UNO_QUERY);
  need(found.back());
  return found;
}

// True when one of them was modified; all of them are unmodified afterwards.
bool resetModified(const std::vector<uno::Reference<util::XModifiable>>& models) {
  bool any = false;
  for (const auto& model : models) {
    if (model->isModified()) {
      any = true;
      model->setModified(false);
    }
  }
  return any;
}

} // namespace

void OfficeDriver::markSaved() {
  guarded([&] {
    impl_->unlock();
    // The chart takes in the written rows on the office's idle passes, and
    // again on a timer of its own some 200 ms later, each time marking the
    // workbook modified; a slow office runs that timer later still. So the
    // flags are reset until the office has let them be for a quiet spell,
    // never for longer than the limit.
    const uno::Reference<awt::XToolkitExperimental> toolkit(awt::Toolkit::create(impl_->office),
                                                            uno::UNO_QUERY);
    const auto start = std::chrono::steady_clock::now();
    auto quietSince = start;
    for (;;) {
      if (toolkit.is())
        toolkit->processEventsToIdle();
      // Charts are looked up anew each time: one may load only when first drawn.
      const auto now = std::chrono::steady_clock::now();
      if (resetModified(modifiables(impl_->workbook, impl_->sheets)))
        quietSince = now;
      if (now - quietSince >= SavedQuietSpell || now - start >= SavedWaitLimit)
        break;
      if (impl_->options.whileWaiting)
        impl_->options.whileWaiting();
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
  });
}

namespace {

// The system's reason for a failed write, in Russian where it is one a user meets.
std::string writeReason(int error) {
  switch (error) {
  case EACCES:
  case EPERM:
  case EROFS:
    return cp1251("в папку нельзя записывать");
  case ENOSPC:
  case EDQUOT:
    return cp1251("на диске нет места");
  case ENOENT:
  case ENOTDIR:
    return cp1251("папки нет");
  default:
    return cp1251(std::strerror(error));
  }
}

AutomationError writeFault(const std::string& path, const std::string& reason) {
  return AutomationError(AutomationCode::WriteFault, std::nullopt,
                         cp1251("Файл PDF не записан: ") + cp1251(path) + " (" + reason + ").");
}

} // namespace

void OfficeDriver::exportPdf(const std::string& path) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  // Made beside the target, so the rename that puts it in place cannot cross
  // file systems, and a failure halfway leaves no file under the user's name.
  // Opened here with the user's file mode, as a file the office made would be.
  std::string temporary;
  std::random_device random;
  int descriptor = -1;
  for (int attempt = 0; descriptor < 0 && attempt < 100; ++attempt) {
    temporary = (target.parent_path() /
                 ("." + target.filename().string() + ".saving-" + std::to_string(random())))
                    .string();
    descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // A folder that is there yet takes no file, as /proc, is one that cannot be written.
    if (descriptor < 0 && errno != EEXIST)
      throw writeFault(path,
                       writeReason(errno == ENOENT && fs::is_directory(target.parent_path().empty()
                                                                           ? "."
                                                                           : target.parent_path())
                                       ? EACCES
                                       : errno));
  }
  if (descriptor < 0)
    throw writeFault(path, writeReason(EEXIST));
  ::close(descriptor);
  const auto discard = [&] {
    std::error_code ignored;
    fs::remove(temporary, ignored);
  };
  try {
    guarded([&] {
      // A write that fails must come back as an error, never as the office's
      // own box waiting, unseen behind a hidden workbook, for a click.
      beans::PropertyValue properties[] = {
          property("FilterName", uno::Any(rtl::OUString("calc_pdf_Export"))),
          property("Overwrite", uno::Any(true)),
          property("InteractionHandler",
                   uno::Any(uno::Reference<task::XInteractionHandler>(new AbortingInteraction))),
      };
      const uno::Reference<frame::XStorable> storable(need(impl_->workbook), uno::UNO_QUERY);
      need(storable)->storeToURL(
          office::fileUrl(temporary),
          uno::Sequence<beans::PropertyValue>(properties, std::size(properties)));
    });
  } catch (const AutomationError& error) {
    discard();
    // The office says only that its write failed; how full the disk is tells why.
    std::error_code ignored;
    const auto space =
        fs::space(target.parent_path().empty() ? "." : target.parent_path(), ignored);
    const bool full = !ignored && space.available < (1u << 20);
    throw writeFault(path, full ? writeReason(ENOSPC)
                                : error.description.value_or(error.source.value_or("")));
  }
  std::error_code renamed;
  if (fs::file_size(temporary, renamed) == 0 || renamed) {
    discard();
    throw writeFault(path, renamed ? writeReason(renamed.value()) : cp1251("файл пуст"));
  }
  fs::rename(temporary, target, renamed);
  if (renamed) {
    discard();
    throw writeFault(path, writeReason(renamed.value()));
  }
  impl_->closeAll();
}
