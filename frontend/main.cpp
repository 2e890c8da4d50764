// tquill51: the front end, started in the product directory. Wires the real
// console (which owns the break handling), the command tail, the child process
// and the rewrites into the run sequence.
#include <iostream>

#include "frontend/configuration.h"
#include "frontend/forms_check.h"
#include "frontend/options.h"
#include "frontend/run_sequence.h"
#include "frontend/standard_rewrites.h"
#include "platform/child_process.h"
#include "platform/command_tail.h"
#include "platform/console.h"
#include "textui/screen.h"
#include "wpoutput/launchers.h"

int main(int argc, char** argv) {
  std::unique_ptr<tq::Console> console = tq::OpenConsole();
  const std::string tail = tq::CaptureCommandTail(argc, argv);
  tq::Session session(*console, tq::HasOption(tail, "NOCOLOR"));

  tq::ConfigurationRecord configuration;
  tq::SetDefaultPaths(configuration);
  tq::WorkingPaths paths;
  tq::FormsChecker formsCheck(session, configuration, paths);
  const auto rewrites = tq::StandardRewrites();

  tq::RunEnvironment environment{
      .session = session,
      .configuration = configuration,
      .paths = paths,
      .options = tq::ReadOptionFlags(tail),
      .rewrites = rewrites,
      .runChild = [](tq::Console& c) { return tq::RunChildProgram("TQDATA.EXE", c); },
      .writeLauncherMacros = [](const tq::WorkingPaths& p) { tq::WriteLauncherMacros(p); },
      .formsCheck = &formsCheck,
      .errors = &std::cerr,
  };
  return tq::RunFrontEnd(environment);
}
