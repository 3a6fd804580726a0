#include "framework/string_functions.h"
