// How many threads compress the pack's entries during an install: the
// front end's choice (th2patch13 --threads), else the environment variable
// TH2_THREADS, else one per processor the process may use. One means no threads at all.
#pragma once

// The environment variable both programs read.
extern const char kThreadsVariable[];

// A decimal count from 1 to kMaxPackThreads, nothing else; false otherwise.
bool ParseThreadCount(const char* text, unsigned* count);

// The count an install uses for the front end's choice `chosen` (0 leaves
// it to the environment and the processors). A TH2_THREADS that does not
// parse is passed over.
unsigned InstallThreadCount(unsigned chosen);

// The value of TH2_THREADS when it is set and not a count InstallThreadCount
// takes (so it was passed over), else null. An empty value counts as unset.
// The front ends say so; this layer only tells.
const char* RefusedThreadsVariable();
