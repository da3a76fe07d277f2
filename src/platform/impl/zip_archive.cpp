#include "platform/archive.h"
