// The chained start: a command string that ends in the chain marker and a chain-file
// name restores the saved working directory and screen, deletes the chain file and
// loses its tail. The program's prologue calls this once, after its variables exist.
#pragma once

inline constexpr char kChainMarker[] = "(unique-tag:=/@*$+-)chain";

void chained_start_check();
