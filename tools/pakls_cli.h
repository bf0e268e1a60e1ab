// The pack inspector's whole behaviour, callable from its tests:
//   pakls PACK                 list the records and totals
//   pakls --check PACK         validate the whole structure
//   pakls --extract PACK DIR   write every entry into DIR under its record name
//   pakls --help | --version
// Options may follow the operands; "--" ends them. Exit codes: 0 done, 1 a
// bad pack or a failed write, 2 a usage error.
#pragma once

#include <cstdio>

int PaklsMain(int argc, const char* const* argv, std::FILE* out, std::FILE* err);
