#include "low/a.h"

#include "low/c.h"
