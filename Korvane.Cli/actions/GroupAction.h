#pragma once

#include <utility>

namespace Korvane::Cli::Actions {

// A family's shared steps bound to one group's rows. Each named action of a group is an
// alias of this template, so the name is a type of its own without a class body:
//   using CustomerListAction = GroupAction<RecordListAction, CustomerRecords>;
// The rows come first in the step's constructor; the factory's values (an id) follow.
template <typename Step, const auto& Rows>
class GroupAction : public Step {
  public:
    template <typename... Values>
    explicit GroupAction(Values&&... values) : Step(Rows, std::forward<Values>(values)...) {}
};

}  // namespace Korvane::Cli::Actions
