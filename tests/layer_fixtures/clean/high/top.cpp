#include "high/top.h"

#include "low/a.h"
