#pragma once
// A table with an entry for every line number the PC-1360 takes (0 to 65279) that reads 0
// where nothing was set. Its memory is taken zeroed from the host, which gives a page only
// when it is first written: a small program pays for the few pages its numbers touch, not for
// the whole table.
#include <cstdlib>
#include <new>

#include "basic/pc1360.hpp"

namespace pc::basic {

template <typename T>
class LineNumberTable {
 public:
  static constexpr size_t kEntries = kHighestLineNumber + 1;

  LineNumberTable() : entries_(static_cast<T*>(std::calloc(kEntries, sizeof(T)))) {
    if (!entries_) throw std::bad_alloc();
  }
  ~LineNumberTable() { std::free(entries_); }
  LineNumberTable(const LineNumberTable&) = delete;
  LineNumberTable& operator=(const LineNumberTable&) = delete;
  T& operator[](size_t number) { return entries_[number]; }
  const T& operator[](size_t number) const { return entries_[number]; }

 private:
  T* entries_;
};

}  // namespace pc::basic
