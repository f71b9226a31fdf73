// Room kept on the database's disk for the small writes that keep a server
// usable when the disk fills up: a sign-in needs a session row, and SQLite
// needs new pages of its log for it. The room is a file of its own beside
// the database, given back when a write finds the disk full, and made again
// once the disk has room for it and as much again.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "qzd/store/store.h"

namespace qz::qzd::store::sqlite {

class SpaceReserve {
 public:
  static constexpr uint64_t kBytes = kSpaceReserveBytes;

  // The reserve of the database at `databasePath`: PATH.reserve. Nothing is
  // made until Remake.
  explicit SpaceReserve(std::string databasePath) : path_(std::move(databasePath) + ".reserve") {}

  // Takes the room when the disk has it; true when the reserve is held
  // afterwards (possibly from before).
  bool Remake();
  // Gives the room back; true when it was held.
  bool Release();
  bool Held() const;

  const std::string& Path() const { return path_; }

 private:
  mutable std::mutex mutex_;
  std::string path_;
  bool held_ = false;
};

}  // namespace qz::qzd::store::sqlite
