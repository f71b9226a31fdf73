/*
 * Passes all arguments, program name included, to command::Main and exits with its result.
 */
#include <string>
#include <vector>

#include "qz/command/entry.h"

int main(int argc, char** argv) {
  return qz::command::Main(std::vector<std::string>(argv, argv + argc));
}
