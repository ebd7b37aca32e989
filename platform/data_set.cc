#include "platform/data_set.h"

// The dataset base; its operations are built with the dataset component.
