#include "low/c.h"

#include "low/b.h"
