#pragma once
// Shared set-up for the evaluation tests: tables built once, parameters back
// to their start values and the caches emptied before every test, positions
// read from FEN, and the colour flip used as an oracle.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/geometry.h"
#include "board/move.h"
#include "board/position.h"
#include "eval/evaluate.h"
#include "eval/params.h"
#include "eval/pst.h"

namespace eval_test {

inline void init_tables_once() {
    static bool done = false;
    if (done) return;
    done = true;
    init_board_tables();
}

// Whether the tables derived from the parameters hold their real values.
inline bool derived_tables_built() {
    return pawn_rank_weight[10] == 256 && king_attack_weight[WHITE_QUEEN] == 4 &&
           mobility_target_value[WHITE][0] == 1;
}

class EvalTest : public ::testing::Test {
   protected:
    void SetUp() override {
        init_tables_once();
        reset_eval_params(params);
        eval_init();  // no entry computed by another test survives
    }
    void TearDown() override { reset_eval_params(params); }

    // The position lives until the next call with the same slot.
    const Position& load(const std::string& fen, int slot = 0) {
        static Position positions[4];
        Position& pos = positions[slot];
        const char* fault = set_position_from_fen(pos, fen.c_str());
        // A few fixtures leave the side not to move in check; the terms do not mind.
        if (fault != FEN_FAULT_NOT_TO_MOVE_IN_CHECK) {
            EXPECT_EQ(fault, nullptr) << fen;
        }
        return pos;
    }
};

// The same position with the colours exchanged and the board turned over:
// ranks reversed, case swapped, the other side to move.
inline std::string flip_fen(const std::string& fen) {
    std::istringstream in(fen);
    std::string board, turn, castle, ep, clock = "0", number = "1";
    in >> board >> turn >> castle >> ep >> clock >> number;
    std::string ranks[8];
    int n = 0;
    for (char ch : board) {
        if (ch == '/') {
            if (n < 7) n++;
            continue;
        }
        ranks[n] +=
            std::isupper(static_cast<unsigned char>(ch)) ? char(std::tolower(ch)) : char(std::toupper(ch));
    }
    std::string flipped;
    for (int i = 7; i >= 0; i--) flipped += ranks[i] + (i ? "/" : "");
    std::string rights;
    for (char want : std::string("KQkq")) {
        const char from = std::isupper(static_cast<unsigned char>(want)) ? char(std::tolower(want))
                                                                         : char(std::toupper(want));
        if (castle.find(from) != std::string::npos) rights += want;
    }
    if (rights.empty()) rights = "-";
    if (ep.size() == 2) ep[1] = ep[1] == '3' ? '6' : '3';
    return flipped + " " + (turn == "w" ? "b" : "w") + " " + rights + " " + ep + " " + clock + " " + number;
}

inline int sq(const char* name) { return make_square(row_of_char(name[1]), file_of_char(name[0])); }

// The FEN lines of tests/data/eval_positions.txt, comments left out.
inline std::vector<std::string> read_positions() {
    std::vector<std::string> fens;
    std::ifstream in(std::string(VORMASK_TEST_DATA) + "/eval_positions.txt");
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') fens.push_back(line);
    return fens;
}

}  // namespace eval_test
