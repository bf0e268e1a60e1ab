// The warning both front ends give when TH2_THREADS holds no count they take.
#pragma once

#include <string>

// "TH2_THREADS takes a count from 1 to 64, not 'VALUE'; it is ignored", or
// an empty text when the variable is unset or fine.
std::string ThreadsVariableWarning();
