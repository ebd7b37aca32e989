#include "dataset/quorvane.h"
