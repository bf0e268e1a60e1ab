/*
 * Runs PaklsMain on the standard streams and exits with its result.
 */
#include <cstdio>

#include "tools/pakls_cli.h"

int main(int argc, char** argv) { return PaklsMain(argc, argv, stdout, stderr); }
