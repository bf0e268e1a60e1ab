/*
 * Opens the standard streams first, then runs PaklsMain and finishes standard output.
 */
#include <cstdio>

#include "platform/std_streams.h"
#include "tools/pakls_cli.h"

int main(int argc, char** argv) {
  OpenClosedStandardStreams();
  return FinishStandardOutput("pakls", PaklsMain(argc, argv, stdout, stderr));
}
