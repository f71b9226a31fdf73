/*
 * Deletes unreferenced files in batches, and separately runs a given callback on a thread at
 * intervals. Each batch collects the IDs whose rows it deleted, and their bytes are removed only
 * after the transaction succeeds.
 */
#include "qzd/files/file_collector.h"

#include <string>
#include <vector>

namespace qz::qzd::files {
namespace {

// Files removed per write transaction, so that a long pass does not hold
// off the other writers.
constexpr int kFilesPerTransaction = 500;

}  // namespace

Result<size_t> CollectUnreferencedFiles(store::Store& store, const FileStorage& files, int64_t now) {
  size_t removed = 0;
  bool more = true;
  while (more) {
    std::vector<std::string> gone;
    QZ_RETURN_IF_ERROR(store.Transact([&](store::Tx& tx) -> Status {
      // If the transaction is run again, IDs from the abandoned attempt must not stay in the list.
      gone.clear();
      QZ_ASSIGN_OR_RETURN(auto files, tx.ListUnreferencedFiles(now - kUnreferencedFileGraceSeconds,
                                                               kFilesPerTransaction));
      for (const store::FileRecord& file : files) {
        QZ_ASSIGN_OR_RETURN(bool deleted, tx.DeleteUnreferencedFile(file.id));
        if (deleted) gone.push_back(file.id);
      }
      // With 1200 files the batches are 500, 500 and 200, and the short one ends the pass. A full
      // batch that deleted nothing ends it too, since the same files could be listed forever.
      more = files.size() == kFilesPerTransaction && !gone.empty();
      return {};
    }));
    for (const std::string& id : gone) files.Remove(id);
    removed += gone.size();
  }
  return removed;
}

FileCollector::FileCollector(std::function<void()> pass, std::chrono::milliseconds interval)
    : thread_([this, pass = std::move(pass), interval] { run(pass, interval); }) {}

FileCollector::~FileCollector() {
  {
    // Taking the mutex keeps the change from slipping between run's check of the flag and its
    // wait, which would miss the wake-up.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stop_.notify_all();
  thread_.join();
}

void FileCollector::run(const std::function<void()>& pass, std::chrono::milliseconds interval) {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    lock.unlock();
    pass();
    lock.lock();
    stop_.wait_for(lock, interval, [this] { return stopping_; });
  }
}

}  // namespace qz::qzd::files
