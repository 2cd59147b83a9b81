/*
 * Plays chess games between two engine processes that differ in the text of their vormask.cfg, and
 * turns the outcomes into counts, a one-line summary and an Elo estimate. play_batch starts worker
 * threads that draw game numbers from a shared counter; a worker owns two Side objects and lets
 * play_one referee. play_one keeps the real board itself and uses the engines as sources of move
 * text and a score. Scores are stored by game index, so totals and opening pairs are counted after
 * the threads have joined, whatever order the games finished in.
 */
#include "tuning/games.h"

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "board/make_move.h"
#include "board/movegen.h"
#include "board/position.h"
#include "tuning/labelled.h"
#include "tuning/uci_engine.h"

namespace {

constexpr int MATE_SCORE = 30000;
constexpr long MAX_COUNT = 1000000000;

// A folder of its own for one engine, removed with the object.
class EngineFolder {
   public:
    // path stays empty when no folder could be made, and on Windows, where none is tried;
    // start_side takes the empty path as a failed start. mkdtemp fills in the X characters in name
    // itself, so path is copied after the call.
    EngineFolder() {
        std::string name = (std::filesystem::temp_directory_path() / "vormask-games-XXXXXX").string();
#ifndef _WIN32
        if (mkdtemp(&name[0])) path = name;
#endif
    }
    ~EngineFolder() {
        if (path.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

// One player of a worker thread. cfg points at text owned by the caller of play_batch, which must
// outlive the games. ready means that the engine's last isready was answered in time and no fault
// has stopped it since.
struct Side {
    UciEngine engine;
    EngineFolder folder;
    const std::string* cfg = nullptr;
    bool ready = false;
};

bool start_side(Side& side, const MatchSettings& s) {
    side.ready = false;
    if (side.folder.path.empty()) return false;
    {
        // The inner block closes the stream before the engine starts, so the file is written out
        // by the time the program can read it.
        std::ofstream out(side.folder.path + "/vormask.cfg", std::ios::binary);
        out << *side.cfg;
        if (!out) return false;
    }
    if (!side.engine.start(s.engine, side.folder.path)) return false;
    side.engine.send("uci");
    if (!side.engine.wait_for("uciok", 10000)) return false;
    for (const char* option : {"setoption name OwnBook value false", "setoption name Bitbases value false",
                               "setoption name Ponder value false", "setoption name Max Threads value 1",
                               "setoption name Dynamic Hash value false"})
        side.engine.send(option);
    side.engine.send("setoption name Hash value " + std::to_string(s.hash_megabytes));
    // UCI engines answer isready once they have handled the commands before it, so readyok means
    // that the options are in place.
    side.engine.send("isready");
    side.ready = side.engine.wait_for("readyok", 10000);
    return side.ready;
}

struct GameRecord {
    int white_score = 1;  // halves, White's view
    const char* reason = "";
    bool fault = false;
    std::vector<std::string> san;
};

// The mover's search: its move text and value (mover's view). False when the
// engine failed to answer in time or died.
bool ask_move(Side& side, const std::string& position, const std::string& go, int timeout_ms,
              std::string& move, int& value) {
    if (!side.engine.send(position) || !side.engine.send(go)) return false;
    // One deadline covers the whole search and the wait for the next line shrinks towards it, so a
    // steady stream of info lines cannot stretch the time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::string line;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !side.engine.read_line(line, int(left.count()))) return false;
        if (line.compare(0, 9, "bestmove ") == 0) {
            std::istringstream words(line.substr(9));
            words >> move;
            return !move.empty();
        }
        if (line.compare(0, 5, "info ") != 0) continue;
        // The last score before bestmove stands, as a later one overwrites value. Without a score
        // line the caller's 0 remains, which adjudication takes as a level position. The 7 skipped
        // characters are " score " itself.
        const size_t at = line.find(" score ");
        if (at == std::string::npos) continue;
        std::istringstream words(line.substr(at + 7));
        std::string kind;
        long v = 0;
        if (!(words >> kind >> v)) continue;
        // The clamp is done in long before narrowing to int: "cp 45000" becomes 30000. Of a mate
        // just the sign is kept: "mate 4" gives 30000, "mate -2" gives -30000, and so does "mate
        // 0", where the mover is already mated.
        if (kind == "cp")
            value = int(std::max(-long(MATE_SCORE), std::min(long(MATE_SCORE), v)));
        else if (kind == "mate")
            value = v > 0 ? MATE_SCORE : -MATE_SCORE;
    }
}

// Referees one game. The default score of 1 is a draw, so the drawn endings below set just a
// reason; a bad opening also counts as a draw, with no moves.
void play_one(const MatchSettings& s, Side* white, Side* black, const std::string& fen, GameRecord& game) {
    game = GameRecord();
    auto pos = std::make_unique<Position>();
    if (set_position_from_fen(*pos, fen.c_str()) != nullptr) {
        game.reason = "bad opening";
        return;
    }
    // A failed start is not punished here: the side stays not ready and loses with "engine failed"
    // when its turn comes, so an opening that is already over still ends by the rules. Engines
    // kept from the last game are only told that a new one begins.
    for (Side* side : {white, black}) {
        if (!side->ready && !start_side(*side, s)) continue;
        side->engine.send("ucinewgame");
        side->engine.send("isready");
        side->ready = side->engine.wait_for("readyok", 10000);
    }
    std::vector<unsigned long long> keys{pos->key};
    std::string moves;
    double clock[2] = {s.limit.base * 1000, s.limit.base * 1000};  // ms, White then Black
    Adjudicator adjudicator;
    MoveList legal;
    for (int ply = 0;; ply++) {
        gen_legal_moves(legal, *pos);
        // This test comes before the draw rules, so mate delivered on the hundredth quiet ply is a
        // win and not "fifty moves". The side to move is the one mated: White to move gives White
        // 0.
        if (legal.count == 0) {
            const bool mated = side_in_check(*pos);
            game.white_score = mated ? (pos->turn == WHITE ? 0 : 2) : 1;
            game.reason = mated ? "checkmate" : "stalemate";
            return;
        }
        if (pos->ply_clock >= 100 || insufficient_material(*pos) ||
            threefold_repetition(keys, pos->ply_clock)) {
            game.reason = pos->ply_clock >= 100         ? "fifty moves"
                          : insufficient_material(*pos) ? "insufficient material"
                                                        : "threefold repetition";
            return;
        }
        if (ply >= ADJUDICATE_MAX_PLIES) {
            game.reason = "move limit";
            return;
        }
        const int us = pos->turn == WHITE ? 0 : 1;
        Side* mover = us == 0 ? white : black;
        auto lose = [&](const char* why) {
            game.white_score = us == 0 ? 0 : 2;
            game.reason = why;
            game.fault = true;
            mover->engine.stop();  // started again for the next game
            mover->ready = false;
        };
        if (!mover->ready) return lose("engine failed");
        char go[160];
        int timeout_ms = 60000;
        if (s.limit.depth > 0) {
            std::snprintf(go, sizeof go, "go depth %d", s.limit.depth);
        } else {
            std::snprintf(go, sizeof go, "go wtime %.0f btime %.0f winc %.0f binc %.0f",
                          std::max(0.0, clock[0]), std::max(0.0, clock[1]), s.limit.increment * 1000,
                          s.limit.increment * 1000);
            // The wait runs 2000 ms past clock and margin, so an answer that is merely late still
            // arrives and is judged a time forfeit. With 1500 ms left and a margin of 100 the wait
            // is 3600 ms.
            timeout_ms = int(std::max(0.0, clock[us])) + s.time_margin_ms + 2000;
        }
        std::string text;
        int value = 0;
        const auto sent = std::chrono::steady_clock::now();
        if (!ask_move(*mover, "position fen " + fen + (moves.empty() ? "" : " moves" + moves), go, timeout_ms,
                      text, value))
            return lose("no answer");
        const double used =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count();
        if (s.limit.depth == 0) {
            // The increment comes after the check, so it cannot rescue an overdrawn clock. With
            // 500 ms left, a margin of 100 and an increment of 100, using 560 gives -60, which
            // passes and goes on at 40; using 620 gives -120 and loses.
            clock[us] -= used;
            if (clock[us] < -s.time_margin_ms) return lose("time forfeit");
            clock[us] += s.limit.increment * 1000;
        }
        Move move = MOVE_NONE;
        // The reply is matched by text against the legal moves generated at the top of this round,
        // so a null move or a move from another position ends as "illegal move" and does not reach
        // make_move.
        for (int i = 0; i < legal.count && move == MOVE_NONE; i++) {
            char buffer[8];
            move_to_text(legal.move[i], buffer, sizeof buffer);
            if (text == buffer) move = legal.move[i];
        }
        if (move == MOVE_NONE) return lose("illegal move");

        const int white_value = us == 0 ? value : -value;
        game.san.push_back(move_to_san(*pos, move));
        MoveUndo undo;
        make_move(*pos, move, undo);
        keys.push_back(pos->key);
        // threefold_repetition reads keys, the game's own full list, so trimming the position's
        // history leaves that test unchanged.
        if (pos->history_size > GAME_HISTORY_LIMIT) trim_key_history(*pos, 256);
        moves += " " + text;

        const Adjudicator::Verdict verdict = adjudicator.after_move(ply, white_value);
        if (verdict == Adjudicator::WHITE_WINS || verdict == Adjudicator::BLACK_WINS) {
            game.white_score = verdict == Adjudicator::WHITE_WINS ? 2 : 0;
            game.reason = "adjudicated win";
            return;
        }
        if (verdict == Adjudicator::DRAW) {
            game.reason = "adjudicated draw";
            return;
        }
    }
}

void write_pgn(std::FILE* pgn, const GameRecord& game, long number, bool first_white,
               const std::string& fen) {
    const char* result = game.white_score == 2 ? "1-0" : game.white_score == 0 ? "0-1" : "1/2-1/2";
    std::fprintf(pgn,
                 "[Event \"vormask-tools games\"]\n[Round \"%ld\"]\n[White \"%s\"]\n[Black \"%s\"]\n"
                 "[Result \"%s\"]\n[FEN \"%s\"]\n[SetUp \"1\"]\n[Termination \"%s\"]\n\n",
                 number + 1, first_white ? "first" : "second", first_white ? "second" : "first", result,
                 fen.c_str(), game.reason);
    // Move numbers from the opening's own counter.
    const bool black_first = fen.find(" b ") != std::string::npos;
    std::string line;
    for (size_t i = 0; i < game.san.size(); i++) {
        std::string word;
        // The shift keeps even numbers with White when Black opens: the text then starts "1... e5"
        // and goes on "2. Nf3". Number and move form one word, so a line break cannot part them.
        const size_t ply = i + (black_first ? 1 : 0);
        if (ply % 2 == 0) word = std::to_string(ply / 2 + 1) + ". ";
        if (i == 0 && black_first) word = "1... ";
        word += game.san[i];
        if (line.size() + word.size() + 1 > 79) {
            std::fprintf(pgn, "%s\n", line.c_str());
            line.clear();
        }
        line += line.empty() ? word : " " + word;
    }
    if (line.size() + std::strlen(result) + 1 > 79) {
        std::fprintf(pgn, "%s\n", line.c_str());
        line.clear();
    }
    line += line.empty() ? result : std::string(" ") + result;
    std::fprintf(pgn, "%s\n\n", line.c_str());
    std::fflush(pgn);
}

// Reads a name and its number, as in "wins 12". Ten digits can exceed a 32-bit long, but strtol
// then returns the largest long, which is still above MAX_COUNT and is refused. value may be
// changed even when the result is false.
bool read_count(std::istringstream& words, const char* name, long& value) {
    std::string word;
    if (!(words >> word) || word != name) return false;
    std::string number;
    if (!(words >> number) || number.empty() || number.size() > 10) return false;
    for (char ch : number)
        if (ch < '0' || ch > '9') return false;
    value = std::strtol(number.c_str(), nullptr, 10);
    return value <= MAX_COUNT;
}

// Elo difference for a score: 0.5 gives 0 and 0.75 about 191. The ends are handled first because 0
// would divide by zero, 1 would take the logarithm of zero, and the interval of elo_estimate can
// reach beyond both.
double elo_of(double score) {
    if (score <= 0) return -999;
    if (score >= 1) return 999;
    return std::max(-999.0, std::min(999.0, -400.0 * std::log10(1.0 / score - 1.0)));
}

}  // namespace

bool insufficient_material(const Position& pos) {
    for (int k : {KIND_WHITE_PAWN, KIND_BLACK_PAWN, KIND_WHITE_ROOK, KIND_BLACK_ROOK, KIND_WHITE_QUEEN,
                  KIND_BLACK_QUEEN})
        if (pos.kind_count[k]) return false;
    return pos.man_count <= 3;
}

bool threefold_repetition(const std::vector<unsigned long long>& keys, int ply_clock) {
    const int n = int(keys.size()) - 1;
    int seen = 0;
    // Steps of 2 compare positions with the same side to move. Both bounds are needed: ply_clock
    // stops at the last irreversible move, and n keeps the index inside the list when the clock is
    // larger than the number of stored plies. Knights that go out and back twice match at back 4
    // and 8, so seen is 2.
    for (int back = 2; back <= ply_clock && back <= n; back += 2)
        if (keys[n - back] == keys[n]) seen++;
    return seen >= 2;
}

// Must be called once per move, in order, since the runs count consecutive calls. A decided run
// restarts at 1 when the favoured side flips and drops to 0 when the value falls inside the
// limits: seven plies at 1200 and then -1100 leave it at 1. The earliest drawish verdict comes at
// ply 139, the twentieth ply from 120 on.
Adjudicator::Verdict Adjudicator::after_move(int ply, int white_value) {
    const int sign = white_value >= ADJUDICATE_DECIDED ? 1 : white_value <= -ADJUDICATE_DECIDED ? -1 : 0;
    decided_run = sign != 0 && sign == last_sign ? decided_run + 1 : sign != 0 ? 1 : 0;
    last_sign = sign;
    drawish_run = ply >= ADJUDICATE_DRAWISH_AFTER && white_value <= ADJUDICATE_DRAWISH &&
                          white_value >= -ADJUDICATE_DRAWISH
                      ? drawish_run + 1
                      : 0;
    if (decided_run >= ADJUDICATE_DECIDED_PLIES) return sign > 0 ? WHITE_WINS : BLACK_WINS;
    if (drawish_run >= ADJUDICATE_DRAWISH_PLIES) return DRAW;
    return NONE;
}

bool parse_game_limit(const std::string& text, GameLimit& limit) {
    GameLimit l;
    if (text.compare(0, 6, "depth=") == 0) {
        const std::string d = text.substr(6);
        if (d.empty() || d.size() > 2 || d.find_first_not_of("0123456789") != std::string::npos) return false;
        l.depth = std::atoi(d.c_str());
        if (l.depth < 1 || l.depth > 64) return false;
        limit = l;
        return true;
    }
    const size_t plus = text.find('+');
    if (plus == std::string::npos || plus == 0 || plus + 1 >= text.size()) return false;
    // Digits and dots alone keep out signs, exponents and words such as inf that strtod would
    // take. The end pointer then refuses "1.2.3", and "1+2+3" fails because its second part still
    // holds a plus.
    auto number = [](const std::string& s, double& v) {
        if (s.find_first_not_of("0123456789.") != std::string::npos) return false;
        char* end = nullptr;
        v = std::strtod(s.c_str(), &end);
        return end != s.c_str() && *end == '\0' && v >= 0 && v <= 100000;
    };
    if (!number(text.substr(0, plus), l.base) || !number(text.substr(plus + 1), l.increment)) return false;
    if (l.base <= 0 && l.increment <= 0) return false;
    limit = l;
    return true;
}

std::string game_limit_text(const GameLimit& limit) {
    if (limit.depth > 0) return "depth=" + std::to_string(limit.depth);
    char text[64];
    std::snprintf(text, sizeof text, "%g+%g", limit.base, limit.increment);
    return text;
}

void BatchResult::add(const BatchResult& o) {
    wins += o.wins, draws += o.draws, losses += o.losses, faults += o.faults;
    for (int i = 0; i < 5; i++) pairs[i] += o.pairs[i];
}

std::string format_result_line(const BatchResult& r) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "result games %ld wins %ld draws %ld losses %ld pairs %ld %ld %ld %ld %ld faults %ld",
                  r.games(), r.wins, r.draws, r.losses, r.pairs[0], r.pairs[1], r.pairs[2], r.pairs[3],
                  r.pairs[4], r.faults);
    return line;
}

// Fills a local result and copies it at the end, so out is untouched when the line is refused.
bool parse_result_line(const std::string& line, BatchResult& out) {
    std::istringstream words(line);
    std::string word;
    if (!(words >> word) || word != "result") return false;
    BatchResult r;
    long games = 0;
    if (!read_count(words, "games", games) || !read_count(words, "wins", r.wins) ||
        !read_count(words, "draws", r.draws) || !read_count(words, "losses", r.losses))
        return false;
    if (!(words >> word) || word != "pairs") return false;
    for (long& p : r.pairs) {
        std::istringstream one;
        std::string number;
        if (!(words >> number) || number.empty() || number.size() > 10 ||
            number.find_first_not_of("0123456789") != std::string::npos)
            return false;
        p = std::strtol(number.c_str(), nullptr, 10);
        if (p > MAX_COUNT) return false;
    }
    if (!read_count(words, "faults", r.faults) || (words >> word)) return false;
    // The counts must describe the same games.
    if (r.games() != games || r.faults > games) return false;
    long paired = 0, paired_points = 0;
    for (int i = 0; i < 5; i++) paired += r.pairs[i], paired_points += i * r.pairs[i];
    if (2 * paired > games) return false;
    // The unpaired game (at most one, an odd batch) adds 0 to 2 halves.
    const long points = 2 * r.wins + r.draws;
    // Compares the two sets of counts in half points. One win, one draw, one loss and one pair
    // worth 2 give points 3 and single 1; 3 lies between 2 and 4 and passes. Two wins and a draw
    // would give 5 and fail.
    const long single = games - 2 * paired;
    if (single > 1 || points < paired_points || points > paired_points + 2 * single) return false;
    out = r;
    return true;
}

// Uses a normal approximation: 60 wins, 20 draws and 20 losses give s 0.7, var 0.16 and se 0.04,
// so the score interval is 0.6216 to 0.7784 and the Elo about 147. With wins alone var is 0 and
// all three values become 999.
EloEstimate elo_estimate(long wins, long draws, long losses) {
    const double n = double(wins + draws + losses);
    if (n <= 0) return {0, -999, 999};
    const double s = (wins + 0.5 * draws) / n;
    const double var = (wins * (1 - s) * (1 - s) + draws * (0.5 - s) * (0.5 - s) + losses * s * s) / n;
    const double se = std::sqrt(var / n);
    return {elo_of(s), elo_of(s - 1.96 * se), elo_of(s + 1.96 * se)};
}

bool read_openings(const std::string& path, std::vector<std::string>& fens, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    fens.clear();
    auto pos = std::make_unique<Position>();
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        number++;
        if (line.size() > 4096) {
            error = path + ":" + std::to_string(number) + ": line too long";
            return false;
        }
        // Without this, a blank line with a Windows line end would hold a lone carriage return,
        // which the test below does not skip, and the file would be refused.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream words(line.substr(first));
        std::string field[6];
        int n = 0;
        while (n < 6 && words >> field[n]) n++;
        if (n < 4) {
            error = path + ":" + std::to_string(number) + ": no position";
            return false;
        }
        // EPD: four fields, then opcodes; FEN: six.
        const bool counters = n == 6 && field[4].find_first_not_of("0123456789") == std::string::npos &&
                              field[5].find_first_not_of("0123456789") == std::string::npos;
        // Fields five and six are kept if both are plain numbers. An EPD ending in "bm Nf3;" also
        // has six words, but gets 0 1 instead.
        std::string fen = field[0] + " " + field[1] + " " + field[2] + " " + field[3] +
                          (counters ? " " + field[4] + " " + field[5] : " 0 1");
        if (set_position_from_fen(*pos, fen.c_str()) != nullptr) {
            error = path + ":" + std::to_string(number) + ": not a playable position";
            return false;
        }
        fens.push_back(fen);
    }
    if (fens.empty()) {
        error = path + " holds no position";
        return false;
    }
    return true;
}

BatchResult play_batch(const MatchSettings& s, const std::string& first_file, const std::string& second_file,
                       const std::vector<std::string>& openings, long first_game, long games, std::FILE* log,
                       std::FILE* pgn) {
    std::vector<int> first_scores(size_t(std::max(0L, games)), -1);
    // Workers write neighbouring elements without a lock. That works for vector<char>;
    // vector<bool> may pack several flags into one byte, and such writes would clash.
    std::vector<char> faults(first_scores.size(), 0);
    std::atomic<long> next{0};
    std::mutex output;
    auto worker = [&] {
        Side first, second;
        first.cfg = &first_file;
        second.cfg = &second_file;
        GameRecord game;
        for (long g; (g = next++) < games;) {
            const long number = first_game + g;
            // openings must not be empty, as its size is the divisor. Games 6 and 7 both give
            // number / 2 = 3, the same opening with colours swapped; with three openings that is
            // index 0.
            const std::string& fen = openings[size_t(number / 2 % long(openings.size()))];
            const bool first_white = number % 2 == 0;
            play_one(s, first_white ? &first : &second, first_white ? &second : &first, fen, game);
            const int score = first_white ? game.white_score : 2 - game.white_score;
            first_scores[size_t(g)] = score;
            faults[size_t(g)] = game.fault;
            std::lock_guard<std::mutex> lock(output);
            if (log)
                std::fprintf(log, "game %ld: %s, %s (%zu plies)\n", number + 1,
                             score == 2   ? "first wins"
                             : score == 0 ? "second wins"
                                          : "draw",
                             game.reason, game.san.size()),
                    std::fflush(log);
            if (pgn) write_pgn(pgn, game, number, first_white, fen);
        }
    };
    std::vector<std::thread> pool;
    const int threads = int(std::max(1L, std::min<long>(s.concurrency, games)));
    for (int t = 0; t < threads; t++) pool.emplace_back(worker);
    for (std::thread& t : pool) t.join();

    BatchResult r;
    for (size_t g = 0; g < first_scores.size(); g++) {
        const int score = first_scores[g];
        (score == 2 ? r.wins : score == 1 ? r.draws : r.losses)++;
        r.faults += faults[g];
        // Two games of one opening: an even global number and the next one.
        const long number = first_game + long(g);
        // g > 0 leaves out an odd first game, whose partner is not in this batch. Scores of 2 and
        // 1 on one opening count in pairs[3].
        if (number % 2 == 1 && g > 0) r.pairs[first_scores[g - 1] + score]++;
    }
    return r;
}
