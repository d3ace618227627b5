// The login name and system description written into the system log header.
#pragma once

#include <cstddef>

struct ERROR__host_description {
  char login[64];
  char node[65];
  char machine[65];
  char system[65];
  char release[65];
  char version[65];
};

// Fills every field; a name the system cannot give becomes "unknown".
void ERROR__describe_host(ERROR__host_description* host);
