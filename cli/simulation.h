// What t16c simulate and t16c test share: a program compiled once for the
// simulator, and runs of it prepared from options, their problems said on
// standard error as exit statuses.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "compiler/frontend/compiler_state.h"
#include "simulator/scenario/scenario.h"
#include "simulator/sim_model.h"

namespace t16::cli {

class Simulation {
 public:
  Simulation();
  ~Simulation();

  // 0 when SOURCE compiled for the simulator; otherwise the message list is
  // printed and the compiler's status is the result.
  int Compile(const std::string& source);

  struct Prepared {
    std::unique_ptr<sim::ScenarioRun> run;
    int status = 0;       // when run is null: the exit status, its line printed
    std::string problem;  // and that line without the tool's name
    std::vector<std::string> notes;  // printed too, each a line
  };
  // A run of the compiled program from its first Init, as if just compiled:
  // each run starts from the same model.
  Prepared Prepare(const sim::RunOptions& options);

  sim::SimModel& model() { return *model_; }
  // The source, then the files it includes, as the last Compile read them.
  const std::vector<std::string>& projectFiles() const;

 private:
  std::unique_ptr<CompilerState> state_;
  std::unique_ptr<sim::SimModel> compiled_;  // as the compiler left it
  std::unique_ptr<sim::SimModel> model_;     // the one a run changes
};

// A scenario that could not be read or parsed: its one line, exit 64.
int ScenarioError(const std::string& problem);

}  // namespace t16::cli
