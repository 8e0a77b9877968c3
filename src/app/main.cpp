/*
 * Runs the program with runWindow for its window and returns its exit code.
 */
#include "app/StartUp.h"
#include "cli/ProgramRun.h"

int main(int argc, char* argv[])
{
    return qb::runProgram(argc, argv, qb::runWindow);
}
