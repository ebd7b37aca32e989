// quorvane: runs one SQL script against a database folder and prints the
// records of its result. See runner.h; `quorvane --help` tells the options.
#include <clocale>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/cli/runner.h"

int main(int argc, char** argv) {
  // The user's settings of what the runner reads of them: the character
  // set of the terminal, log time stamps, numbers in options and system
  // messages. (All of them at once would load a file for each category,
  // at every start, for nothing.)
  for (const int category : {LC_CTYPE, LC_TIME, LC_NUMERIC, LC_MESSAGES})
    std::setlocale(category, "");
  return qv::app::RunQuorvane(std::vector<std::string>(argv + 1, argv + argc), stdin,
                              std::cout, std::cerr);
}
