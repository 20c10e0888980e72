#pragma once
// The place in the source that called a checked operation, for the run-time error report.
// Like std::source_location, built on the compiler builtins that GCC and Clang both have, so
// that it works with every standard library.

namespace pc {

class SourceSite {
 public:
  static constexpr SourceSite current(const char* file = __builtin_FILE(),
                                      unsigned line = __builtin_LINE()) {
    return SourceSite(file, line);
  }
  constexpr const char* file_name() const { return file_; }
  constexpr unsigned line() const { return line_; }

 private:
  constexpr SourceSite(const char* file, unsigned line) : file_(file), line_(line) {}
  const char* file_;
  unsigned line_;
};

}  // namespace pc
