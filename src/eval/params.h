#pragma once

#include <atomic>

// Every tunable of the engine, one field per key of "vormask.cfg" and named
// exactly like it. Weight fields (keys ending in _weight) hold a fixed-point
// factor with 256 for 100 %; the file states them in percent.
//
// The parameter file reader is the only writer, at start-up and again after
// "default" or "random" (which re-read the file only once no search runs).
// The one exception is null_move_reduction, which the search adjusts while
// it runs, so it is atomic: use relaxed loads and stores.
struct EvalParams {
    // lazy eval
    bool use_lazy_eval = true;
    int lazy_eval_margin = 200;

    // mobility
    int piece_mobility_weight = 256;
    int knight_mobility_unit = 4;
    int bishop_mobility_unit = 6;
    int rook_mobility_unit = 7;
    int queen_mobility_unit = 13;
    int mobility_move = 1;
    int mobility_attack = 1;
    int mobility_defense = 0;
    int knight_mobility_opening = 4;
    int knight_mobility_endgame = 4;
    int bishop_mobility_opening = 5;
    int bishop_mobility_endgame = 5;
    int rook_mobility_opening = 2;
    int rook_mobility_endgame = 4;
    int queen_mobility_opening = 2;
    int queen_mobility_endgame = 4;
    int king_mobility_opening = 0;
    int king_mobility_endgame = 0;

    // pawn hash table
    bool use_pawn_table = true;
    int pawn_table_size = 16384;

    // pawn
    int pawn_structure_weight = 256;
    int doubled_pawn_penalty_opening = 10;
    int doubled_pawn_penalty_endgame = 20;
    int isolated_pawn_penalty_opening = 10;
    int isolated_pawn_penalty_opening_open = 20;
    int isolated_pawn_penalty_endgame = 20;
    int backward_pawn_penalty_opening = 8;
    int backward_pawn_penalty_opening_open = 16;
    int backward_pawn_penalty_endgame = 10;

    // passed pawn
    int passed_pawn_weight = 256;
    int candidate_passed_pawn_bonus_opening_min = 5;
    int candidate_passed_pawn_bonus_opening_max = 55;
    int candidate_passed_pawn_bonus_endgame_min = 10;
    int candidate_passed_pawn_bonus_endgame_max = 110;
    int passed_pawn_bonus = 60;
    int passed_pawn_bonus_opening_min = 10;
    int passed_pawn_bonus_opening_max = 70;
    int passed_pawn_bonus_endgame_min = 20;
    int passed_pawn_bonus_endgame_max = 140;
    int protected_passed_pawn_bonus_opening = 10;
    int protected_passed_pawn_bonus_endgame = 20;
    int unstoppable_passed_pawn_bonus = 800;

    // bishop
    int trapped_bishop = 100;
    int blocked_bishop = 50;

    // rook
    bool use_rook_open_file = true;
    int rook_semi_open_file_bonus_opening = 10;
    int rook_semi_open_file_bonus_endgame = 10;
    int rook_open_file_bonus_opening = 20;
    int rook_open_file_bonus_endgame = 20;
    int rook_semi_king_file_bonus_opening = 10;
    int rook_king_file_bonus_opening = 20;
    int rook_7th_rank_bonus_opening = 20;
    int rook_7th_rank_bonus_endgame = 40;
    int blocked_rook_penalty = 50;

    // queen
    int queen_7th_rank_opening = 10;
    int queen_7th_rank_endgame = 20;

    // king
    int king_safety_weight = 256;
    bool king_safety = false;
    int king_safety_margin = 1600;
    int attacker_distance = 5;
    int defender_distance = 20;
    bool use_king_attack = true;
    int king_attack_opening = 20;
    int king_attack_opening_1 = 20;
    bool use_pawn_shelter = true;
    bool use_pawn_storm = true;
    int pawn_storm_opening_penalty = 10;

    // material
    int material_weight = 256;
    int pawn_value_opening = 80;
    int pawn_value_endgame = 90;
    int knight_value_opening = 325;
    int knight_value_endgame = 325;
    int bishop_value_opening = 325;
    int bishop_value_endgame = 325;
    int rook_value_opening = 500;
    int rook_value_endgame = 500;
    int queen_value_opening = 975;
    int queen_value_endgame = 975;
    int bishop_pair_value_opening = 50;
    int bishop_pair_value_endgame = 50;
    int opening_exchange_penalty = 30;
    int endgame_exchange_penalty = 30;
    bool use_material_imbalance = true;
    int material_imbalance_weight = 256;

    // material hash table
    bool use_material_table = true;
    int material_table_size = 256;

    // pst
    int piece_square_weight = 256;
    int pawn_file_opening = 5;
    int knight_center_bonus_opening = 5;
    int knight_center_bonus_endgame = 5;
    int knight_rank_opening = 5;
    int knight_back_rank_penalty_opening = 0;
    int knight_trapped_penalty = 100;
    int bishop_center_bonus_opening = 2;
    int bishop_center_bonus_endgame = 3;
    int bishop_back_rank_penalty_opening = 10;
    int bishop_diagonal_opening = 4;
    int rook_file_opening = 3;
    int queen_center_bonus_opening = 0;
    int queen_center_bonus_endgame = 4;
    int queen_back_rank_penalty_opening = 5;
    int king_center_endgame = 12;
    int king_file_opening = 10;
    int king_rank_opening = 10;

    // search
    bool use_cpu_time = false;
    bool use_event = true;
    bool use_short_search = true;
    int short_search_depth = 1;
    bool display_best = true;
    bool display_depth_start = true;
    bool display_depth_end = true;
    bool display_currmove = true;
    bool display_stats = true;
    bool use_easy = true;
    int easy_search_threshold = 150;
    double easy_search_ratio = 0.2;
    bool use_early_search = true;
    double early_search_ratio = 0.6;
    bool use_bad = true;
    int bad_threshold = 50;
    bool use_extension = true;
    int window_size = 20;
    bool use_distance_pruning = true;

    // transposition table
    bool use_trans_table = true;
    int trans_table_depth = 1;
    bool use_exact = true;
    bool use_mate_values = true;

    // null move
    bool use_null_move = true;
    bool use_null_move_eval = false;
    int null_move_depth = 2;
    // Alone on its cache line: the search threads write it while every
    // thread reads the fields around it at every node.
    alignas(64) std::atomic<int> null_move_reduction{3};
    char null_move_reduction_line[64 - sizeof(std::atomic<int>)];
    bool use_verification_search = true;
    bool use_verification_search_endgame = false;
    int verification_search_reduction = 5;

    // internal iterative deepening
    bool use_iid = true;
    int iid_depth = 3;
    int iid_reduction = 2;

    // razoring
    bool use_razoring = true;
    int razor_depth = 3;
    int razor_margin = 300;

    // history pruning
    bool use_history_pruning = true;
    int history_pruning_depth = 3;
    int history_pruning_pv_depth = 3;
    int history_pruning_move_nb = 3;
    int history_pruning_threshold = 70;
    bool use_extended_history_pruning = true;
    bool history_pruning_research = true;

    // futility pruning
    bool use_futility_pruning = true;
    int futility_pruning_margin = 100;
    int futility_pruning_margin_1 = 100;
    int futility_pruning_margin_2 = 300;
    int futility_pruning_margin_3 = 950;

    // quiescence search
    bool use_delta_pruning = true;
    int delta_pruning_margin = 50;
    int quiescence_check_nb = 1;
    int quiescence_check_depth = 0;
};

extern EvalParams params;

// Puts every field of p back to its compiled-in start value. Only while no
// other thread reads p (tests, tools).
void reset_eval_params(EvalParams& p);
