#include <csignal>
#include <cstdio>

#include "front/driver.hpp"

int main(int argc, char** argv) {
    // A reader that goes away early is a failed write (exit status 1), not a death by signal.
    std::signal(SIGPIPE, SIG_IGN);
    return barimg::run_main(argc, argv, stdout).exit_status;
}
