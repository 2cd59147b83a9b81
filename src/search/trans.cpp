#include "search/trans.h"

TransTable trans_table;

int64_t trans_requested_megabytes() { return 8; }
void trans_allocate(int64_t) {}
void trans_resize() {}
void trans_clear() {}
void trans_new_search() {}
bool trans_probe(uint64_t, TransData&) { return false; }
int trans_probe_move(uint64_t) { return 0; }
void trans_store(uint64_t, int, int, int, int) {}
int value_to_trans(int value, int) { return value; }
int value_from_trans(int stored, int) { return stored; }
double trans_hashfull() { return 0; }
