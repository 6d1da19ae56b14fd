// What the tools print for --version: the tool, the product it comes with, and the product's
// one version (project() in CMakeLists.txt, through the generated version header).
#pragma once

#include "Quorvantis_vis2_version.h"

#define QUORVANTIS_TOOL_VERSION(tool)                                                              \
    tool " (" QUORVANTIS_PRODUCT ") " QUORVANTIS_VERSION_STRING "\n"
