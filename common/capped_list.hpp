#pragma once
// Messages that a run says at most so many of: the first ones, in the order they came, and a
// count of all, for the line that says how many more there were ("P.BAS: 6 more notes"). The
// checks' notes, renum's reasons and notes and the warnings on varnel.ini are kept in these.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/shown_text.hpp"

namespace pc {

// How many messages of a kind a file (or a settings file) gets at most.
inline constexpr size_t kMessagesShown = 20;

template <typename Item>
class CappedList {
 public:
  CappedList() = default;
  explicit CappedList(size_t shown) : shown_(shown) {}

  // Never blocks. One more item; make() makes it only when it is kept.
  template <typename Make>
  void Add(Make&& make) {
    ++count_;
    if (kept_.size() < shown_) kept_.push_back(make());
  }
  // Never blocks, changes nothing, for all below.
  const std::vector<Item>& Kept() const { return kept_; }
  int64_t Count() const { return count_; }
  bool Empty() const { return count_ == 0; }

 private:
  size_t shown_ = kMessagesShown;
  std::vector<Item> kept_;
  int64_t count_ = 0;
};

// Never blocks. "NAME: 7 more notes": how many of count were not shown, after what; empty when
// every one was.
inline std::string MoreLine(std::string_view what, int64_t count, int64_t shown,
                            std::string_view noun) {
  if (count <= shown) return {};
  return std::string(what) + ": " + Counted(count - shown, "more " + std::string(noun));
}

}  // namespace pc
