#include "eval/material.h"

MaterialTable material_tables[EVAL_THREADS];

void material_table_init() {}

MaterialEntry material_compute(const Position&) {
    MaterialEntry e = {};
    e.scale[0] = e.scale[1] = 16;
    return e;
}

MaterialEntry material_probe(const Position& pos, int) { return material_compute(pos); }
