#include "core/error/error.h"
