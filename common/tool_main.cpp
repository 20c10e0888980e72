/*
 * Prepares the host process and reads its arguments, then either answers --help or --version on
 * standard output or hands the words to the program's main flow. The early answer returns before a
 * HostConsole is made. Otherwise the console and the Tool live in ToolMain's frame while the
 * guarded flow uses them, and GuardedRun's result becomes the exit code.
 */
#include "common/tool_main.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/host_console.hpp"
#include "host/host_process.hpp"

namespace pc {

std::string HelpText(const ProgramInfo& info) {
  static constexpr std::pair<std::string_view, HelpPart> kParts[] = {
      {"@PORTS@", HelpPart::kPorts}, {"@STOPS@", HelpPart::kStops}, {"@ALSO@", HelpPart::kAlso}};
  std::string text(info.usage);
  // The search starts again at the front after each replacement, so a mark may stand several times
  // in the text, but a part that held its own mark would keep the loop from ending.
  for (const auto& [mark, part] : kParts)
    for (size_t at; (at = text.find(mark)) != std::string::npos;)
      text.replace(at, mark.size(), HostHelpPart(part, info.name));
  return text;
}

std::optional<std::string> InfoRequestAnswer(int argc, const char* const* argv,
                                             const ProgramInfo& info) {
  if (argc != 2) return std::nullopt;
  std::string_view request = argv[1];
  if (request == "--help" || IsHostHelpRequest(request)) return HelpText(info);
  if (request == "--version") return std::string(info.name) + " (pc1360kit) " PC_VERSION "\n";
  return std::nullopt;
}

int ToolMain(int argc, char** argv, const ProgramInfo& info,
             const std::function<int(Tool&)>& main_flow) {
  PrepareHostProcess();
  std::vector<bool> from_wildcard;
  std::vector<std::string> words = HostArguments(argc, argv, &from_wildcard);
  std::vector<const char*> host_argv;
  // The pointers lead into words, which must stay unchanged while host_argv is in use.
  for (const std::string& word : words) host_argv.push_back(word.c_str());
  const int host_argc = static_cast<int>(host_argv.size());
  // A name the program made from a wildcard asks for nothing, whatever it is called.
  const bool typed = !(from_wildcard.size() > 1 && from_wildcard[1]);
  if (std::optional<std::string> answer =
          typed ? InfoRequestAnswer(host_argc, host_argv.data(), info) : std::nullopt) {
    // A failed write is said as GNU tools say it, with the host's reason.
    errno = 0;
    bool written = std::fwrite(answer->data(), 1, answer->size(), stdout) == answer->size();
    // Flushes even after a short write; a full disk may show only here, when the buffered text
    // goes out.
    written = std::fflush(stdout) == 0 && written;
    if (written) return 0;
    std::string said = std::string(info.name) + ": write error";
    if (errno != 0) said += std::string(": ") + std::strerror(errno);
    std::fprintf(stderr, "%s\n", said.c_str());
    return 1;
  }
  HostConsole console;
  Tool tool{console, {}};
  tool.arguments =
      CommandLineWords(host_argc, host_argv.data(), &from_wildcard, &tool.from_wildcard);
  return GuardedRun(console, [&] { return main_flow(tool); });
}

}  // namespace pc
