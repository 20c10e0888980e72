#include "basic/charset.hpp"

#include "basic/pc1360.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pc::basic {
namespace {

struct Sent {
  std::string codes;
  std::vector<std::string> notes;
};

// A text as varnel sends it: through a window of the longest spelling (or of window bytes).
Sent Send(std::string_view text, Charset charset, size_t window = kLongestSpelling) {
  Sent sent;
  bool at_start = true;
  size_t at = 0;
  while (at < text.size()) {
    size_t size = std::max(window, kLongestSpelling);
    std::string_view part = text.substr(at, size);
    Encoded step = EncodeNext(part, at_start, charset, Pc1360());
    at_start = false;
    sent.codes += step.codes;
    if (!step.note.empty()) sent.notes.push_back(step.note);
    at += step.consumed;
  }
  return sent;
}

std::string Received(std::string_view codes, Charset charset) {
  Decoder decoder(charset, Pc1360());
  std::string text;
  for (char code : codes) decoder.Put(static_cast<uint8_t>(code), text);
  decoder.Finish(text);
  return text;
}

TEST(Charset, EveryRowOfTheTableBothWays) {
  struct Row {
    uint8_t code;
    std::string utf8;
    std::string ascii;
  } rows[] = {
      {0x41, "A", "A"},
      {0x5C, "\xC2\xA5", "[Y]"},
      {0xA1, "\xEF\xBD\xA1", "[A1]"},
      {0xA6, "\xEF\xBD\xA6", "[A6]"},
      {0xDF, "\xEF\xBE\x9F", "[DF]"},
      {0xF1, "\xE5\xB9\xB4", "[F1]"},
      {0xF4, "\xE5\x86\x86", "[F4]"},
      {0xF5, "\xE2\x99\xA0", "[SPADE]"},
      {0xF6, "\xE2\x99\xA5", "[HEART]"},
      {0xF7, "\xE2\x99\xA6", "[DIAMOND]"},
      {0xF8, "\xE2\x99\xA3", "[CLUB]"},
      {0xF9, "\xE2\x96\xA0", "[FUL]"},
      {0xFA, "\xE2\x96\xA1", "[INS]"},
      {0xFB, "\xCF\x80", "[PI]"},
      {0xFC, "\xE2\x88\x9A", "[SQR]"},
      {0x00, "[00]", "[00]"},
      {0x09, "[09]", "[09]"},
      {0x7F, "[7F]", "[7F]"},
      {0x80, "[80]", "[80]"},
      {0xA0, "[A0]", "[A0]"},
      {0xE0, "[E0]", "[E0]"},
      {0xFD, "[FD]", "[FD]"},
      {0x0D, "\r", "\r"},
      {0x0A, "\n", "\n"},
  };
  for (const Row& row : rows) {
    std::string code(1, static_cast<char>(row.code));
    EXPECT_EQ(Received(code, Charset::kUtf8), row.utf8) << int(row.code);
    EXPECT_EQ(Received(code, Charset::kAscii), row.ascii) << int(row.code);
    EXPECT_EQ(Send(row.utf8, Charset::kUtf8).codes, code) << int(row.code);
    EXPECT_EQ(Send(row.ascii, Charset::kAscii).codes, code) << int(row.code);
  }
  // Both pi and the capital pi the font draws send &FB; a backslash is &5C itself.
  EXPECT_EQ(Send("\xCE\xA0", Charset::kUtf8).codes, "\xFB");
  EXPECT_EQ(Send("\\", Charset::kUtf8).codes, "\x5C");
}

TEST(Charset, PlaceholdersInTheirExactSpellingOnly) {
  struct Case {
    std::string text;
    std::string codes;
    size_t notes;
  } cases[] = {
      {"[PI][SQR][Y][SPADE][HEART][DIAMOND][CLUB][FUL][INS]",
       "\xFB\xFC\x5C\xF5\xF6\xF7\xF8\xF9\xFA", 0},
      {"[00][FF][5B][7F]", std::string("\x00\xFF[\x7F", 4), 0},
      // a printable character needs no placeholder: such text is text, said in a note
      {"[41][20][7E][5C]", "[41][20][7E][5C]", 4},
      {"[pi]", "[pi]", 0},
      {"[5c]", "[5c]", 0},
      {"[PIE]", "[PIE]", 0},
      {"[Y", "[Y", 0},
      {"[[PI]", "[\xFB", 0},
      {"[0D][1A]", "[0D][1A]", 2},  // they would end a line and the file: sent as they are
      {"A[", "A[", 0},
  };
  for (const Case& c : cases) {
    Sent sent = Send(c.text, Charset::kAscii);
    EXPECT_EQ(sent.codes, c.codes) << c.text;
    EXPECT_EQ(sent.notes.size(), c.notes) << c.text;
    EXPECT_EQ(Send(c.text, Charset::kUtf8).codes, c.codes) << c.text;
  }
  EXPECT_EQ(Send("[PI]", Charset::kNone).codes, "[PI]");
}

TEST(Charset, WhatCannotBeTranslatedGoesAsItIsWithANote) {
  Sent sent = Send(
      "\xEF\xBB\xBF"
      "10 \xC3\xA9\xFF \xEF\xBB\xBF",
      Charset::kUtf8);
  // The byte order mark at the start is no part of the program; one later is a character.
  EXPECT_EQ(sent.codes, "10 \xC3\xA9\xFF \xEF\xBB\xBF");
  ASSERT_EQ(sent.notes.size(), 3u);
  EXPECT_EQ(sent.notes[0], "\\xC3\\xA9 has no PC-1360 code; sent as its 2 bytes");
  EXPECT_EQ(sent.notes[1], "\\xFF is no UTF-8; sent as it is");
  EXPECT_EQ(sent.notes[2], "\\xEF\\xBB\\xBF has no PC-1360 code; sent as its 3 bytes");
  EXPECT_EQ(Send("\xEF\xBB\xBF"
                 "A",
                 Charset::kNone)
                .codes,
            "\xEF\xBB\xBF"
            "A");
}

// Whatever the pocket computer sends (but the end-of-file code), received with a charset and
// sent back with it, arrives as it was: every code in a program's body, and a "[" that would
// read as a placeholder.
TEST(Charset, EveryCodeRoundTrips) {
  std::string body = "10 PRINT \"";
  for (int code = 0; code < 256; ++code)
    if (code != 0x1A) body.push_back(static_cast<char>(code));
  body += "\"\r20 A$=\"[PI][5B][Y][0D][1A][41][41[[SPADE\"\r[";
  for (Charset charset : {Charset::kUtf8, Charset::kAscii}) {
    std::string text = Received(body, charset);
    EXPECT_EQ(Send(text, charset).codes, body) << static_cast<int>(charset);
  }
  EXPECT_EQ(Received("[PI]", Charset::kAscii), "[5B]PI]");
  EXPECT_EQ(Received("[41]", Charset::kAscii), "[41]");  // text that sends as itself
  EXPECT_EQ(Received("[P\xFB", Charset::kAscii), "[P[PI]");
}

TEST(Charset, TheWindowOfTheLongestSpellingIsEnough) {
  std::string text =
      "[DIAMOND]\xE2\x99\xA0[5B]\xCF\x80"
      "abc";
  Sent whole = Send(text, Charset::kUtf8, text.size());
  for (size_t window = kLongestSpelling; window < text.size(); ++window)
    EXPECT_EQ(Send(text, Charset::kUtf8, window).codes, whole.codes) << window;
}

}  // namespace
}  // namespace pc::basic
