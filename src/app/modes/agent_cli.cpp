#include <cstdio>

#include "app/modes/modes.hpp"

namespace ondrel::app {

int run_agent_cli() {
  std::fputs("ondrel: the command-line client is not built yet\n", stderr);
  return 1;
}

}  // namespace ondrel::app
