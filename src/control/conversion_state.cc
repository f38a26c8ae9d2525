#include "control/conversion_state.h"

ConversionState State;
