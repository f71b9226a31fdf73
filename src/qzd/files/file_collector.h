// Removes the uploaded files that no item needs: a file whose last
// reference went (with its item, its vault or a deleted user's vaults), and
// one that no item has referred to within an hour of its upload (a client
// uploads a document's file just before it makes the item, and may fail in
// between). Such files still count against their account's quota until
// they are removed.
//
// A file's row goes first, in a write transaction that also checks that no
// item refers to it; its bytes go once that has committed, so no row ever
// names missing bytes (bytes kept in the database go with their row).
// Every qzd process that shares a store may collect:
// a file that two passes both find is removed once.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "qz/error.h"
#include "qzd/files/file_storage.h"
#include "qzd/store/store.h"

namespace qz::qzd::files {

inline constexpr int64_t kUnreferencedFileGraceSeconds = 60 * 60;

// One pass over the files of every account as of `now` (Unix seconds):
// removes those to collect; how many it removed.
Result<size_t> CollectUnreferencedFiles(store::Store& store, const FileStorage& files, int64_t now);

// Runs `pass` on a thread of its own at once and then after each
// `interval`, until destroyed.
class FileCollector {
 public:
  FileCollector(std::function<void()> pass, std::chrono::milliseconds interval);
  // Stops without waiting for the interval; a pass under way ends first.
  ~FileCollector();
  FileCollector(const FileCollector&) = delete;
  FileCollector& operator=(const FileCollector&) = delete;

 private:
  void run(const std::function<void()>& pass, std::chrono::milliseconds interval);

  std::mutex mutex_;
  std::condition_variable stop_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace qz::qzd::files
