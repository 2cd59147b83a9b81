#pragma once
// Games between two parameter files, each side the engine program run as a
// child process in a folder of its own that holds its vormask.cfg. Each
// opening is played twice, each file once with White. Shared by the batch
// command ("games"), the game tuner and their tests.
#include <cstdio>
#include <string>
#include <vector>

// Adjudication, the same as selfplay's: a win once both sides' values have
// been at least DECIDED for White (or Black) for DECIDED_PLIES plies in a
// row; a draw once they stayed within DRAWISH of 0 for DRAWISH_PLIES plies
// after ply DRAWISH_AFTER; a draw at MAX_PLIES.
constexpr int ADJUDICATE_DECIDED = 1000;
constexpr int ADJUDICATE_DECIDED_PLIES = 8;
constexpr int ADJUDICATE_DRAWISH = 8;
constexpr int ADJUDICATE_DRAWISH_PLIES = 20;
constexpr int ADJUDICATE_DRAWISH_AFTER = 120;
constexpr int ADJUDICATE_MAX_PLIES = 600;

// A clock "BASE+INC" in seconds, or a fixed depth (then the clock is unused).
struct GameLimit {
    double base = 0;
    double increment = 0;
    int depth = 0;
};
// "10+0.1", "2+0.02", "depth=5"; false on anything else.
bool parse_game_limit(const std::string& text, GameLimit& limit);
std::string game_limit_text(const GameLimit& limit);

struct MatchSettings {
    std::string engine;  // the engine program
    GameLimit limit;
    int hash_megabytes = 16;
    int time_margin_ms = 100;  // overdraw of the clock that still counts
    int concurrency = 1;       // games at once
};

// Results of a batch, from the first file's view. pairs[n] counts the
// openings (two games each) on which it scored n half points.
struct BatchResult {
    long wins = 0, draws = 0, losses = 0;
    long pairs[5] = {0, 0, 0, 0, 0};
    long faults = 0;  // games lost on time, by a bad move or a dead engine
    long games() const { return wins + draws + losses; }
    void add(const BatchResult& other);
};

// The one line the batch command prints and the tuner reads back:
// "result games N wins W draws D losses L pairs P0 P1 P2 P3 P4 faults F".
std::string format_result_line(const BatchResult& result);
// Reads such a line; false unless it has that form with counts that agree
// (W + D + L games, pairs of two games each that add up to the wins and
// losses, every number from 0 to 10^9).
bool parse_result_line(const std::string& line, BatchResult& result);

// Elo of a score with its 95 % interval (from the per-game variance), for
// progress lines. Infinite ends are clamped to +-999.
struct EloEstimate {
    double elo, low, high;
};
EloEstimate elo_estimate(long wins, long draws, long losses);

// Opening positions: one FEN (six fields) or EPD (four fields, opcodes
// ignored) a line; '#' lines and empty ones are skipped. False with a
// message when the file cannot be read, a line is no playable position, or
// there is none.
bool read_openings(const std::string& path, std::vector<std::string>& fens, std::string& error);

// Plays games first_game .. first_game + games - 1 of the pairing: game g
// starts from opening (first_game + g) / 2 (modulo the list), the first
// file with White when g is even. The files are given by their text.
// Progress lines go to log (may be null); pgn (may be null) gets each game.
BatchResult play_batch(const MatchSettings& settings, const std::string& first_file,
                       const std::string& second_file, const std::vector<std::string>& openings,
                       long first_game, long games, std::FILE* log, std::FILE* pgn);

// The rules' draws that selfplay and the batch games share.
struct Position;
bool insufficient_material(const Position& pos);
// The position of keys.back() occurred twice before, with no irreversible
// move since (ply_clock plies back at most).
bool threefold_repetition(const std::vector<unsigned long long>& keys, int ply_clock);

// Adjudication from the value each move's search gave, White's view.
class Adjudicator {
   public:
    enum Verdict { NONE, WHITE_WINS, BLACK_WINS, DRAW };
    // ply counts from the start of the adjudicated part of the game.
    Verdict after_move(int ply, int white_value);

   private:
    int decided_run = 0, drawish_run = 0, last_sign = 0;
};
