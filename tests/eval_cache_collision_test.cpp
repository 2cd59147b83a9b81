// Cache collisions: a slot whose lock matches but whose entry was computed
// for other men. The evaluation must stay within its tables (the sanitizer
// build checks that) and, where the stale fields name men that are not on
// the board, give the same value as a fresh entry would. Also the limit on
// the cache sizes read from the parameter file.
#include <climits>

#include "board/see.h"
#include "eval_support.h"

namespace {

using eval_test::EvalTest;
using eval_test::sq;

constexpr int FULL_ALPHA = -32768, FULL_BETA = 32768;  // never lazy
constexpr int CLEAN = 0, FORGED = 1;                   // thread slots of the caches

class Collision : public EvalTest {
   protected:
    // Past the whole-evaluation cache, so that every call probes the pawn
    // and material slots.
    int value(const Position& pos, int thread) {
        EvalTrace trace;
        return evaluate_traced(pos, FULL_ALPHA, FULL_BETA, thread, trace);
    }
    void plant(const Position& pos, const PawnEntry& entry) {
        PawnTable& table = pawn_tables[FORGED];
        ASSERT_NE(table.entries, nullptr);
        PawnEntry& slot = table.entries[uint32_t(pos.pawn_key) & table.mask];
        slot = entry;
        slot.lock = uint32_t(pos.pawn_key >> 32);
    }
    void plant(const Position& pos, const MaterialEntry& entry) {
        MaterialTable& table = material_tables[FORGED];
        ASSERT_NE(table.entries, nullptr);
        MaterialEntry& slot = table.entries[uint32_t(pos.material_key) & table.mask];
        slot = entry;
        slot.lock = uint32_t(pos.material_key >> 32);
    }
};

const char* const POSITIONS[] = {
    "4k3/8/8/8/8/8/8/R3K3 w - - 0 1",         "4k3/8/8/8/8/8/8/Q3K3 w - - 0 1",
    "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",        "4k3/4p3/8/8/8/8/8/4K3 b - - 0 1",
    "8/8/4k3/8/8/8/8/4K3 w - - 0 1",          "4k3/8/8/8/8/8/8/RB2K3 b - - 0 1",
    "r3k3/1pp5/8/3P4/8/8/6PP/4K2R w - - 0 1", START_FEN,
};

// A stale pawn entry that names passed files where the side has no pawn:
// those files are skipped, so nothing else changes.
TEST_F(Collision, PassedFileWithoutAPawnIsSkipped) {
    for (const char* fen : POSITIONS) {
        const Position& pos = load(fen);
        const int clean = value(pos, CLEAN);
        PawnEntry forged = pawn_compute(pos);
        for (int c = 0; c < 2; c++)
            for (int f = 4; f <= 11; f++)
                if (pos.pawn_file[c][f] == 0) forged.passed_files[c] |= uint8_t(1 << (f - 4));
        plant(pos, forged);
        EXPECT_EQ(value(pos, FORGED), clean) << fen;

        int po[2], pe[2], clean_po[2], clean_pe[2];
        eval_passers(pos, forged, po, pe);
        eval_passers(pos, pawn_compute(pos), clean_po, clean_pe);
        for (int c = 0; c < 2; c++) {
            EXPECT_EQ(po[c], clean_po[c]) << fen;
            EXPECT_EQ(pe[c], clean_pe[c]) << fen;
        }
    }
}

// A move from an empty square starts no exchange.
TEST_F(Collision, ExchangeFromAnEmptySquareIsZero) {
    struct Case {
        const char* fen;
        const char* from;
        const char* to;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "c1", "c2"},   // target empty and unattacked
        {"4k3/8/8/3p4/8/8/8/4K3 w - - 0 1", "e3", "e4"},  // target attacked by a pawn
        {"4k3/8/8/3p4/8/8/8/4K3 b - - 0 1", "e3", "d5"},  // target holds a man
    };
    for (const Case& c : cases)
        EXPECT_EQ(see_move(make_move_code(sq(c.from), sq(c.to)), load(c.fen)), 0) << c.fen << " " << c.from;
}

// A stale material entry with a recognizer or the bishop-ending flag for
// other men: the rules that read the men's squares do not apply.
TEST_F(Collision, RecognizerForOtherMenIsIgnored) {
    for (const char* fen : POSITIONS) {
        const Position& pos = load(fen);
        const MaterialEntry fresh = material_compute(pos);
        const int clean = value(pos, CLEAN);
        for (int code = REC_KK; code <= REC_KBKBP; code++) {
            if (code == fresh.recognizer) continue;
            MaterialEntry forged = fresh;
            forged.recognizer = uint8_t(code);
            plant(pos, forged);
            EXPECT_EQ(value(pos, FORGED), clean) << fen << " code " << code;
        }
        if (pos.piece_list_size[WHITE] == 2 && pos.piece_list_size[BLACK] == 2) continue;
        MaterialEntry forged = fresh;
        forged.flags |= MAT_BISHOP_ENDING;
        plant(pos, forged);
        EXPECT_EQ(value(pos, FORGED), clean) << fen << " bishop ending";
    }
}

// The sizes come unchecked from the parameter file, and every thread slot
// gets a table: a huge value is held to a sane number of slots.
TEST_F(Collision, HugeCacheSizesAreCapped) {
    struct Case {
        int requested;
        uint32_t size;
    } cases[] = {{INT_MAX, EVAL_TABLE_MAX_SIZE},
                 {int(EVAL_TABLE_MAX_SIZE) + 1, EVAL_TABLE_MAX_SIZE},
                 {int(EVAL_TABLE_MAX_SIZE) - 1, EVAL_TABLE_MAX_SIZE / 2}};
    const Position& pos = load("r3k3/1pp5/8/3P4/8/8/6PP/4K2R w - - 0 1");
    const int clean = value(pos, CLEAN);
    for (const Case& c : cases) {
        params.pawn_table_size = params.material_table_size = c.requested;
        eval_init();
        for (int t : {0, EVAL_THREADS - 1}) {
            ASSERT_NE(pawn_tables[t].entries, nullptr) << c.requested;
            ASSERT_NE(material_tables[t].entries, nullptr) << c.requested;
            EXPECT_EQ(pawn_tables[t].size, c.size) << c.requested;
            EXPECT_EQ(pawn_tables[t].mask, c.size - 1) << c.requested;
            EXPECT_EQ(material_tables[t].size, c.size) << c.requested;
            EXPECT_EQ(material_tables[t].mask, c.size - 1) << c.requested;
            EXPECT_EQ(evaluate(pos, FULL_ALPHA, FULL_BETA, t), clean);
        }
    }
    reset_eval_params(params);
    eval_init();  // give the large tables back
}

}  // namespace
