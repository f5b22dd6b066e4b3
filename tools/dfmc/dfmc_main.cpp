// dfmc: the dialog compiler's program entry; everything it does lives in dfmc_cli.cpp.
#include <iostream>

#include "tools/dfmc/dfmc_cli.h"

int main(int argc, char** argv) {
    return kel::tools::RunDfmc(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                               std::cerr);
}
