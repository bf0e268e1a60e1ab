#include "low/b.h"

#include "low/c.h"
