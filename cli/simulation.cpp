/*
 * Compiles a program once into an untouched model and prepares each run on a fresh copy of it,
 * turning setup problems into lines on standard error and exit statuses. Compile has to come
 * before Prepare, which copies whatever the last Compile left.
 */
#include "cli/simulation.h"

#include <cstdio>

#include "cli/commands.h"
#include "image/text_forms.h"
#include "compiler/parser/driver.h"
#include "platform/console.h"
#include "simulator/sim_loader.h"
#include "platform/utf8_path.h"

namespace t16::cli {

Simulation::Simulation()
    : state_(std::make_unique<CompilerState>()),
      compiled_(std::make_unique<sim::SimModel>()),
      model_(std::make_unique<sim::SimModel>()) {}

Simulation::~Simulation() = default;

int Simulation::Compile(const std::string& source) {
  const int status = sim::CompileAndLoad(*compiled_, *state_, AbsolutePathUtf8(source), true);
  // Only a failed compile prints its messages, and they go to standard output.
  if (status != kCompiledOk) PrintMessageList(state_->messages, stdout);
  return status;
}

// The copy overwrites *model_ in place, so a reference taken from model() stays valid but sees the
// reset state.
Simulation::Prepared Simulation::Prepare(const sim::RunOptions& options) {
  *model_ = *compiled_;
  auto prepared = sim::ScenarioRun::Prepare(*model_, options);
  for (const std::string& note : prepared.notes) PrintText(stderr, "t16c: %s\n", note.c_str());
  if (prepared.run) return {std::move(prepared.run), 0, "", prepared.notes};
  PrintText(stderr, "t16c: %s\n", prepared.problem.message.c_str());
  // A problem of any other kind ends as a usage error.
  const int status = prepared.problem.kind == sim::SetupProblem::kNoInput     ? kExitNoInput
                     : prepared.problem.kind == sim::SetupProblem::kDataError ? kExitDataError
                                                                              : kExitUsage;
  return {nullptr, status, prepared.problem.message, prepared.notes};
}

const std::vector<std::string>& Simulation::projectFiles() const { return state_->projectFiles; }

int ScenarioError(const std::string& problem) {
  PrintText(stderr, "t16c: %s\n", PrintableText(problem).c_str());
  return kExitUsage;
}

}  // namespace t16::cli
