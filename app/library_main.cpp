// calvex-library: --list and --compute, which calvex hands over with its words. Qt Core and the
// store, no window.

#include <string_view>
#include <vector>

#include "app/arguments.h"
#include "app/library_commands.h"
#include "app/output.h"

int main(int argc, char* argv[]) {
  calvex::Output out;
  const calvex::Arguments arguments =
      calvex::ReadArguments(std::vector<std::string_view>(argv + 1, argv + argc));
  if (!arguments.usage_error.empty()) return calvex::Usage(out, arguments.usage_error);
  switch (arguments.command) {
    case calvex::Command::kList:
      return out.Finish(calvex::ListEntries(out));
    case calvex::Command::kCompute:
      return out.Finish(calvex::ComputeEntry(arguments, out));
    default:
      return calvex::Usage(out, "calvex-library takes --list or --compute; run calvex");
  }
}
