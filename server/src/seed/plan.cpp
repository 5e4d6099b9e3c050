/*
 * Keeps the seed steps in registration order, refuses a second step with a name already taken, and
 * turns them into a run order with a depth-first walk over each step's `after` names. The walk
 * marks each name as being visited or done, so a step is placed exactly once and only after every
 * step it names. A name that is repeated on the current path of the walk is a cycle.
 */
#include "seed/plan.hpp"

#include <map>
#include <stdexcept>

namespace norvane::seed {

void SeedPlan::add(SeedStep step) {
  for (const auto& s : steps_)
    if (s.name == step.name) throw std::logic_error("seed step declared twice: " + step.name);
  steps_.push_back(std::move(step));
}

std::vector<const SeedStep*> SeedPlan::ordered() const {
  std::map<std::string, const SeedStep*> by_name;
  // The whole name index is built before any visit, so a step may name a step registered after it.
  for (const auto& s : steps_) by_name[s.name] = &s;
  enum class Mark { None, Visiting, Done };
  std::map<std::string, Mark> marks;
  std::vector<const SeedStep*> out;
  // Depth-first: a step is placed once everything it names is placed.
  std::function<void(const SeedStep&)> visit = [&](const SeedStep& step) {
    Mark& mark = marks[step.name];
    if (mark == Mark::Done) return;
    // Visiting means the step is on the current path. Reaching it again, as in A after B and B
    // after A, is a cycle.
    if (mark == Mark::Visiting) throw std::logic_error("seed steps depend on each other in a cycle: " + step.name);
    mark = Mark::Visiting;
    for (const auto& name : step.after) {
      auto it = by_name.find(name);
      if (it == by_name.end()) throw std::logic_error("seed step " + step.name + " runs after unknown step " + name);
      visit(*it->second);
    }
    // The step is marked done only after its dependencies were pushed. Example: A after {B}, B
    // after {} gives [B, A].
    marks[step.name] = Mark::Done;
    out.push_back(&step);
  };
  for (const auto& s : steps_) visit(s);
  return out;
}

}  // namespace norvane::seed
