// quorvane: runs one SQL script against a database folder and prints the
// records of its result. See runner.h; `quorvane --help` tells the options.
#include <clocale>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/cli/runner.h"

int main(int argc, char** argv) {
  // Log time stamps follow the user's date and time settings.
  std::setlocale(LC_ALL, "");
  return qv::app::RunQuorvane(std::vector<std::string>(argv + 1, argv + argc), stdin,
                              std::cout, std::cerr);
}
