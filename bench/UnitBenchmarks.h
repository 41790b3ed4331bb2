#pragma once

// Per-unit costs, so that the heaviest unit shows. Printed after the scenario table.
void printUnitTable();
