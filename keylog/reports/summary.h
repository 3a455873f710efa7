// The closing score block of the log file and the two summary forms for the contest committee.
#pragma once

// Appends the closing block ("TOTAL SCORE:" and the total points) to the log file, synced like a QSO line.
void WriteClosingBlock();
// Writes the English summary (base name + ".sum"), then the Russian one (+ ".rus", code page 866).
void WriteSummaryFiles();
