// Prints one line: the baseline that "qz --version" is compared against.
#include <cstdio>

int main() {
  std::puts("0.3");
  return 0;
}
