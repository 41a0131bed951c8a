#include <cstdio>

#include "front/driver.hpp"

int main(int argc, char** argv) { return barimg::run_main(argc, argv, stdout).exit_status; }
