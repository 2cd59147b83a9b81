#include "board/piece_square.h"

// All zero until the evaluation builds it.
PieceSquareTable piece_square_table;
