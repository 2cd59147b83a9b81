// vormask-tools selfplay OUT [options]: games of the engine against itself
// at a fixed depth from random openings, written as labelled positions
// (FEN [result]) and, with --pgn, as PGN. Only quiet positions of the
// middle of a game are kept: no opening moves, no check, an empty
// quiescence line, a game not yet decided and more than four men.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "board/geometry.h"
#include "board/make_move.h"
#include "board/movegen.h"
#include "board/position.h"
#include "eval/evaluate.h"
#include "eval/params.h"
#include "eval/pst.h"
#include "params/reader.h"
#include "search/driver.h"
#include "search/full_search.h"
#include "search/thread.h"
#include "search/threads.h"
#include "search/trans.h"
#include "shell/options.h"
#include "shell/position_command.h"
#include "tools.h"
#include "tuning/games.h"
#include "tuning/labelled.h"

namespace {

// The defaults stand for the flags that are not given; only out has to be named. With 8 random and
// 8 skipped plies the first position that can be kept is at ply 16, White's ninth move.
struct SelfplayOptions {
    std::string out;
    std::string pgn;
    std::string params;
    int games = 100;
    int depth = 7;
    int jobs = 1;
    int random_plies = 8;
    int skip_plies = 8;  // after the random ones: still the opening
    uint64_t seed = 1;
    // Shown in the progress lines only, to tell the output of parallel jobs apart.
    int job_id = 0;
};

// Games are adjudicated as the batch games are (tuning/games.h).
constexpr int DECIDED = ADJUDICATE_DECIDED;
constexpr int MAX_PLIES = ADJUDICATE_MAX_PLIES;
// A random opening further out than this is played again.
constexpr int OPENING_LIMIT = 300;

int usage() {
    std::fprintf(stderr,
                 "usage: vormask-tools selfplay OUT [--games N] [--depth D] [--jobs J] [--seed S]\n"
                 "       [--random-plies R] [--pgn FILE] [--params FILE]\n");
    return 2;
}

// Reads argv[1] onwards, as argv[0] is the command name. A second bare argument, an unknown flag,
// or --pgn or --params as the last word falls through to the refusal at the end of the chain.
bool parse_options(int argc, char** argv, SelfplayOptions& o) {
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        // Holds i by reference: flag_value moves it on to the number, so the loop does not take
        // that number for the output name.
        auto next = [&](long lo, long hi, long& v) { return flag_value(argc, argv, i, lo, hi, v); };
        long v = 0;
        if (a == "--games") {
            if (!next(1, 100000000, v)) return false;
            o.games = int(v);
        } else if (a == "--depth") {
            if (!next(1, MAX_DEPTH, v)) return false;
            o.depth = int(v);
        } else if (a == "--jobs") {
            if (!next(1, 64, v)) return false;
            o.jobs = int(v);
        } else if (a == "--seed") {
            if (!next(0, 2000000000, v)) return false;
            o.seed = uint64_t(v);
        } else if (a == "--random-plies") {
            if (!next(0, 40, v)) return false;
            o.random_plies = int(v);
        } else if (a == "--job") {  // set for the copies started by --jobs
            if (!next(0, 64, v)) return false;
            o.job_id = int(v);
        } else if (a == "--pgn" && i + 1 < argc) {
            o.pgn = argv[++i];
        } else if (a == "--params" && i + 1 < argc) {
            o.params = argv[++i];
        } else if (o.out.empty() && a[0] != '-') {
            o.out = a;
        } else {
            return false;
        }
    }
    return !o.out.empty();
}

// The engine's start-up for one game at a time on one thread.
void init_engine(const SelfplayOptions& o) {
    // Has to come before start_tool_search, which builds the evaluation tables from the parameters
    // in force.
    if (!o.params.empty()) load_parameter_file(o.params.c_str());
    start_tool_search(16, 1);
}

// The engine's move at the depth, and its value (side to move's view).
Move search_move(int depth, int& value) {
    // Every thread's record is reset, not just that of thread 0: quiet() uses record 1 between the
    // searches.
    for (int i = 0; i < MAX_SEARCH_THREADS; i++) search_thread_reset(i);
    search_limits.infinite.store(false);
    // The limits are global and are set again for each move. Depth alone ends the search, so the
    // strength of play does not hang on the speed or load of the machine.
    search_limits.depth_limited = true;
    search_limits.depth_limit = depth;
    search_limits.time_limited = false;
    search_limits.searchmoves_given = false;
    start_search(game_position, 1);
    // Read straight after start_search returns, so that call must have finished the search by
    // then.
    const BestLine& line = search_threads[0].best_lines[0];
    value = line.value;
    return Move(line.move);
}

bool quiet(const Position& pos) {
    if (side_in_check(pos)) return false;
    // Thread 1's records: the search itself runs on thread 0 only.
    static Position copy;
    // The clock and history are changed below on the copy, so the game's own position keeps both.
    // The copy is static and shared by all calls, which allows one call at a time.
    copy = pos;
    // Without the game's history: a repetition or the fifty-move count would
    // end the quiescence search at once and hide a pending capture.
    copy.ply_clock = 0;
    copy.history_size = 0;
    SearchThread& st = search_threads[1];
    // A distant countdown and a cleared abort flag keep anything left from earlier from breaking
    // into this short search.
    st.poll_countdown = 1 << 30;
    st.aborted = false;
    Move pv[MAX_PV];
    // The window spans the whole range of values, so the line belongs to a true value and not to a
    // bound. Any capture that beats standing still appears as its first move.
    quiescence_search(copy, -VALUE_MATE, VALUE_MATE, 0, 0, pv, 1);
    return pv[0] == MOVE_NONE;
}

// san covers the whole game with its random opening, while kept holds only the positions chosen
// for the output. The two therefore differ in length and do not share an index.
struct Game {
    std::vector<std::string> san;
    std::vector<PackedPosition> kept;
    int result = 1;  // White's score in halves
    const char* reason = "";
};

// One game from the start position; false when the random opening went
// wrong (ended the game or left one side far ahead).
bool play_game(const SelfplayOptions& o, std::mt19937_64& rng, Game& game) {
    // The caller passes the same object again, also after a refused opening, so moves and
    // positions of the last attempt must go first.
    game = Game();
    set_position_from_fen(game_position, START_FEN);
    // Entries from the game before would otherwise influence the searches of this one.
    trans_clear();
    // The key of every position since the start, for the repetition test. It is kept apart from
    // the position's own history, which is trimmed in long games.
    std::vector<unsigned long long> keys{game_position.key};
    MoveList list;
    for (int ply = 0; ply < o.random_plies; ply++) {
        gen_legal_moves(list, game_position);
        // Mate or stalemate within the random moves: there is nothing left to search, so the
        // caller tries another opening.
        if (list.count == 0) return false;
        const Move move = list.move[rng() % uint64_t(list.count)];
        // The notation is made before the move, since it depends on the position the move is
        // played from.
        game.san.push_back(move_to_san(game_position, move));
        MoveUndo undo;
        make_move(game_position, move, undo);
        keys.push_back(game_position.key);
    }
    Adjudicator adjudicator;
    // The count goes on from the random plies, so MAX_PLIES limits the length of the whole game.
    for (int ply = o.random_plies;; ply++) {
        Position& pos = game_position;
        gen_legal_moves(list, pos);
        // Tested before the draws below, so a mate given on the hundredth quiet ply still counts
        // as a win.
        if (list.count == 0) {
            const bool mated = side_in_check(pos);
            // The side to move is the one mated: White to move gives 0 halves, Black to move gives
            // 2.
            game.result = mated ? (pos.turn == WHITE ? 0 : 2) : 1;
            game.reason = mated ? "checkmate" : "stalemate";
            break;
        }
        // The clock counts plies, so fifty moves by each side are 100. When several draws hold at
        // once, the reason named is the first in this order.
        if (pos.ply_clock >= 100 || insufficient_material(pos) || threefold_repetition(keys, pos.ply_clock)) {
            game.result = 1;
            game.reason = pos.ply_clock >= 100         ? "fifty moves"
                          : insufficient_material(pos) ? "insufficient material"
                                                       : "threefold repetition";
            break;
        }
        if (ply >= MAX_PLIES) {
            game.result = 1;
            game.reason = "move limit";
            break;
        }
        int value = 0;
        const Move move = search_move(o.depth, value);
        if (move == MOVE_NONE) return false;
        // From here on values are White's: 120 with Black to move becomes -120. The opening limit,
        // the DECIDED test and the adjudicator all use this sign.
        const int white = pos.turn == WHITE ? value : -value;
        // Only the first search judges the opening. Nothing has been kept yet, so the attempt can
        // be dropped whole.
        if (ply == o.random_plies && (white > OPENING_LIMIT || white < -OPENING_LIMIT)) return false;

        // The cheap tests stand first and quiet(), which runs a search, last. The position is
        // stored as it was before the move, with half a point as a placeholder until the result is
        // known.
        if (ply >= o.random_plies + o.skip_plies && white < DECIDED && white > -DECIDED &&
            pos.man_count > 4 && quiet(pos))
            game.kept.push_back(pack_position(pos, SCORE_ONE / 2));

        // Adjudication: both sides (the same engine) see the same thing.
        const Adjudicator::Verdict verdict = adjudicator.after_move(ply, white);

        game.san.push_back(move_to_san(pos, move));
        MoveUndo undo;
        make_move(pos, move, undo);
        keys.push_back(pos.key);
        // Only the position's own history is cut; keys still has the full list for the repetition
        // test.
        if (pos.history_size > GAME_HISTORY_LIMIT) trim_key_history(pos, 256);

        // The verdict is acted on after the move has been made and noted, so the move that settled
        // the game is in the record too.
        if (verdict == Adjudicator::WHITE_WINS || verdict == Adjudicator::BLACK_WINS) {
            game.result = verdict == Adjudicator::WHITE_WINS ? 2 : 0;
            game.reason = "adjudicated win";
            break;
        }
        if (verdict == Adjudicator::DRAW) {
            game.result = 1;
            game.reason = "adjudicated draw";
            break;
        }
    }
    // Every kept position gets the final result in place of the placeholder: 2 halves become
    // SCORE_ONE, 1 becomes half of it and 0 stays 0.
    for (PackedPosition& p : game.kept) p.result = uint8_t(game.result * SCORE_ONE / 2);
    return true;
}

const char* result_text(int halves) { return halves == 2 ? "1-0" : halves == 0 ? "0-1" : "1/2-1/2"; }

// Writes the headers, then the moves in lines of at most 79 characters, broken only between words.
void write_pgn(std::FILE* file, const Game& game, int round, const SelfplayOptions& o) {
    std::fprintf(file,
                 "[Event \"selfplay depth %d\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"%d\"]\n"
                 "[White \"Vormask\"]\n[Black \"Vormask\"]\n[Result \"%s\"]\n\n",
                 o.depth, round, result_text(game.result));
    std::string line;
    for (size_t i = 0; i < game.san.size(); i++) {
        // Games begin with White to move, so even indices are White's moves and carry the number:
        // index 4 is the move written after "3.".
        std::string word = i % 2 == 0 ? std::to_string(i / 2 + 1) + ". " + game.san[i] : game.san[i];
        // The 1 is for the space between: 74 characters and a word of 4 make 79 and still fit, a
        // word of 5 starts a new line.
        if (line.size() + word.size() + 1 > 79) {
            std::fprintf(file, "%s\n", line.c_str());
            line.clear();
        }
        line += line.empty() ? word : " " + word;
    }
    // The reason goes in braces, as a PGN comment, before the result, which has to end the game.
    // Both are wrapped as one piece.
    std::string end = std::string("{") + game.reason + "} " + result_text(game.result);
    if (line.size() + end.size() + 1 > 79) {
        std::fprintf(file, "%s\n", line.c_str());
        line.clear();
    }
    line += line.empty() ? end : " " + end;
    std::fprintf(file, "%s\n\n", line.c_str());
}

int play_games(const SelfplayOptions& o) {
    init_engine(o);
    std::FILE* out = std::fopen(o.out.c_str(), "w");
    std::FILE* pgn = o.pgn.empty() ? nullptr : std::fopen(o.pgn.c_str(), "w");
    if (!out || (!o.pgn.empty() && !pgn)) {
        std::fprintf(stderr, "vormask-tools: cannot write %s\n", !out ? o.out.c_str() : o.pgn.c_str());
        return 1;
    }
    // The multiplication spreads neighbouring seeds far apart, which matters because parallel jobs
    // get seeds that differ by one.
    std::mt19937_64 rng(o.seed * 0x9E3779B97F4A7C15ull + 12345);
    long positions = 0;
    int score[3] = {0, 0, 0};
    Game game;
    // g moves on only after a finished game. A refused opening is tried again with the generator
    // further along, so --games counts the games written.
    for (int g = 1; g <= o.games;) {
        if (!play_game(o, rng, game)) continue;
        static Position pos;
        set_position_from_fen(pos, START_FEN);
        for (const PackedPosition& p : game.kept) {
            unpack_position(p, pos);
            // The label is the result from White's side, whoever is to move in the position.
            std::fprintf(out, "%s [%s]\n", position_to_fen(pos, 1).c_str(),
                         p.result == SCORE_ONE       ? "1.0"
                         : p.result == SCORE_ONE / 2 ? "0.5"
                                                     : "0.0");
        }
        if (pgn) write_pgn(pgn, game, g, o);
        positions += long(game.kept.size());
        score[game.result]++;
        std::printf("job %d game %d: %s (%s), %zu plies, %zu positions kept, total %ld\n", o.job_id, g,
                    result_text(game.result), game.reason, game.san.size(), game.kept.size(), positions);
        // Flushed after each game so that progress shows at once, also through a pipe.
        std::fflush(stdout);
        g++;
    }
    std::fclose(out);
    if (pgn) std::fclose(pgn);
    std::printf("job %d: %d games (+%d =%d -%d for White), %ld positions\n", o.job_id, o.games, score[2],
                score[1], score[0], positions);
    return 0;
}

// Copies the bytes unchanged and then deletes the source. When the source cannot be opened,
// nothing is written and the result is false.
bool append_file(std::FILE* to, const std::string& from) {
    std::FILE* in = std::fopen(from.c_str(), "rb");
    if (!in) return false;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) std::fwrite(buffer, 1, n, to);
    std::fclose(in);
    std::remove(from.c_str());
    return true;
}

// Keeps a path with spaces together as one argument of the command line.
std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// Several games at once: one copy of this program per job (the search runs
// on global state), each with its own seed and files, joined at the end.
int run_jobs(const SelfplayOptions& o) {
    std::vector<std::thread> pool;
    // Sized before any thread starts and never resized, so each thread can write its own element
    // without a lock. A job that gets no games keeps 0.
    std::vector<int> status(o.jobs, 0);
    for (int j = 0; j < o.jobs; j++) {
        // The remainder goes to the first jobs: 10 games in 4 jobs are 3, 3, 2 and 2.
        const int games = o.games / o.jobs + (j < o.games % o.jobs ? 1 : 0);
        if (games == 0) continue;
        // The copy gets no --jobs, so it plays its games itself and starts no further copies. Seed
        // 1 gives job 2 the seed 1002.
        std::string command = quoted(tools_program_path) + " selfplay " +
                              quoted(o.out + ".job" + std::to_string(j)) + " --games " +
                              std::to_string(games) + " --depth " + std::to_string(o.depth) + " --seed " +
                              std::to_string(o.seed * 1000 + uint64_t(j)) + " --random-plies " +
                              std::to_string(o.random_plies) + " --job " + std::to_string(j);
        if (!o.pgn.empty()) command += " --pgn " + quoted(o.pgn + ".job" + std::to_string(j));
        if (!o.params.empty()) command += " --params " + quoted(o.params);
#ifdef _WIN32
        // cmd takes away the outer pair of quotes of a line that starts with one.
        command = "\"" + command + "\"";
#endif
        // command and j are copied because the loop moves on while the thread runs; status is
        // shared and outlives the threads, which are joined below.
        pool.emplace_back([command, j, &status] { status[j] = std::system(command.c_str()); });
    }
    for (std::thread& t : pool) t.join();
    // Opened in binary mode so that the parts go in byte for byte, without a second translation of
    // line ends on Windows.
    std::FILE* out = std::fopen(o.out.c_str(), "wb");
    std::FILE* pgn = o.pgn.empty() ? nullptr : std::fopen(o.pgn.c_str(), "wb");
    if (!out || (!o.pgn.empty() && !pgn)) {
        std::fprintf(stderr, "vormask-tools: cannot write %s\n", o.out.c_str());
        return 1;
    }
    int failed = 0;
    // Parts are joined in job order, not in the order the jobs finished. What a failed job managed
    // to write is taken in too.
    for (int j = 0; j < o.jobs; j++) {
        if (status[j] != 0) failed++;
        append_file(out, o.out + ".job" + std::to_string(j));
        if (pgn) append_file(pgn, o.pgn + ".job" + std::to_string(j));
    }
    std::fclose(out);
    if (pgn) std::fclose(pgn);
    if (failed) std::fprintf(stderr, "vormask-tools: %d of %d jobs failed\n", failed, o.jobs);
    return failed ? 1 : 0;
}

int run_selfplay(int argc, char** argv) {
    SelfplayOptions o;
    if (!parse_options(argc, argv, o)) return usage();
    // A single job runs in this process; only several need copies of the program.
    return o.jobs > 1 ? run_jobs(o) : play_games(o);
}

const ToolCommand selfplay_command("selfplay",
                                   "OUT [--games N] [--depth D] [--jobs J] ...: labelled positions from "
                                   "games against itself",
                                   run_selfplay);

}  // namespace
