// The log editor: browsing, correcting and deleting logged QSOs.
#pragma once

// Alt+E: edits the kept QSOs, then rewrites the log.
void EditLog();
