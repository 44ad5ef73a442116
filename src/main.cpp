/*
 * Hands the command-line arguments to RunZorbenu and returns its result as the exit status.
 */
#include "terminal/ProgramEntry.h"

int main(int argc, char* argv[]) {
  return RunZorbenu(argc, argv);
}
