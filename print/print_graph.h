// Printing the data-rate graph on one page of the chosen printer.
#pragma once

#include "host/zelminfo.h"
#include "platform/types.h"

// Prints the graph of the GraphRecord `record` for the graph dialog `dialog`.
void PrintGraph(HWND dialog, Handle record);
