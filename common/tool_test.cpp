/*
 * Checks how command-line words are chosen, how exceptions that escape a main flow become exit
 * codes, and which command lines are answered as requests. The guarded run writes to a
 * ScriptedConsole, whose captured text shows the order of restore and error line; the other tests
 * pass literal argument arrays straight to the functions.
 */
#include "common/tool.hpp"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "base/run_error.hpp"
#include "common/tool_main.hpp"
#include "doubles/scripted_console.hpp"

namespace pc {
namespace {

TEST(CommandLineWords, EachHostArgumentIsOneWordAndEmptyOnesAreLeftOut) {
  const char* argv[] = {"kolvar", "My Prog.bas", "", "\tTAB", "x"};
  // The program's name and the empty string drop out, while the inner blank and the leading tab
  // survive: five entries give three words.
  EXPECT_EQ(CommandLineWords(5, argv), (std::vector<std::string>{"My Prog.bas", "\tTAB", "x"}));
  EXPECT_TRUE(CommandLineWords(1, argv).empty());
}

// An object whose destructor stands for a restore (terminal, port, temporary file).
struct Restore {
  testing::ScriptedConsole& console;
  ~Restore() { console.WriteText("[restored]"); }
};

TEST(GuardedRun, ExceptionsNoCheckReportedStillRestoreAndEndWithAnErrorLine) {
  struct Case {
    std::function<void()> fail;
    int code;
  } cases[] = {
      {[] { throw std::bad_alloc(); }, 203},
      {[] { throw std::runtime_error("odd"); }, 217},
      {[] { throw 42; }, 217},
  };
  for (const Case& c : cases) {
    testing::ScriptedConsole console;
    int code = GuardedRun(console, [&] {
      // Built before the throw, so that unwinding destroys it and its mark lands on the captured
      // screen.
      Restore restore{console};
      c.fail();
      return 0;
    });
    EXPECT_EQ(code, c.code);
    std::string screen = console.Screen();
    // The longest text is 10 + 14 + 3 + 4 = 31 characters, which with the closing zero just fills
    // the array; snprintf would cut a longer one and the check would compare less.
    char expected[32];
    std::snprintf(expected, sizeof expected, "[restored]Runtime error %03d at ", c.code);
    // Position 0 proves that the restore came before the error line. The address after "at " is
    // left out of the comparison.
    EXPECT_EQ(screen.find(expected), 0u) << screen;
  }
}

// The help text speaks of the host the program runs on: its ports, its ways to stop a run,
// and its habits ("/?" on Windows, where it is the usual request; a file name elsewhere).
TEST(InfoRequestAnswer, HelpSpeaksOfTheHostsPortsStopsAndHabits) {
  const ProgramInfo info{"varnel", "Usage: varnel [FILE ...]\n@PORTS@\n@STOPS@\n@ALSO@\n"};
  const char* help[] = {"varnel", "--help"};
  const char* slash[] = {"varnel", "/?"};
  std::string text = InfoRequestAnswer(2, help, info).value_or("");
  // A mark that HelpText left unfilled would show here as an @.
  EXPECT_EQ(text.find('@'), std::string::npos) << text;
#ifdef _WIN32
  for (const char* part : {"set COM1=COM5", "Ctrl-Break", "window", "README.txt"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  for (const char* part : {"/dev/", "SIGTERM", "man "})
    EXPECT_EQ(text.find(part), std::string::npos) << part << "\n" << text;
  EXPECT_EQ(InfoRequestAnswer(2, slash, info), text);
#else
  for (const char* part : {"the serial devices of the ports", "SIGTERM", "man varnel"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  EXPECT_EQ(InfoRequestAnswer(2, slash, info), std::nullopt);
#endif
}

TEST(InfoRequestAnswer, OnlyAsTheOneArgument) {
  const ProgramInfo info{"kolvar", "Usage: kolvar [FILE ...]\n"};
  const char* help[] = {"kolvar", "--help"};
  const char* version[] = {"kolvar", "--version"};
  const char* with_file[] = {"kolvar", "--help", "A.BAS"};
  // Starts like a request but is not equal to one, so it has to count as a file name.
  const char* file[] = {"kolvar", "--helpless"};
  EXPECT_EQ(InfoRequestAnswer(2, help, info), "Usage: kolvar [FILE ...]\n");
  EXPECT_EQ(InfoRequestAnswer(2, version, info), "kolvar (pc1360kit) 1.0.0\n");
  EXPECT_EQ(InfoRequestAnswer(3, with_file, info), std::nullopt);  // file names, as specified
  EXPECT_EQ(InfoRequestAnswer(2, file, info), std::nullopt);
  // The count decides, not the array: with argc 1 the "--help" behind it is not looked at.
  EXPECT_EQ(InfoRequestAnswer(1, help, info), std::nullopt);
}

}  // namespace
}  // namespace pc
