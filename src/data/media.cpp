#include "data/media.h"
