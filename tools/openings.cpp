// vormask-tools openings OUT --count N [options]: opening positions for the
// game tuner and for verification matches. Each is a random line of
// --plies MIN-MAX moves from the start position, kept when an engine (a
// stronger one: --engine) at --depth scores it within --max-cp of equal
// and when it is in no --exclude file, so that a verification set can be
// kept apart from the positions a tune has played.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/make_move.h"
#include "board/movegen.h"
#include "board/position.h"
#include "platform/platform.h"
#include "tools.h"
#include "tuning/games.h"
#include "tuning/labelled.h"
#include "tuning/uci_engine.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: vormask-tools openings OUT --count N [--plies MIN-MAX] [--seed S] [--engine PROG]\n"
                 "       [--depth D] [--max-cp CP] [--exclude FILE]...\n");
    return 2;
}

// The engine's value of the position, side to move's view; false when it
// gave none.
bool engine_value(UciEngine& engine, const std::string& fen, int depth, int& value) {
    // Tells the engine that the next position belongs to another game, so that it need not carry
    // over what it learnt from the last one.
    engine.send("ucinewgame");
    engine.send("position fen " + fen);
    engine.send("go depth " + std::to_string(depth));
    std::string line;
    bool found = false;
    // Each exact score overwrites the one before, so the value returned is the last one reported
    // ahead of bestmove. If reading fails before that line, the result is false even when a score
    // was seen.
    while (engine.read_line(line, 120000)) {
        if (line.compare(0, 9, "bestmove ") == 0) return found;
        const size_t at = line.find(" score ");
        // Scores marked lowerbound or upperbound are only limits on the value, so those lines are
        // skipped.
        if (at == std::string::npos || line.find("bound") != std::string::npos) continue;
        // The 7 is the length of " score ": from "info depth 12 score cp 34 nodes 900" the words
        // left start with "cp 34".
        std::istringstream words(line.substr(at + 7));
        std::string kind;
        long v = 0;
        if (!(words >> kind >> v)) continue;
        // Centipawns are clamped to +-100000, and a mate score becomes one of those ends. "mate
        // 0", where the side to move is already mated, counts as -100000. As --max-cp goes no
        // higher than 10000, a position with a mate score is not kept.
        value = kind == "cp" ? int(std::max(-100000L, std::min(100000L, v))) : (v > 0 ? 100000 : -100000);
        found = true;
    }
    return false;
}

int run_openings(int argc, char** argv) {
    std::string out, engine_path = "/usr/games/stockfish";
    std::vector<std::string> excludes;
    // A count of 0 means that --count was not given, which the option itself cannot set.
    long count = 0, seed = 1, min_plies = 8, max_plies = 10, depth = 12, max_cp = 80;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        auto number = [&](long lo, long hi, long& v) { return flag_value(argc, argv, i, lo, hi, v); };
        bool ok = true;
        if (a == "--count")
            ok = number(1, 1000000, count);
        else if (a == "--seed")
            ok = number(0, 2000000000, seed);
        else if (a == "--depth")
            ok = number(1, 40, depth);
        else if (a == "--max-cp")
            ok = number(0, 10000, max_cp);
        else if (a == "--engine" && i + 1 < argc)
            engine_path = argv[++i];
        else if (a == "--exclude" && i + 1 < argc)
            excludes.push_back(argv[++i]);
        else if (a == "--plies" && i + 1 < argc) {
            // Both numbers must be there: "8-10" reads two fields, while "8" reads one and is
            // refused.
            const std::string r = argv[++i];
            ok = std::sscanf(r.c_str(), "%ld-%ld", &min_plies, &max_plies) == 2 && min_plies >= 0 &&
                 min_plies <= max_plies && max_plies <= 40;
        } else if (out.empty() && !a.empty() && a[0] != '-')
            out = a;
        else
            ok = false;
        if (!ok) return usage();
    }
    if (out.empty() || count == 0) return usage();
    init_board_tables();

    // Positions are told apart by their board, side, castling and en passant.
    auto board_of = [](const std::string& fen) {
        // Leaves out the two move counters, so one position reached after different numbers of
        // moves counts as the same. Excluded and new positions both pass through here and so
        // compare in one form.
        std::istringstream w(fen);
        std::string f[4];
        w >> f[0] >> f[1] >> f[2] >> f[3];
        return f[0] + " " + f[1] + " " + f[2] + " " + f[3];
    };
    std::set<std::string> seen;
    for (const std::string& path : excludes) {
        std::vector<std::string> fens;
        std::string error;
        // An exclude file that cannot be read ends the run, since going on could let its positions
        // into the new set.
        if (!read_openings(path, fens, error)) {
            std::fprintf(stderr, "vormask-tools: %s\n", error.c_str());
            return 1;
        }
        for (const std::string& f : fens) seen.insert(board_of(f));
    }
    const std::string folder = (std::filesystem::temp_directory_path()).string();
    UciEngine engine;
    if (!engine.start(engine_path, folder) || !engine.send("uci") || !engine.wait_for("uciok", 10000)) {
        std::fprintf(stderr, "vormask-tools: cannot start %s\n", engine_path.c_str());
        return 1;
    }
    // One thread and a fixed hash size remove the usual causes of a fixed-depth search giving
    // different scores from run to run. The isready exchange waits until the options have been
    // taken in.
    engine.send("setoption name Threads value 1");
    engine.send("setoption name Hash value 16");
    engine.send("isready");
    if (!engine.wait_for("readyok", 10000)) return 1;
    // Opened only once the engine answers, so a failed start leaves an existing OUT file as it
    // was.
    std::FILE* file = std::fopen(out.c_str(), "w");
    if (!file) {
        std::fprintf(stderr, "vormask-tools: cannot write %s\n", out.c_str());
        return 1;
    }
    std::fprintf(file,
                 "# %ld openings: random %ld-%ld plies from the start, kept within +-%ld cp at depth %ld "
                 "(seed %ld)\n",
                 count, min_plies, max_plies, max_cp, depth, seed);
    // The same seed gives the same sequence of numbers. They are reduced with % below and not with
    // a library distribution, whose results may differ between standard libraries.
    std::mt19937_64 rng(uint64_t(seed) * 0x9E3779B97F4A7C15ull + 77);
    auto pos = std::make_unique<Position>();
    MoveList list;
    long kept = 0, tried = 0;
    // Bounds the search when few lines pass: a count of 500 gives up after 50000 tries.
    while (kept < count && tried < count * 100) {
        tried++;
        set_position_from_fen(*pos, START_FEN);
        // Both ends are included: 8-10 gives 8 plus a remainder of 0 to 2, and equal ends give a
        // remainder of 0.
        const long plies = min_plies + long(rng() % uint64_t(max_plies - min_plies + 1));
        bool ok = true;
        for (long p = 0; p < plies && ok; p++) {
            gen_legal_moves(list, *pos);
            if (list.count == 0)
                ok = false;
            else {
                // The undo record is dropped because no move is taken back; each try sets the
                // start position anew.
                MoveUndo undo;
                make_move(*pos, list.move[rng() % uint64_t(list.count)], undo);
            }
        }
        if (!ok) continue;
        // The loop tested for legal moves only before each move, so the final position needs its
        // own test: a game cannot start from mate or stalemate.
        gen_legal_moves(list, *pos);
        if (list.count == 0) continue;
        // The full-move number after the random line: 8 and 9 plies both give 5, 10 plies give 6.
        const std::string fen = position_to_fen(*pos, int(plies / 2 + 1));
        // Tested before the engine is asked, so a repeated position does not cost a search.
        if (seen.count(board_of(fen))) continue;
        int value = 0;
        if (!engine_value(engine, fen, int(depth), value)) {
            std::fprintf(stderr, "vormask-tools: %s gave no value\n", engine_path.c_str());
            return 1;
        }
        // The limit is the same on both sides, so it does not matter whose view the value is in.
        if (value > max_cp || value < -max_cp) continue;
        // Only kept positions are remembered; one rejected for its value is searched again if
        // another line reaches it.
        seen.insert(board_of(fen));
        std::fprintf(file, "%s\n", fen.c_str());
        kept++;
    }
    std::fclose(file);
    std::printf("%ld openings written to %s (%ld lines tried)\n", kept, out.c_str(), tried);
    // Falling short of the count is reported as a failure, although the file holds the openings
    // found so far.
    return kept == count ? 0 : 1;
}

const ToolCommand openings_command("openings",
                                   "OUT --count N [--plies MIN-MAX] [--engine PROG] ...: balanced random "
                                   "openings",
                                   run_openings);

}  // namespace
