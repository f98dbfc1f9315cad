// calvex: the one command a user starts. It reads the words, answers --help, --version and --eval
// itself, with the engine alone, and hands the library commands and the windows to programs of
// their own (Qt Core with the store; Qt Widgets), so that a command loads only what it uses.

#include <errno.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/arguments.h"
#include "app/evaluate.h"
#include "app/output.h"

namespace {

bool EnvironmentSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// The folder this program was started from, with a trailing "/"; empty when it cannot be known.
std::string OwnFolder() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  const std::string_view own(path, static_cast<std::size_t>(length));
  return std::string(own.substr(0, own.rfind('/') + 1));
}

// Replaces this program with the helper of that name, which reads the same words again.
int Hand(const char* helper, char* argv[], calvex::Output& out) {
  const std::string path = OwnFolder() + CALVEX_HELPERS + "/" + helper;
  ::execv(path.c_str(), argv);
  calvex::Complain(out, "cannot run " + path + ": " + std::strerror(errno));
  return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  calvex::Output out;
  const std::vector<std::string_view> words(argv + 1, argv + argc);
  calvex::Arguments arguments = calvex::ReadArguments(words);
  // --eval as the last word takes its expressions from standard input, unless a user types them.
  if (arguments.usage_error.empty() && arguments.command == calvex::Command::kEval &&
      !arguments.expression && !arguments.from_input && ::isatty(STDIN_FILENO)) {
    arguments.usage_error = "option '--eval' requires an argument";
  }
  if (!arguments.usage_error.empty()) return calvex::Usage(out, arguments.usage_error);
  switch (arguments.command) {
    case calvex::Command::kHelp:
      out.Put(calvex::HelpText());
      return out.Finish(0);
    case calvex::Command::kVersion:
      out.Put("calvex " CALVEX_VERSION "\n");
      return out.Finish(0);
    case calvex::Command::kEval:
      return out.Finish(calvex::EvaluateCommand(arguments, out));
    case calvex::Command::kList:
    case calvex::Command::kCompute:
      return Hand("calvex-library", argv, out);
    case calvex::Command::kWindows:
      break;
  }
  // Qt's -platform or QT_QPA_PLATFORM names where the windows go; else a display must be set.
  bool names_platform = EnvironmentSet("QT_QPA_PLATFORM");
  for (const std::string_view word : words) {
    names_platform = names_platform || word == "-platform" || word == "--platform";
  }
  if (!names_platform && !EnvironmentSet("DISPLAY") && !EnvironmentSet("WAYLAND_DISPLAY")) {
    calvex::Complain(out,
                     "no display found (DISPLAY and WAYLAND_DISPLAY are unset); run it in a "
                     "graphical session");
    return 1;
  }
  return Hand("calvex-window", argv, out);
}
