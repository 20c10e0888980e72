// empfang where only a POSIX host shows it: symbolic links, a limit on a file's size.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <regex>

#include "basic/charset.hpp"
#include "basic/pc1360.hpp"
#include "receiver/empfang.hpp"
#include "tests/temp_dir.hpp"
#include "tests/tool_run.hpp"

namespace pc::empfang {
namespace {

using testing::Exists;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// A target that is a symbolic link to nothing yet: the file is made where it leads.
TEST(Empfang, ATargetLinkThatLeadsToNothingGetsTheFileWhereItLeads) {
  TempDir dir;
  std::filesystem::create_directory("backups");
  ASSERT_EQ(::symlink("backups/NEW.BAS", "LINK.BAS"), 0);
  testing::SerialRig rig(serial::PocketMode::kDeaf);
  rig.com1.Transmit("10 A\r\x1A");
  rig.Run(RunEmpfang, {"LINK.BAS"});
  EXPECT_EQ(rig.exit_code, 0);
  EXPECT_TRUE(std::filesystem::is_symlink("LINK.BAS"));
  EXPECT_EQ(ReadFile("backups/NEW.BAS"), "10 A\r");
}

// Standard error into a pipe while the object lives, and what was written there after: a
// limit on a file's size holds for a file that captures it, not for a pipe. For short texts
// only (a pipe's buffer).
class StandardErrorInPipe {
 public:
  StandardErrorInPipe() {
    if (::pipe(pipe_) != 0) return;
    saved_ = ::dup(2);
    ::dup2(pipe_[1], 2);
    ::close(pipe_[1]);
  }
  std::string Take() {
    ::dup2(saved_, 2);
    ::close(saved_);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipe_[0], buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<size_t>(got));
    ::close(pipe_[0]);
    return text;
  }

 private:
  int pipe_[2] = {-1, -1};
  int saved_ = -1;
};

// The text a charset makes of received codes, as far as they are whole.
std::string DecodedText(std::string_view codes, basic::Charset charset) {
  basic::Decoder decoder(charset, basic::Pc1360());
  std::string text;
  for (char c : codes) decoder.Put(static_cast<uint8_t>(c), text);
  return text;
}

// A write that fails in the middle of a file (a disk that is full, a file size limit) ends
// the file there: what was written stays, and standard error says how much of what arrived
// the kept file holds and that the rest could not be written (with a charset, the received
// bytes whose text it holds); the run stops with the write's error.
TEST(Empfang, AWriteThatFailsSaysWhatTheKeptFileHolds) {
  // Codes of several bytes of text each, and a "[" that the text holds back for a moment.
  std::string program;
  for (int line = 1; program.size() < 200000; ++line)
    program += std::to_string(line * 10) + " PRINT \"\xFB[PI]\xB1\" " + std::to_string(line) + "\r";
  struct Case {
    const char* charset;
    rlim_t limit;  // bytes the file may hold
  } cases[] = {{"none", 100000}, {"utf8", 100000}, {"ascii", 100000}, {"none", 0}};
  for (const Case& c : cases) {
    const std::string what = std::string(c.charset) + ", " + std::to_string(c.limit);
    TempDir dir;
    WriteFile("varnel.ini", std::string("1\n1200\ncharset=") + c.charset + "\n");
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = before;
    limited.rlim_cur = c.limit;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    testing::SerialRig rig(serial::PocketMode::kDeaf);
    rig.com1.Transmit(program + "\x1A");
    StandardErrorInPipe standard_error;
    rig.Run(RunEmpfang, {"P.BAS", "LATER.BAS"});
    std::string said = standard_error.Take();
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    EXPECT_NE(rig.exit_code, 0) << what;
    const std::string kept = ReadFile("P.BAS.received");
    EXPECT_EQ(kept.size(), c.limit) << what;
    EXPECT_FALSE(Exists("P.BAS")) << what;
    EXPECT_FALSE(Exists("LATER.BAS")) << what;
    std::smatch said_of;
    if (c.limit == 0) {
      ASSERT_TRUE(std::regex_match(said, said_of,
                                   std::regex("P\\.BAS: the file could not be written; "
                                              "P\\.BAS\\.received is empty: none of the "
                                              "([0-9]+) bytes received could be written\n")))
          << said;
      continue;
    }
    const bool as_text = std::string(c.charset) != "none";
    ASSERT_TRUE(std::regex_match(
        said, said_of,
        std::regex(
            std::string("P\\.BAS: the file could not be written; P\\.BAS\\.received holds ") +
            (as_text ? "the text of " : "") + "the first ([0-9]+) of the ([0-9]+) bytes received" +
            (as_text ? " \\(([0-9]+) bytes\\)" : "()") +
            "; the other ([0-9]+) could not be written\n")))
        << said;
    const size_t held = std::stoul(said_of[1]), received = std::stoul(said_of[2]);
    EXPECT_LT(held, received) << said;
    EXPECT_EQ(std::stoul(said_of[4]), received - held) << said;
    if (!as_text) {
      EXPECT_EQ(held, c.limit) << said;
      EXPECT_EQ(kept, program.substr(0, c.limit)) << what;
      continue;
    }
    EXPECT_EQ(std::stoul(said_of[3]), kept.size()) << said;
    // The file holds the text of the bytes it says, and a part of the next one's at most.
    const basic::Charset charset =
        std::string(c.charset) == "utf8" ? basic::Charset::kUtf8 : basic::Charset::kAscii;
    const std::string text = DecodedText(program.substr(0, held), charset);
    EXPECT_EQ(kept.substr(0, text.size()), text) << what;
    EXPECT_LT(kept.size() - text.size(), basic::kLongestSpelling + 4) << what;
    EXPECT_EQ(DecodedText(program.substr(0, received), charset).substr(0, kept.size()), kept)
        << what;
  }
}

// A link that leads to itself is a path that cannot be followed (3, as the other programs
// give), found before the pocket computer is waited for.
TEST(Empfang, ALinkToItselfStopsWithError3BeforeTheWait) {
  TempDir dir;
  ASSERT_EQ(::symlink("SELF.BAS", "SELF.BAS"), 0);
  testing::SerialRig rig(serial::PocketMode::kDeaf);
  rig.com1.Transmit("10 A\r\x1A");
  std::string screen = rig.Run(RunEmpfang, {"SELF.BAS"});
  EXPECT_EQ(rig.exit_code, 3);
  EXPECT_NE(screen.find("COM 1 open!\nRuntime error 003 at "), std::string::npos) << screen;
}

}  // namespace
}  // namespace pc::empfang
