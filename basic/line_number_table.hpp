#pragma once
// A table with an entry for every line number a machine takes (0 to its highest) that reads 0
// where nothing was set. Its memory is taken zeroed from the host, which gives a page only
// when it is first written: a small program pays for the few pages its numbers touch, not for
// the whole table.
#include <cstdlib>
#include <new>

#include "basic/machine.hpp"

namespace pc::basic {

template <typename T>
class LineNumberTable {
 public:
  explicit LineNumberTable(const Machine& machine)
      : entries_count_(machine.Limits().highest_number + size_t{1}),
        entries_(static_cast<T*>(std::calloc(entries_count_, sizeof(T)))) {
    if (!entries_) throw std::bad_alloc();
  }
  ~LineNumberTable() { std::free(entries_); }
  LineNumberTable(const LineNumberTable&) = delete;
  LineNumberTable& operator=(const LineNumberTable&) = delete;
  // Never blocks. The entries: one a number from 0 to the machine's highest.
  size_t Entries() const { return entries_count_; }
  T& operator[](size_t number) { return entries_[number]; }
  const T& operator[](size_t number) const { return entries_[number]; }

 private:
  size_t entries_count_;
  T* entries_;
};

}  // namespace pc::basic
