/*
 * Hands the arguments to runProgram and returns its exit code.
 */
#include "app/ProgramRun.h"

int main(int argc, char* argv[])
{
    return qb::runProgram(argc, argv);
}
