#include <cstdio>

#include "app/modes/modes.hpp"

namespace ondrel::app {

int run_desktop_app() {
  std::fputs("ondrel: the desktop application is not built yet\n", stderr);
  return 1;
}

}  // namespace ondrel::app
