// crd2f01 takes no arguments and reads no settings beyond the environment
// lookup of its two file names.
#include "conversion/conversion_run.hpp"

int main()
{
    crd2f01::run_conversion();
}
