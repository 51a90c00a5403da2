/*
 * Passes the process arguments to run and returns its exit code.
 */
#include "host_run.h"

int main(int argc, char** argv) { return tavrelin::host::run(argc, argv); }
