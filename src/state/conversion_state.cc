/*
 * Defines the one State object, built with its header's starting values.
 */
#include "state/conversion_state.h"

ConversionState State;
