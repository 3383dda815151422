// The ranking table's file "save.dat" and the entry of a final score.
#pragma once

// Mode 0 loads (creating the file when missing), mode 1 saves; others do nothing.
void SaveDataIO(int mode);
// Enters score into the ranking with the local date and time and saves when it enters.
void RecordScore();
