// vormask-tools games FIRST SECOND [options]: N games between two parameter
// files, the engine program playing both sides, and one result line on
// standard output that the game tuner reads back ("result games N wins W
// ..."). A distributor (GNU parallel, a cluster's job system) can run many
// such batches elsewhere; --first picks which games of the pairing a batch
// plays, so that batches of one step never repeat an opening.
#include "tuning/games.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/position.h"
#include "platform/platform.h"
#include "tools.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: vormask-tools games FIRST.cfg SECOND.cfg --openings FILE [--games N] [--first K]\n"
                 "       [--tc BASE+INC | --tc depth=D] [--concurrency C] [--engine PROG] [--hash MB]\n"
                 "       [--pgn FILE]\n");
    return 2;
}

bool read_whole(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    // A parameter file is a few kilobytes; anything huge is a wrong name.
    return text.size() <= (1u << 20);
}

int run_games(int argc, char** argv) {
    std::vector<std::string> files;
    std::string openings_path, pgn_path, tc = "10+0.1";
    std::string engine = program_folder() + "vormask";
    long games = 2, first = 0;
    int concurrency = 1, hash = 16;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        auto number = [&](long lo, long hi, long& v) { return flag_value(argc, argv, i, lo, hi, v); };
        auto text = [&](std::string& v) { return flag_value(argc, argv, i, v); };
        long v = 0;
        bool ok = true;
        if (a == "--games")
            ok = number(1, 1000000, games);
        else if (a == "--first")
            ok = number(0, 1000000000, first);
        else if (a == "--concurrency")
            ok = number(1, 64, v), concurrency = int(v);
        else if (a == "--hash")
            ok = number(1, 1024, v), hash = int(v);
        else if (a == "--openings")
            ok = text(openings_path);
        else if (a == "--tc")
            ok = text(tc);
        else if (a == "--engine")
            ok = text(engine);
        else if (a == "--pgn")
            ok = text(pgn_path);
        else if (!a.empty() && a[0] != '-' && files.size() < 2)
            files.push_back(a);
        else
            ok = false;
        if (!ok) return usage();
    }
    if (files.size() != 2 || openings_path.empty()) return usage();
    MatchSettings settings;
    settings.engine = engine;
    settings.concurrency = concurrency;
    settings.hash_megabytes = hash;
    if (!parse_game_limit(tc, settings.limit)) {
        std::fprintf(stderr, "vormask-tools: --tc %s is neither BASE+INC nor depth=D\n", tc.c_str());
        return 2;
    }
    init_board_tables();
    std::string texts[2];
    for (int f = 0; f < 2; f++)
        if (!read_whole(files[f], texts[f])) {
            std::fprintf(stderr, "vormask-tools: cannot read %s\n", files[f].c_str());
            return 1;
        }
    std::vector<std::string> openings;
    std::string error;
    if (!read_openings(openings_path, openings, error)) {
        std::fprintf(stderr, "vormask-tools: %s\n", error.c_str());
        return 1;
    }
    std::FILE* pgn = nullptr;
    if (!pgn_path.empty() && !(pgn = std::fopen(pgn_path.c_str(), "a"))) {
        std::fprintf(stderr, "vormask-tools: cannot write %s\n", pgn_path.c_str());
        return 1;
    }
    const BatchResult result = play_batch(settings, texts[0], texts[1], openings, first, games, stderr, pgn);
    if (pgn) std::fclose(pgn);
    const EloEstimate elo = elo_estimate(result.wins, result.draws, result.losses);
    std::fprintf(stderr, "%s against %s: +%ld =%ld -%ld, %.1f %%, Elo %+.0f (%+.0f .. %+.0f), %ld faults\n",
                 files[0].c_str(), files[1].c_str(), result.wins, result.draws, result.losses,
                 result.games() ? 100.0 * (result.wins + 0.5 * result.draws) / double(result.games()) : 0.0,
                 elo.elo, elo.low, elo.high, result.faults);
    std::printf("%s\n", format_result_line(result).c_str());
    return 0;
}

const ToolCommand games_command("games",
                                "FIRST.cfg SECOND.cfg --openings FILE [--games N] [--tc T] ...: games "
                                "between two parameter files, one result line",
                                run_games);

}  // namespace
