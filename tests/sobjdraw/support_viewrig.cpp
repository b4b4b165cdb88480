// The views' test rig (a bitmap source and a draw cell on a port of the graph), shared with
// the view tests: the objects' frame is checked against the picture the views draw.
#include "tests/view/support_view.cpp"
