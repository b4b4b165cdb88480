// Start-up of the views: fills the graph's service slots with the draw cell and its layers.
#pragma once

void DrawViewRegister();
