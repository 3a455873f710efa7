// The end of a run: the quit dialog and everything written on the way out.
#pragma once

// Alt+Q / Alt+X: asks, then ends the run (settings, closing block, summaries, band files).
void QuitDialog();
