// Placeholder until the link opener is built.
#include "link.h"
int open_url(const char *) { return -1; }
