#include "CoreTests.h"
