#pragma once

// Per-unit costs, so that the heaviest unit shows. Printed after the scenario table: the rows whose name
// contains onlyUnit (all when null), each run `repeats` times with the lowest mean kept.
void printUnitTable (const char* onlyUnit, int repeats);
