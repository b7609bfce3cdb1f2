#pragma once

#include "library/FolderPanel.h"
#include "Libraries.h"
#include "LibrarySource.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// The start-up load of the libraries off the window's thread. start claims
// the source at once on the caller's thread (a folder's locks come before
// anything else), then reads it on a worker into libraries no one else can
// reach, and sorts each library's tree rows there too; finished() then
// arrives on the caller's thread, which takes the libraries and the rows.
// Documents and their observers are the worker's until that hand-over and
// the window's after it, never both at once.
class LibraryLoader : public QObject {
  Q_OBJECT

public:
  explicit LibraryLoader(QObject* parent = nullptr);
  // Abandons a load still running.
  ~LibraryLoader() override;

  void start(std::unique_ptr<LibrarySource> source);
  // From start until finished() has been taken (handOver) or the load abandoned.
  bool isRunning() const { return running_; }
  // Ends a running load at the worker's next document and waits for it. What
  // it read is dropped unsaved; the files stay as they were on disk.
  void abandon();

  // After finished(): what claim and read found, in that order.
  const std::vector<LibraryProblem>& problems() const { return problems_; }
  // After finished(): the libraries go into `into`, the rows are answered.
  FolderPanel::PreparedRows handOver(Libraries& into);

  // How many documents the worker has read so far; any thread.
  std::uint64_t documentsRead() const { return read_.load(std::memory_order_relaxed); }

  // Test seam: runs on the worker before it reads, and the load waits for it;
  // `abandoned` says whether the window has given the load up meanwhile.
  using BeforeRead = std::function<void(const std::function<bool()>& abandoned)>;
  static void setBeforeRead(BeforeRead hook);

signals:
  void finished();

private:
  void work();
  void join();

  std::unique_ptr<LibrarySource> source_;
  Libraries libraries_;
  std::vector<LibraryProblem> problems_;
  FolderPanel::PreparedRows rows_;
  std::thread worker_;
  std::atomic<std::uint64_t> read_{0};
  std::atomic<bool> abandoned_{false};
  bool running_ = false;
};
