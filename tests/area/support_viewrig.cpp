// The views' test rig (a bitmap source and a draw cell on a port of the graph), shared with
// the view tests: the area's window hosts a draw cell that shows a picture.
#include "tests/view/support_view.cpp"
