// Placeholder entry point until the main window exists.
#include <cstdio>

int main() {
  std::puts("Vorlix: the main window is not built yet.");
  return 0;
}
