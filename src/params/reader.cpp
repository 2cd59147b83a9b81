/*
 * Turns lines of "key value" text into engine settings: a table ties each key to a typed field of
 * params, and a parser converts the value, stores it and echoes it to stdout. A file passes from
 * load_start_parameter_file or load_parameter_file, which deal with the path and the messages, to
 * read_parameter_file, which holds the whole text in memory before handing over one line at a
 * time. The evaluation cache is cleared after the last line. A read can also be put off:
 * defer_parameter_read sets a flag, and a later call to finish_pending_parameter_read acts on it.
 */
#include "params/reader.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "eval/evaluate.h"
#include "eval/params.h"
#include "platform/platform.h"

// Indexed by the second member of a param_keys row, so the order here is fixed by those numbers:
// "razoring" is entry 16, and the razor_ rows carry 16. Inserting a name in the middle means
// renumbering the rows of the groups after it.
const char* const param_group_names[PARAM_GROUP_COUNT] = {
    "lazy eval",
    "mobility",
    "pawn hash table",
    "pawn",
    "passed pawn",
    "bishop",
    "rook",
    "queen",
    "king",
    "material",
    "material hash table",
    "pst",
    "search",
    "transposition table",
    "null move",
    "internal iterative deepening",
    "razoring",
    "history pruning",
    "futility pruning",
    "quiescence search",
};

// A row holds the key, its group, the type tag, the field's address and the low and high bounds
// for a random file. The tag must agree with the field's real type, because apply_parameter_line
// casts the address by the tag alone and the compiler cannot check it. Bounds of PARAM_WEIGHT rows
// are in percent, as in the file, not in 256ths. The reader does not enforce the bounds:
// "razor_margin 900" is stored as 900 although the row says 200 to 400.
const ParamKey param_keys[PARAM_KEY_COUNT] = {
    {"use_lazy_eval", 0, PARAM_FLAG, &params.use_lazy_eval, 0, 1},
    {"lazy_eval_margin", 0, PARAM_INT, &params.lazy_eval_margin, 150, 250},
    {"piece_mobility_weight", 1, PARAM_WEIGHT, &params.piece_mobility_weight, 90, 110},
    {"knight_mobility_unit", 1, PARAM_INT, &params.knight_mobility_unit, 3, 5},
    {"bishop_mobility_unit", 1, PARAM_INT, &params.bishop_mobility_unit, 5, 7},
    {"rook_mobility_unit", 1, PARAM_INT, &params.rook_mobility_unit, 6, 8},
    {"queen_mobility_unit", 1, PARAM_INT, &params.queen_mobility_unit, 12, 14},
    {"mobility_move", 1, PARAM_INT, &params.mobility_move, 0, 2},
    {"mobility_attack", 1, PARAM_INT, &params.mobility_attack, 0, 2},
    {"mobility_defense", 1, PARAM_INT, &params.mobility_defense, 0, 1},
    {"knight_mobility_opening", 1, PARAM_INT, &params.knight_mobility_opening, 3, 5},
    {"knight_mobility_endgame", 1, PARAM_INT, &params.knight_mobility_endgame, 3, 5},
    {"bishop_mobility_opening", 1, PARAM_INT, &params.bishop_mobility_opening, 4, 6},
    {"bishop_mobility_endgame", 1, PARAM_INT, &params.bishop_mobility_endgame, 4, 6},
    {"rook_mobility_opening", 1, PARAM_INT, &params.rook_mobility_opening, 1, 3},
    {"rook_mobility_endgame", 1, PARAM_INT, &params.rook_mobility_endgame, 3, 5},
    {"queen_mobility_opening", 1, PARAM_INT, &params.queen_mobility_opening, 1, 3},
    {"queen_mobility_endgame", 1, PARAM_INT, &params.queen_mobility_endgame, 3, 5},
    {"king_mobility_opening", 1, PARAM_INT, &params.king_mobility_opening, 0, 1},
    {"king_mobility_endgame", 1, PARAM_INT, &params.king_mobility_endgame, 0, 1},
    {"use_pawn_table", 2, PARAM_FLAG, &params.use_pawn_table, 0, 1},
    {"pawn_table_size", 2, PARAM_INT, &params.pawn_table_size, 8192, 32768},
    {"pawn_structure_weight", 3, PARAM_WEIGHT, &params.pawn_structure_weight, 90, 110},
    {"doubled_pawn_penalty_opening", 3, PARAM_INT, &params.doubled_pawn_penalty_opening, 5, 15},
    {"doubled_pawn_penalty_endgame", 3, PARAM_INT, &params.doubled_pawn_penalty_endgame, 15, 25},
    {"isolated_pawn_penalty_opening", 3, PARAM_INT, &params.isolated_pawn_penalty_opening, 5, 15},
    {"isolated_pawn_penalty_opening_open", 3, PARAM_INT, &params.isolated_pawn_penalty_opening_open, 15, 25},
    {"isolated_pawn_penalty_endgame", 3, PARAM_INT, &params.isolated_pawn_penalty_endgame, 15, 25},
    {"backward_pawn_penalty_opening", 3, PARAM_INT, &params.backward_pawn_penalty_opening, 4, 12},
    {"backward_pawn_penalty_opening_open", 3, PARAM_INT, &params.backward_pawn_penalty_opening_open, 11, 21},
    {"backward_pawn_penalty_endgame", 3, PARAM_INT, &params.backward_pawn_penalty_endgame, 5, 15},
    {"passed_pawn_weight", 4, PARAM_WEIGHT, &params.passed_pawn_weight, 100, 100},
    {"candidate_passed_pawn_bonus_opening_min", 4, PARAM_INT, &params.candidate_passed_pawn_bonus_opening_min,
     0, 10},
    {"candidate_passed_pawn_bonus_opening_max", 4, PARAM_INT, &params.candidate_passed_pawn_bonus_opening_max,
     35, 75},
    {"candidate_passed_pawn_bonus_endgame_min", 4, PARAM_INT, &params.candidate_passed_pawn_bonus_endgame_min,
     5, 15},
    {"candidate_passed_pawn_bonus_endgame_max", 4, PARAM_INT, &params.candidate_passed_pawn_bonus_endgame_max,
     80, 140},
    {"passed_pawn_bonus", 4, PARAM_INT, &params.passed_pawn_bonus, 60, 60},
    {"passed_pawn_bonus_opening_min", 4, PARAM_INT, &params.passed_pawn_bonus_opening_min, 5, 15},
    {"passed_pawn_bonus_opening_max", 4, PARAM_INT, &params.passed_pawn_bonus_opening_max, 50, 90},
    {"passed_pawn_bonus_endgame_min", 4, PARAM_INT, &params.passed_pawn_bonus_endgame_min, 10, 30},
    {"passed_pawn_bonus_endgame_max", 4, PARAM_INT, &params.passed_pawn_bonus_endgame_max, 100, 180},
    {"protected_passed_pawn_bonus_opening", 4, PARAM_INT, &params.protected_passed_pawn_bonus_opening, 5, 15},
    {"protected_passed_pawn_bonus_endgame", 4, PARAM_INT, &params.protected_passed_pawn_bonus_endgame, 15,
     25},
    {"unstoppable_passed_pawn_bonus", 4, PARAM_INT, &params.unstoppable_passed_pawn_bonus, 600, 1000},
    {"trapped_bishop", 5, PARAM_INT, &params.trapped_bishop, 90, 110},
    {"blocked_bishop", 5, PARAM_INT, &params.blocked_bishop, 40, 60},
    {"use_rook_open_file", 6, PARAM_FLAG, &params.use_rook_open_file, 0, 1},
    {"rook_semi_open_file_bonus_opening", 6, PARAM_INT, &params.rook_semi_open_file_bonus_opening, 5, 15},
    {"rook_semi_open_file_bonus_endgame", 6, PARAM_INT, &params.rook_semi_open_file_bonus_endgame, 5, 15},
    {"rook_open_file_bonus_opening", 6, PARAM_INT, &params.rook_open_file_bonus_opening, 15, 25},
    {"rook_open_file_bonus_endgame", 6, PARAM_INT, &params.rook_open_file_bonus_endgame, 15, 25},
    {"rook_semi_king_file_bonus_opening", 6, PARAM_INT, &params.rook_semi_king_file_bonus_opening, 5, 15},
    {"rook_king_file_bonus_opening", 6, PARAM_INT, &params.rook_king_file_bonus_opening, 15, 25},
    {"rook_7th_rank_bonus_opening", 6, PARAM_INT, &params.rook_7th_rank_bonus_opening, 15, 25},
    {"rook_7th_rank_bonus_endgame", 6, PARAM_INT, &params.rook_7th_rank_bonus_endgame, 30, 50},
    {"blocked_rook_penalty", 6, PARAM_INT, &params.blocked_rook_penalty, 40, 60},
    {"queen_7th_rank_opening", 7, PARAM_INT, &params.queen_7th_rank_opening, 5, 15},
    {"queen_7th_rank_endgame", 7, PARAM_INT, &params.queen_7th_rank_endgame, 15, 25},
    {"king_safety_weight", 8, PARAM_WEIGHT, &params.king_safety_weight, 90, 110},
    {"king_safety", 8, PARAM_FLAG, &params.king_safety, 0, 1},
    {"king_safety_margin", 8, PARAM_INT, &params.king_safety_margin, 1400, 1800},
    {"attacker_distance", 8, PARAM_INT, &params.attacker_distance, 3, 7},
    {"defender_distance", 8, PARAM_INT, &params.defender_distance, 15, 25},
    {"use_king_attack", 8, PARAM_FLAG, &params.use_king_attack, 0, 1},
    {"king_attack_opening", 8, PARAM_INT, &params.king_attack_opening, 15, 25},
    {"king_attack_opening_1", 8, PARAM_INT, &params.king_attack_opening_1, 15, 25},
    {"use_pawn_shelter", 8, PARAM_FLAG, &params.use_pawn_shelter, 0, 1},
    {"use_pawn_storm", 8, PARAM_FLAG, &params.use_pawn_storm, 0, 1},
    {"pawn_storm_opening_penalty", 8, PARAM_INT, &params.pawn_storm_opening_penalty, 5, 15},
    {"material_weight", 9, PARAM_WEIGHT, &params.material_weight, 90, 110},
    {"pawn_value_opening", 9, PARAM_INT, &params.pawn_value_opening, 70, 90},
    {"pawn_value_endgame", 9, PARAM_INT, &params.pawn_value_endgame, 80, 100},
    {"knight_value_opening", 9, PARAM_INT, &params.knight_value_opening, 300, 350},
    {"knight_value_endgame", 9, PARAM_INT, &params.knight_value_endgame, 300, 350},
    {"bishop_value_opening", 9, PARAM_INT, &params.bishop_value_opening, 300, 350},
    {"bishop_value_endgame", 9, PARAM_INT, &params.bishop_value_endgame, 300, 350},
    {"rook_value_opening", 9, PARAM_INT, &params.rook_value_opening, 480, 520},
    {"rook_value_endgame", 9, PARAM_INT, &params.rook_value_endgame, 480, 520},
    {"queen_value_opening", 9, PARAM_INT, &params.queen_value_opening, 900, 1050},
    {"queen_value_endgame", 9, PARAM_INT, &params.queen_value_endgame, 900, 1050},
    {"bishop_pair_value_opening", 9, PARAM_INT, &params.bishop_pair_value_opening, 30, 70},
    {"bishop_pair_value_endgame", 9, PARAM_INT, &params.bishop_pair_value_endgame, 40, 80},
    {"opening_exchange_penalty", 9, PARAM_INT, &params.opening_exchange_penalty, 20, 40},
    {"endgame_exchange_penalty", 9, PARAM_INT, &params.endgame_exchange_penalty, 20, 40},
    {"use_material_imbalance", 9, PARAM_FLAG, &params.use_material_imbalance, 0, 1},
    {"material_imbalance_weight", 9, PARAM_WEIGHT, &params.material_imbalance_weight, 90, 110},
    {"use_material_table", 10, PARAM_FLAG, &params.use_material_table, 0, 1},
    {"material_table_size", 10, PARAM_INT, &params.material_table_size, 128, 512},
    {"piece_square_weight", 11, PARAM_WEIGHT, &params.piece_square_weight, 90, 110},
    {"pawn_file_opening", 11, PARAM_INT, &params.pawn_file_opening, 3, 7},
    {"knight_center_bonus_opening", 11, PARAM_INT, &params.knight_center_bonus_opening, 3, 7},
    {"knight_center_bonus_endgame", 11, PARAM_INT, &params.knight_center_bonus_endgame, 3, 7},
    {"knight_rank_opening", 11, PARAM_INT, &params.knight_rank_opening, 3, 7},
    {"knight_back_rank_penalty_opening", 11, PARAM_INT, &params.knight_back_rank_penalty_opening, 0, 1},
    {"knight_trapped_penalty", 11, PARAM_INT, &params.knight_trapped_penalty, 80, 120},
    {"bishop_center_bonus_opening", 11, PARAM_INT, &params.bishop_center_bonus_opening, 1, 3},
    {"bishop_center_bonus_endgame", 11, PARAM_INT, &params.bishop_center_bonus_endgame, 2, 4},
    {"bishop_back_rank_penalty_opening", 11, PARAM_INT, &params.bishop_back_rank_penalty_opening, 8, 12},
    {"bishop_diagonal_opening", 11, PARAM_INT, &params.bishop_diagonal_opening, 3, 5},
    {"rook_file_opening", 11, PARAM_INT, &params.rook_file_opening, 2, 4},
    {"queen_center_bonus_opening", 11, PARAM_INT, &params.queen_center_bonus_opening, 0, 1},
    {"queen_center_bonus_endgame", 11, PARAM_INT, &params.queen_center_bonus_endgame, 3, 5},
    {"queen_back_rank_penalty_opening", 11, PARAM_INT, &params.queen_back_rank_penalty_opening, 4, 6},
    {"king_center_endgame", 11, PARAM_INT, &params.king_center_endgame, 10, 14},
    {"king_file_opening", 11, PARAM_INT, &params.king_file_opening, 8, 12},
    {"king_rank_opening", 11, PARAM_INT, &params.king_rank_opening, 8, 12},
    {"use_cpu_time", 12, PARAM_FLAG, &params.use_cpu_time, 0, 1},
    // Always on in a random file: off, the engine reads no command while it
    // searches, so "stop" could never end "go infinite".
    {"use_event", 12, PARAM_FLAG, &params.use_event, 1, 1},
    {"use_short_search", 12, PARAM_FLAG, &params.use_short_search, 0, 1},
    {"short_search_depth", 12, PARAM_INT, &params.short_search_depth, 0, 2},
    {"display_best", 12, PARAM_FLAG, &params.display_best, 1, 1},
    {"display_depth_start", 12, PARAM_FLAG, &params.display_depth_start, 1, 1},
    {"display_depth_end", 12, PARAM_FLAG, &params.display_depth_end, 1, 1},
    {"display_currmove", 12, PARAM_FLAG, &params.display_currmove, 1, 1},
    {"display_stats", 12, PARAM_FLAG, &params.display_stats, 1, 1},
    {"use_easy", 12, PARAM_FLAG, &params.use_easy, 0, 1},
    {"easy_search_threshold", 12, PARAM_INT, &params.easy_search_threshold, 120, 180},
    {"easy_search_ratio", 12, PARAM_REAL, &params.easy_search_ratio, 0, 0},
    {"use_early_search", 12, PARAM_FLAG, &params.use_early_search, 0, 1},
    {"early_search_ratio", 12, PARAM_REAL, &params.early_search_ratio, 0, 0},
    {"use_bad", 12, PARAM_FLAG, &params.use_bad, 0, 1},
    {"bad_threshold", 12, PARAM_INT, &params.bad_threshold, 30, 70},
    {"use_extension", 12, PARAM_FLAG, &params.use_extension, 1, 1},
    {"window_size", 12, PARAM_INT, &params.window_size, 1, 40},
    {"use_distance_pruning", 12, PARAM_FLAG, &params.use_distance_pruning, 0, 1},
    {"use_trans_table", 13, PARAM_FLAG, &params.use_trans_table, 0, 1},
    {"trans_table_depth", 13, PARAM_INT, &params.trans_table_depth, 0, 2},
    {"use_exact", 13, PARAM_FLAG, &params.use_exact, 0, 1},
    {"use_mate_values", 13, PARAM_FLAG, &params.use_mate_values, 0, 1},
    {"use_null_move", 14, PARAM_FLAG, &params.use_null_move, 1, 1},
    {"use_null_move_eval", 14, PARAM_FLAG, &params.use_null_move_eval, 0, 1},
    {"null_move_depth", 14, PARAM_INT, &params.null_move_depth, 1, 3},
    {"null_move_reduction", 14, PARAM_ATOMIC_INT, &params.null_move_reduction, 2, 4},
    {"use_verification_search", 14, PARAM_FLAG, &params.use_verification_search, 0, 1},
    {"use_verification_search_endgame", 14, PARAM_FLAG, &params.use_verification_search_endgame, 0, 1},
    {"verification_search_reduction", 14, PARAM_INT, &params.verification_search_reduction, 4, 6},
    {"use_iid", 15, PARAM_FLAG, &params.use_iid, 0, 1},
    {"iid_depth", 15, PARAM_INT, &params.iid_depth, 2, 4},
    {"iid_reduction", 15, PARAM_INT, &params.iid_reduction, 1, 3},
    {"use_razoring", 16, PARAM_FLAG, &params.use_razoring, 0, 1},
    {"razor_depth", 16, PARAM_INT, &params.razor_depth, 2, 4},
    {"razor_margin", 16, PARAM_INT, &params.razor_margin, 200, 400},
    {"use_history_pruning", 17, PARAM_FLAG, &params.use_history_pruning, 0, 1},
    {"history_pruning_depth", 17, PARAM_INT, &params.history_pruning_depth, 2, 4},
    {"history_pruning_pv_depth", 17, PARAM_INT, &params.history_pruning_pv_depth, 2, 4},
    {"history_pruning_move_nb", 17, PARAM_INT, &params.history_pruning_move_nb, 2, 4},
    {"history_pruning_threshold", 17, PARAM_INT, &params.history_pruning_threshold, 60, 90},
    {"use_extended_history_pruning", 17, PARAM_FLAG, &params.use_extended_history_pruning, 0, 1},
    {"history_pruning_research", 17, PARAM_FLAG, &params.history_pruning_research, 0, 1},
    {"use_futility_pruning", 18, PARAM_FLAG, &params.use_futility_pruning, 0, 1},
    {"futility_pruning_margin", 18, PARAM_INT, &params.futility_pruning_margin, 80, 120},
    {"futility_pruning_margin_1", 18, PARAM_INT, &params.futility_pruning_margin_1, 80, 120},
    {"futility_pruning_margin_2", 18, PARAM_INT, &params.futility_pruning_margin_2, 250, 350},
    {"futility_pruning_margin_3", 18, PARAM_INT, &params.futility_pruning_margin_3, 800, 1100},
    {"use_delta_pruning", 19, PARAM_FLAG, &params.use_delta_pruning, 0, 1},
    {"delta_pruning_margin", 19, PARAM_INT, &params.delta_pruning_margin, 40, 60},
    {"quiescence_check_nb", 19, PARAM_INT, &params.quiescence_check_nb, 0, 1},
    {"quiescence_check_depth", 19, PARAM_INT, &params.quiescence_check_depth, 0, 1},
};

namespace {

// True between defer_parameter_read and the next finish_pending_parameter_read.
bool read_owed = false;

// Largest magnitude a PARAM_REAL value may have; with two decimals it prints as 1000000.00, well
// within one line of the reader.
constexpr double MAX_REAL = 1e6;

// Standard string-to-integer reading: leading blanks, an optional sign, the
// digits up to the first other character; no digits gives 0. Saturates
// instead of overflowing.
int64_t parse_integer(const char* s) {
    while (std::isspace(static_cast<unsigned char>(*s))) s++;
    // One sign at most is consumed, so "+-5" stops at the second sign and gives 0. The sign is
    // applied only at the end, which lets a single cap on the magnitude serve both directions.
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    int64_t value = 0;
    while (*s >= '0' && *s <= '9') {
        // Once value reaches 2^40 further digits are skipped, not added, so it ends below 10 *
        // 2^40, about 1.1e13. That leaves room for the multiplication by 256 in the PARAM_WEIGHT
        // case, and it is still far beyond the int range, so clamp_int turns it into the int
        // limit.
        if (value < (int64_t(1) << 40)) value = value * 10 + (*s - '0');
        s++;
    }
    return negative ? -value : value;
}

// Needed before any store into an int field: parse_integer can return values up to about 1.1e13,
// and a plain conversion would drop their high bits. For example 5000000000 becomes 2147483647,
// not 705032704.
int clamp_int(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return int(v);
}

// Copies the next white-space-separated token of s into out (at most
// size - 1 characters) and returns the text after it.
const char* next_token(const char* s, char* out, size_t size) {
    while (std::isspace(static_cast<unsigned char>(*s))) s++;
    // size must be at least 1, as the terminator is written even for an empty token.
    size_t n = 0;
    while (*s != '\0' && !std::isspace(static_cast<unsigned char>(*s))) {
        // The test keeps one byte free for the terminator. Characters that do not fit are still
        // stepped over, so the tail of an overlong key is not mistaken for the value.
        if (n + 1 < size) out[n++] = *s;
        s++;
    }
    out[n] = '\0';
    // Points at the blank after the token or at the end of the text, so the result can go straight
    // into another call; at the end that call yields an empty token.
    return s;
}

// For a file that does not exist. Nothing is assigned here: the defaults it mentions are whatever
// params already holds.
void print_not_found(const char* file_name) {
    std::printf("%s not found:\n", file_name);
    std::fputs("using default values...\n\n", stdout);
    std::fputs("type default to generate a default vormask.cfg file.\n", stdout);
    std::fputs("type random to generate a random vormask.cfg file.\n\n", stdout);
    std::fputs("WARNING: using a random vormask.cfg file will very\n", stdout);
    std::fputs("likely weaken the engine significantly. this option\n", stdout);
    std::fputs("is provided for experimental testing purposes only.\n\n", stdout);
}

// Shared by the failures other than a missing file: a special file, a refused open, and a read
// error before or after the first byte. In each of them no parameter has been changed.
void print_unreadable(const char* file_name) {
    std::printf("%s cannot be read: current values kept.\n\n", file_name);
}

}  // namespace

// Applies one line: the first token is the key, the second the value, and anything after that is
// ignored. A blank line or an unknown key changes nothing and prints nothing. A known key without
// a value is still stored, as 0 or false, since an empty string parses to 0. Cached evaluations
// are not dropped here; read_parameter_file does that once after its last line, so a caller that
// applies single lines has to see to it separately.
void apply_parameter_line(const char* text) {
    char key[256];
    char value[256];
    // The inner call fills key and returns the text after it, from which the outer call takes
    // value.
    next_token(next_token(text, key, sizeof key), value, sizeof value);

    for (const ParamKey& entry : param_keys) {
        // The whole key must match, case included; a prefix such as "razor" finds nothing.
        if (std::strcmp(entry.key, key) != 0) continue;
        switch (entry.type) {
            case PARAM_FLAG: {
                // Only the number 1 means true: "2", "true" and "yes" all give false. The echo
                // below uses words, but the file has to use digits.
                bool flag = parse_integer(value) == 1;
                *static_cast<bool*>(entry.field) = flag;
                std::printf("%s: %s\n", entry.key, flag ? "true" : "false");
                break;
            }
            case PARAM_INT: {
                // Parsing stops at the first non-digit, so "12.9" is stored as 12 and "abc" as 0.
                int v = clamp_int(parse_integer(value));
                *static_cast<int*>(entry.field) = v;
                // This one key has always been echoed without its colon.
                if (entry.field == &params.protected_passed_pawn_bonus_opening)
                    std::printf("%s %d\n", entry.key, v);
                else
                    std::printf("%s: %d\n", entry.key, v);
                break;
            }
            case PARAM_ATOMIC_INT: {
                int v = clamp_int(parse_integer(value));
                // This field is a std::atomic<int>, so a thread may read it during the store and
                // sees either the old or the new value. Relaxed order promises nothing about when
                // other parameters written nearby become visible.
                static_cast<std::atomic<int>*>(entry.field)->store(v, std::memory_order_relaxed);
                std::printf("%s: %d\n", entry.key, v);
                break;
            }
            // The file holds percent while the evaluation divides by 256, as eval_pieces does with
            // piece_mobility_weight. So 100 becomes 256, and 110 becomes 28160 / 100 = 281. The
            // product is formed in 64 bits and clamped afterwards, so a huge percentage cannot
            // overflow on the way.
            case PARAM_WEIGHT: {
                // Percent to the 256-based factor, truncated toward zero.
                int v = clamp_int(parse_integer(value) * 256 / 100);
                *static_cast<int*>(entry.field) = v;
                // Echoes the converted factor, not the percentage read: "material_weight 90"
                // prints 230.
                std::printf("%s: %d\n", entry.key, v);
                break;
            }
            case PARAM_REAL: {
                // The ratios are fractions of a time limit. Beyond a million (or
                // not a number) a value would only print as a line too long for
                // this reader, so the written file would not read back.
                double v = std::strtod(value, nullptr);
                // Written as a negated range test because a NaN fails both comparisons and so
                // lands here too; it is neither above nor below zero and becomes 0. An infinity,
                // or a number too large, becomes the limit of its own sign.
                if (!(v >= -MAX_REAL && v <= MAX_REAL)) v = v > 0 ? MAX_REAL : v < 0 ? -MAX_REAL : 0.0;
                *static_cast<double*>(entry.field) = v;
                // Only the echo is rounded to two decimals: 0.256 prints as 0.26, but the field
                // keeps 0.256.
                std::printf("%s: %.2f\n", entry.key, v);
                break;
            }
        }
        // A key is applied to the first row that carries it, so a second row with the same key
        // would have no effect.
        return;
    }
}

// Reads from the current position to the end and leaves the file open for the caller to close.
// Returns false only on a read error, with no parameter touched. An empty file counts as success.
// If a key occurs twice, the later line wins, because lines are applied in file order.
bool read_parameter_file(std::FILE* file) {
    // Read the whole file first, so that a read error (a directory opened as
    // a file, a failing disk) leaves every value untouched.
    std::string text;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, n);
    // fread returns 0 both at the end of the file and on an error, and text may already hold the
    // part read before the error. This test tells the two apart before any line is applied.
    if (std::ferror(file)) return false;

    // Lines of at most 255 characters; a longer one is taken in pieces, each
    // piece a line of its own.
    size_t pos = 0;
    while (pos < text.size()) {
        char line[256];
        size_t len = 0;
        // Stops at 255 characters, at a newline or at the end of the text, so a last line without
        // a newline is applied as well. A line of 300 characters and its newline comes out as
        // pieces of 255 and 46, and the second is parsed as if it began with a key.
        while (len < 255 && pos < text.size()) {
            char c = text[pos++];
            // The newline stays in the line; next_token treats it as a blank, and likewise a
            // carriage return before it.
            line[len++] = c;
            if (c == '\n') break;
        }
        // len is at most 255 here, so the terminator fits in the last byte.
        line[len] = '\0';
        apply_parameter_line(line);
    }
    // Evaluations cached under the old values would outlive them.
    eval_cache_clear();
    return true;
}

// Checks, opens, announces and applies one file, printing a message on each failure. Returns true
// only if the file was read to its end; on false the parameters are as they were before the call.
bool load_parameter_file(const char* file_name) {
    // Tested before fopen, so that a path of this kind is not opened at all.
    if (path_is_special_file(file_name)) {
        print_unreadable(file_name);
        return false;
    }
    std::FILE* file = std::fopen(file_name, "r");
    if (file == nullptr) {
        // errno is read straight after the failed fopen, before any output that could change it.
        // Only a missing file gets the hints on creating one; for a file that exists but cannot be
        // opened they would mislead.
        if (errno == ENOENT)
            print_not_found(file_name);
        else
            print_unreadable(file_name);
        return false;
    }
    // Probe before announcing the file, so that an unreadable one is not
    // reported as found.
    int first = std::fgetc(file);
    // fgetc returns EOF for an empty file too, so ferror decides. An empty file goes on, is
    // reported as found and loads successfully without changing a value.
    if (first == EOF && std::ferror(file)) {
        std::fclose(file);
        print_unreadable(file_name);
        return false;
    }
    // Puts the probed byte back, or the first key would lose its first letter. One byte of
    // push-back is guaranteed by the C library; for an empty file there is nothing to return.
    if (first != EOF) std::ungetc(first, file);

    // Printed before the read, so that the echo of each parameter appears below this heading.
    std::printf("%s found:\n", file_name);
    bool ok = read_parameter_file(file);
    std::fclose(file);
    // The probe covers only the first byte, so a later read can still fail; then "found" is
    // followed by this message, with no parameter echoed in between.
    if (!ok) print_unreadable(file_name);
    std::fputs("\n", stdout);
    return ok;
}

// Looks for a relative name in the working directory first and beside the program second, so a
// file in the working directory takes precedence. An absolute path is used as given.
bool load_start_parameter_file(const char* file_name) {
    if (path_is_relative(file_name) && !path_exists(file_name)) {
        const std::string folder = program_folder();
        // Joined without a separator, so this relies on program_folder ending its result with one.
        const std::string beside = folder + file_name;
        // With an empty folder, beside would just be file_name again, which is already known not
        // to exist.
        if (!folder.empty() && path_exists(beside.c_str())) return load_parameter_file(beside.c_str());
    }
    // Also reached when neither place has the file; the message then names the file as the caller
    // gave it, not the path beside the program.
    return load_parameter_file(file_name);
}

// Several calls before the next finish_pending_parameter_read still lead to a single read.
void defer_parameter_read() { read_owed = true; }

// Does nothing unless a read is owed. It goes to load_parameter_file directly, so the folder
// beside the program is not searched as it is at start-up.
void finish_pending_parameter_read() {
    if (!read_owed) return;
    // Cleared before the load and whatever its outcome: a failed read is reported but not tried
    // again until the next defer_parameter_read.
    read_owed = false;
    load_parameter_file(PARAMETER_FILE_NAME);
}
