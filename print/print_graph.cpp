#include "print/print_graph.h"

// FIXME: printing is not built yet; "&Print..." does nothing until it is.
void PrintGraph(HWND, Handle)
{
}
