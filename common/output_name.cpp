/*
 * Derives an output name from the input's, and settles with the user whether an existing file may
 * be replaced. The answer lives in the caller's OverwriteAnswer, which carries an 'a' from one
 * file to the next.
 */
#include "common/output_name.hpp"

#include "common/file_args.hpp"
#include "common/shown_text.hpp"
#include "host/host_file.hpp"

namespace pc {

std::string MakeOutputName(const std::string& name, std::string_view extension) {
  // From the name as the host opens it: on Windows "unix.txt." is unix.txt.
  const std::string input_name = NameAsOpened(name);
  size_t dot = input_name.rfind('.');
  // In "a.b/prog" the last dot is at 1 but the last part starts at 4, so the dot is dropped and
  // the result is "a.b/prog." plus the extension.
  if (dot != std::string::npos && dot < LastNamePartStart(input_name)) dot = std::string::npos;
  std::string output = dot == std::string::npos ? input_name + "." : input_name.substr(0, dot + 1);
  output.append(extension);
  return output;
}

OverwriteDecision AskOverwrite(Console& console, const std::string& output_name,
                               const OverwriteUse& use, OverwriteAnswer& answer, bool exists) {
  // Only 'a' carries over; after an earlier 'y' or 'n' the next existing file is asked about
  // again.
  if (exists && answer.key != 'a') {
    console.WriteLine(Text() << use.question_opening << ShownText(output_name) << " (y/n/a)?");
    // Other keys are passed over without a new prompt, and upper-case letters don't count.
    do {
      answer.key = static_cast<char>(console.GetKey());
    } while (answer.key != 'y' && answer.key != 'n' && answer.key != 'a');
    if (answer.key == 'n') {
      console.WriteLine(Text() << "File " << ShownText(output_name) << " skipped.");
      return OverwriteDecision::kSkip;
    }
  }
  return OverwriteDecision::kGoOn;
}

OverwriteDecision ConfirmOverwrite(Console& console, const std::string& output_name,
                                   const OverwriteUse& use, OverwriteAnswer& answer,
                                   bool may_exist) {
  bool exists = may_exist && FileExists(output_name);
  // Must be worked out before the question, which changes answer.key: after a fresh 'a' this test
  // would come out false and the second look would be missed.
  bool asked = exists && answer.key != 'a';
  if (AskOverwrite(console, output_name, use, answer, exists) == OverwriteDecision::kSkip)
    return OverwriteDecision::kSkip;
  // Looked at afresh after the question: the file may have come or gone while it waited.
  if (asked) exists = FileExists(output_name);
  if (exists && (answer.key == 'a' || answer.key == 'y')) {
    Text announcement;
    announcement << "Overwriting " << ShownText(output_name) << ".";
    if (use.overwriting_ends_line) {
      console.WriteLine(announcement);
    } else {
      console.WriteText(announcement);
    }
  } else {
    console.WriteText(Text() << "Generating " << ShownText(output_name) << ".");
  }
  return OverwriteDecision::kGoOn;
}

}  // namespace pc
