#pragma once
// The pocket computer's own characters on the cable: a text written on the PC (UTF-8
// characters of the machine's table, or PocketTools' placeholders such as [PI]) becomes the
// machine's codes when it is sent, and received codes become such a text. Nothing here knows
// a file, a console or a port: the callers stream bytes through.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "basic/machine.hpp"

namespace pc::basic {

enum class Charset {
  kNone,   // bytes as they are
  kUtf8,   // each code of the table as its UTF-8 character, every other as [hh]
  kAscii,  // every code but printable ASCII as its placeholder ([PI], [Y], [SPADE], [hh])
};

// The longest text that stands for one code: a placeholder ("[DIAMOND]") or a UTF-8
// character (4 bytes).
inline constexpr size_t kLongestSpelling = 9;

// One step of sending: what the first bytes of text (a window of the file, at least
// kLongestSpelling bytes unless the file ends within it) stand for.
struct Encoded {
  size_t consumed = 0;  // bytes of text taken
  std::string codes;    // what goes on the cable for them (the bytes themselves if untranslated)
  // Why they went out untranslated, for a note ("has no PC-1360 code"), or empty.
  std::string note;
};

// Never blocks. at_file_start: a byte order mark there is taken and sends nothing. A text
// shorter than kLongestSpelling is the file's end: a spelling cut off there is none. For
// kNone the first byte, as it is. The codes are the machine's.
Encoded EncodeNext(std::string_view text, bool at_file_start, Charset charset,
                   const Machine& machine);

// Received codes as a text, streamed: a received "[" that would read back as the start of a
// placeholder is written "[5B]", so that every text it writes sends back as the codes it
// received (the end-of-file code aside, which is never written).
class Decoder {
 public:
  Decoder(Charset charset, const Machine& machine)
      : charset_(charset), characters_(machine.Characters()) {}
  // Never blocks. The text for one more received code; held back while a "[" waits for what
  // follows it.
  void Put(uint8_t code, std::string& out);
  // Never blocks. The text held back, at the end of the file.
  void Finish(std::string& out);
  // Never blocks, changes nothing. Whether every code put so far is in the text given out.
  bool HoldsNothing() const { return held_.empty(); }

 private:
  // The held "[" is an ordinary one: written, and what followed it decoded anew.
  void ReleaseHeld(std::string& out);
  bool PlaceholderPrefix(std::string_view text) const;
  Charset charset_;
  const CharacterTable& characters_;
  std::string held_;  // a received "[" and the ASCII that followed it
};

// Never blocks. Whether text starts with a placeholder of the table's in its exact spelling
// that sending translates ([0D] and [1A] are left as they are, so that they end no line and
// no file).
bool StartsWithPlaceholder(std::string_view text, const CharacterTable& characters,
                           uint8_t* code = nullptr);

}  // namespace pc::basic
