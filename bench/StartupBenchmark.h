#pragma once

// Instance construction with and without twelve stored long pads: construction time, time until the pads
// have loaded, peak memory. Rows whose name does not contain filter (when given) are skipped. Printed after
// the scenario table; false when a row failed.
bool printStartupTable (const char* filter);
