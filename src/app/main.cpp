#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app/run_mode.hpp"

int main(int argc, char** argv) {
  try {
    ondrel::app::select_run_mode(argc, argv);
  } catch (const std::exception& fault) {
    std::fprintf(stderr, "ondrel: unhandled fault: %s\n", fault.what());
  } catch (...) {
    std::fputs("ondrel: unhandled fault\n", stderr);
  }
  // Only a fault that no mode handled gets here.
  std::fflush(nullptr);
  return 101;
}
