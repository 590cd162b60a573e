#include <cstdio>

#include "app/modes/modes.hpp"

namespace ondrel::app {

int run_mcp_shim() {
  std::fputs("ondrel: the agent relay is not built yet\n", stderr);
  return 1;
}

}  // namespace ondrel::app
